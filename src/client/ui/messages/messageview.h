// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/messages/messagelog.h"

#include <QPlainTextEdit>

class LanguageModule;
class QMenu;
class QAction;

// The message view `msgs`: every line of the message log, in its colour and weight. It
// only grows; its one-entry context menu "Clear Messages Window" empties it.
class MessageView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MessageView(MessageLog& log, QWidget* parent = nullptr);

    void addLine(const MessageLog::Line& line);
    // The language library's caption of the menu entry.
    void applyTexts(const LanguageModule& language);

    // The context menu as it pops up; tests read it without showing it.
    QMenu* contextMenu() const { return m_menu; }
    QAction* clearAction() const { return m_clear; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QMenu* m_menu = nullptr;
    QAction* m_clear = nullptr;
    bool m_hasLines = false;
};
