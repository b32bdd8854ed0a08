// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "theme/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// Small look rules shared by the options page and the Search tab's panels, so that
// fields the user cannot type into look alike and the panels read as one card.
namespace PageStyle {

// A caption label carrying its control name.
inline QLabel* makeLabel(const char* objectName, const char* caption, QWidget* parent)
{
    auto* label = new QLabel(QLatin1String(caption), parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

// A read-only field that only shows a value: grey, not focusable by Tab.
inline void markAsDisplay(QLineEdit* field)
{
    field->setReadOnly(true);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; }")
                             .arg(Theme::kSurface.darker(104).name(), Theme::kText.name()));
}

// The one accented button of a page or panel (property "primary" set to true).
inline QString primaryButtonRules()
{
    return QStringLiteral("QPushButton[primary=\"true\"] { background: %1; color: white;"
                          " border: 1px solid %2; border-radius: 4px; padding: 4px 16px; }"
                          "QPushButton[primary=\"true\"]:hover { background: %2; }"
                          "QPushButton[primary=\"true\"]:disabled { background: %3;"
                          " color: %4; border-color: %3; }")
        .arg(Theme::kTeal.name(), Theme::kNavyLight.name(), Theme::kBorder.name(),
             Theme::kMuted.name());
}

// Frames with a title: thin rounded border, the title in the window's dark blue.
inline QString frameRules()
{
    return QStringLiteral("QGroupBox { border: 1px solid %1; border-radius: 6px;"
                          " margin-top: 10px; padding-top: 6px; background: %2; }"
                          "QGroupBox::title { subcontrol-origin: margin; left: 10px;"
                          " padding: 0 4px; color: %3; font-weight: bold; }"
                          "QGroupBox::title:disabled { color: %4; }")
        .arg(Theme::kBorder.name(), Theme::kCard.name(), Theme::kNavy.name(), Theme::kMuted.name());
}

// The server list looks like the result list.
inline QString listRules(const QString& objectName)
{
    return QStringLiteral("QTreeView#%1 { background: %2; alternate-background-color: #f2f6f9;"
                          " border: 1px solid %3; border-radius: 4px;"
                          " selection-background-color: %4; selection-color: white; }"
                          "QTreeView#%1 QHeaderView::section { background: #e8eef3; color: %5;"
                          " border: none; border-right: 1px solid %3;"
                          " border-bottom: 1px solid %3; padding: 4px 6px; font-weight: bold; }")
        .arg(objectName, Theme::kCard.name(), Theme::kBorder.name(), Theme::kTeal.name(),
             Theme::kNavy.name());
}

// A panel floating over the Search tab: white card with a thin border.
inline void makeCard(QWidget* panel)
{
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
            .arg(panel->objectName(), Theme::kCard.name(), Theme::kBorder.name()) +
        primaryButtonRules());
}

} // namespace PageStyle
