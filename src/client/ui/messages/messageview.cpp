// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/messages/messageview.h"

#include "client/ui/frame/captiontable.h"
#include "client/ui/frame/menus.h"
#include "common/nametext.h"
#include "theme/theme.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>

MessageView::MessageView(MessageLog& log, QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("msgs"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setContextMenuPolicy(Qt::NoContextMenu);
    setFrameShape(QFrame::NoFrame);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    setStyleSheet(QStringLiteral("QPlainTextEdit#msgs { background: %1; color: #00fa00;"
                                 " border: 1px solid %2; border-radius: 6px; padding: 6px; }")
                      .arg(Theme::kLogBackground.name(), Theme::kNavy.name()));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("msgs_menu"));
    m_clear = m_menu->addAction(QStringLiteral("Clear Messages Window"));
    m_clear->setObjectName(QStringLiteral("clearMsgs"));
    QFont bold = m_clear->font();
    bold.setBold(true);
    m_clear->setFont(bold);
    m_menu->setDefaultAction(m_clear);
    connect(m_clear, &QAction::triggered, this, [this] {
        clear();
        m_hasLines = false;
    });

    connect(&log, &MessageLog::lineAdded, this, &MessageView::addLine);
}

void MessageView::applyTexts(const LanguageModule& language)
{
    static constexpr KeyedCaption kCaptions[] = {{"t1s2", "clearMsgs"}};
    applyKeyedCaptions(*this, kCaptions, language);
}

void MessageView::addLine(const MessageLog::Line& line)
{
    // Follow the newest line unless the reader scrolled back to look at older ones.
    QScrollBar* bar = verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();

    QTextCharFormat format;
    // The log's own colours were chosen for a white background, where its grey errors
    // stood out; on this dark one errors take the brightest colour and the notices a
    // lighter red, and every other line keeps its colour as far as it stays readable.
    QColor colour = QColor::fromRgba(line.colour);
    if (line.kind == MessageLog::Error)
        colour = Theme::kLogError;
    else if (line.kind == MessageLog::Motd)
        colour = Theme::kLogNotice;
    format.setForeground(Theme::readableOn(colour, Theme::kLogBackground));
    format.setFontWeight(line.bold ? QFont::Bold : QFont::Normal);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Each line ends the block before it, so an empty line still counts as a line.
    if (m_hasLines) cursor.insertBlock();
    m_hasLines = true;
    cursor.insertText(decodeName(line.text), format);

    if (atEnd) bar->setValue(bar->maximum());
}

void MessageView::mousePressEvent(QMouseEvent* event)
{
    if (opensContextMenu(event->button(), event->modifiers())) {
        m_menu->popup(event->globalPosition().toPoint(), m_clear);
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}
