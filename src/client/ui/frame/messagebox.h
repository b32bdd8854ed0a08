// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

// A message box of `owner` that is never modal-blocking (it is raised from network and
// timer handlers too) and exists once: while `box` is open, a new text replaces its text
// and raises it. `icon` is a QMessageBox::Icon.
void showMessageOnce(QPointer<QMessageBox>& box, QWidget* owner, const char* objectName,
                     const QString& title, const QString& text, int icon);
