// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/captiontable.h"

#include "client/language/languagemodule.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

void applyKeyedCaptions(const QObject& root, std::span<const KeyedCaption> table,
                        const LanguageModule& language)
{
    for (const KeyedCaption& entry : table) {
        const std::optional<QByteArray> text = language.text(entry.key);
        if (!text) continue;
        for (QObject* control : root.findChildren<QObject*>(QLatin1String(entry.objectName)))
            setCaption(control, QString::fromLatin1(*text));
    }
}

void setCaption(QObject* control, const QString& caption)
{
    if (auto* action = qobject_cast<QAction*>(control))
        action->setText(caption);
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        frame->setTitle(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // A tip that names the button as its caption does follows the caption.
        if (!button->toolTip().isEmpty() && button->toolTip() == button->text())
            button->setToolTip(caption);
        // A button sized for its caption keeps the room it had beside it, for a longer or
        // a shorter one.
        const int room = button->minimumWidth() - button->sizeHint().width();
        button->setText(caption);
        if (button->minimumWidth() > 0)
            button->setMinimumWidth(button->sizeHint().width() + qMax(0, room));
    } else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(caption);
    else if (auto* menu = qobject_cast<QMenu*>(control))
        menu->setTitle(caption);
}
