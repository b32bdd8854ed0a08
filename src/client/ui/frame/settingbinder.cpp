// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/settingbinder.h"

#include "client/settings/clientsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>

using SettingsKeys::Setting;

namespace {

// Texts of the file are single-byte; the controls show them as Latin-1.
QString shown(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray stored(const QString& text)
{
    return text.toLatin1();
}

QByteArray flagText(const SettingsKeys::Key& key, bool on)
{
    if (key.conversion == SettingsKeys::Conversion::TrueFalse)
        return on ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    return on ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

} // namespace

SettingBinder::SettingBinder(ClientSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    connect(&m_settings, &ClientSettings::changed, this, &SettingBinder::showKey);
}

void SettingBinder::showKey(Setting key)
{
    for (const Binding& b : std::as_const(m_bindings))
        if (b.key == key && b.control) show(b.control, key);
}

void SettingBinder::hold(Setting key, const QByteArray& value)
{
    const auto held = m_held.constFind(key);
    if (held != m_held.cend() && *held == value) return;
    m_held.insert(key, value);
    showKey(key);
}

void SettingBinder::release(Setting key)
{
    if (m_held.remove(key) > 0) showKey(key);
}

void SettingBinder::bindAll(QWidget* root)
{
    for (const SettingsKeys::Key& key : SettingsKeys::table()) {
        if (!key.traits.controlName || control(key.id)) continue;
        if (auto* found = root->findChild<QWidget*>(QLatin1String(key.traits.controlName)))
            bind(found, key.id);
    }
}

QWidget* SettingBinder::control(Setting key) const
{
    for (const Binding& b : m_bindings)
        if (b.key == key && b.control) return b.control;
    return nullptr;
}

void SettingBinder::bind(QWidget* control, Setting key)
{
    const SettingsKeys::Key& row = SettingsKeys::key(key);
    m_bindings.append({key, control});
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        connect(box, &QCheckBox::toggled, this,
                [this, box, key, &row](bool on) { take(box, key, flagText(row, on)); });
    } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
        connect(field, &QLineEdit::textChanged, this,
                [this, field, key](const QString& text) { take(field, key, stored(text)); });
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        if (list->isEditable())
            connect(list, &QComboBox::editTextChanged, this,
                    [this, list, key](const QString& text) { take(list, key, stored(text)); });
        else
            connect(list, &QComboBox::currentIndexChanged, this, [this, list, key](int position) {
                take(list, key, QByteArray::number(position));
            });
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        connect(spin, &QSpinBox::valueChanged, this,
                [this, spin, key](int value) { take(spin, key, QByteArray::number(value)); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        connect(tabs, &QTabWidget::currentChanged, this,
                [this, tabs, key](int tab) { take(tabs, key, QByteArray::number(tab)); });
    } else {
        Q_ASSERT_X(false, "SettingBinder::bind", "a control of a kind that holds no setting");
    }
    show(control, key);
}

void SettingBinder::show(QWidget* control, Setting key)
{
    // What the control does with a shown value (a field cuts a text beyond its length)
    // is not an edit: the settings keep their value.
    const QScopedValueRollback showing(m_showing, true);
    const QByteArray value = m_held.value(key, m_settings.text(key));
    const SettingsKeys::Key& row = SettingsKeys::key(key);
    // Only what differs is set, so that a control never hears its own value back and a
    // field being typed in keeps its cursor.
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        const bool on = value == flagText(row, true);
        if (box->isChecked() != on) box->setChecked(on);
    } else if (auto* field = qobject_cast<QLineEdit*>(control)) {
        if (stored(field->text()) == value) return;
        field->setText(shown(value));
        // A display of a long text starts at its beginning.
        if (field->isReadOnly()) field->setCursorPosition(0);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        if (list->isEditable()) {
            if (stored(list->currentText()) != value) list->setEditText(shown(value));
        } else if (list->currentIndex() != value.toInt()) {
            list->setCurrentIndex(value.toInt());
        }
    } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        if (spin->value() != value.toInt()) spin->setValue(value.toInt());
    } else if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        if (tabs->currentIndex() != value.toInt()) tabs->setCurrentIndex(value.toInt());
    }
}

void SettingBinder::take(QWidget* control, Setting key, const QByteArray& value)
{
    if (m_showing) return;
    if (m_held.contains(key)) {
        show(control, key); // the settings keep the user's own value
        return;
    }
    ++m_taking;
    const bool taken = m_settings.set(key, value);
    --m_taking;
    // A refused or adjusted edit (the firewall rule, a value out of range) shows what the
    // settings kept.
    show(control, key);
    if (taken) Q_EMIT edited(key);
}
