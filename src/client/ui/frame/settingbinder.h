// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/settingskeys.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>

class ClientSettings;
class QWidget;

// Keeps controls and the settings the same, both ways: an edit of a bound control goes
// into the settings with set(), and a key that changed shows in its control. A check box
// holds a check box key, a line edit or an editable drop-down a text, a fixed drop-down or
// a tab control a list position, a spin box a count.
class SettingBinder : public QObject
{
    Q_OBJECT

public:
    explicit SettingBinder(ClientSettings& settings, QObject* parent = nullptr);

    // Binds every key whose declared control is found under `root`.
    void bindAll(QWidget* root);
    // Binds `control` to `key`, and shows the key's value in it now.
    void bind(QWidget* control, SettingsKeys::Setting key);
    // The control bound to `key`, or null.
    QWidget* control(SettingsKeys::Setting key) const;
    // True while an edit of a bound control is going into the settings.
    bool isTakingEdit() const { return m_taking > 0; }
    // Until release(key), the control of `key` shows `value` instead of the setting's and
    // takes no edit: a search method's presets fix some search options this way, while
    // the settings keep the user's own.
    void hold(SettingsKeys::Setting key, const QByteArray& value);
    void release(SettingsKeys::Setting key);

Q_SIGNALS:
    // The user changed a bound control and the settings took it.
    void edited(SettingsKeys::Setting key);

private:
    struct Binding
    {
        SettingsKeys::Setting key;
        QPointer<QWidget> control;
    };

    void show(QWidget* control, SettingsKeys::Setting key);
    void showKey(SettingsKeys::Setting key);
    void take(QWidget* control, SettingsKeys::Setting key, const QByteArray& value);

    ClientSettings& m_settings;
    QList<Binding> m_bindings;
    QMap<SettingsKeys::Setting, QByteArray> m_held;
    int m_taking = 0;
    bool m_showing = false;
};
