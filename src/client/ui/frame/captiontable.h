// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

#include <span>

class LanguageModule;
class QObject;

// A caption the language library gives by key to the controls of one name.
struct KeyedCaption
{
    const char* key;
    const char* objectName;
};

// Puts the library's text of each key of `table` on the controls of its name below
// `root`. A key whose text the library did not deliver keeps the control's own caption;
// an empty text makes an empty caption.
void applyKeyedCaptions(const QObject& root, std::span<const KeyedCaption> table,
                        const LanguageModule& language);

// The caption of an action, group box, button, label or menu; a button sized for its
// English caption follows a longer or shorter one.
void setCaption(QObject* control, const QString& caption);
