// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/ui/elidedlabel.h"

#include <QEvent>

// Every path that can change the fit, from the setters to resize and font or style events, leads
// to refit(), which works out wrapping, visible text and tooltip afresh from the stored whole
// text.
ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // Markup characters in a text stay literal, matching the raw characters refit() measures.
    setTextFormat(Qt::PlainText);
    // The window's layout gives the width; a long text must not ask for more.
    setMinimumWidth(1);
}

void ElidedLabel::setFullText(const QString& text)
{
    if (text == m_full) return;
    m_full = text;
    refit();
}

void ElidedLabel::setHoverText(const QString& text)
{
    m_hover = text;
    refit();
}

void ElidedLabel::setMaxLines(int lines)
{
    m_maxLines = qMax(1, lines);
    refit();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refit();
}

void ElidedLabel::refit()
{
    const QFontMetrics metrics = fontMetrics();
    const int width = qMax(0, contentsRect().width());
    bool wrap = false;
    if (m_maxLines > 1 && metrics.horizontalAdvance(m_full) > width) {
        // With two lines of spacing 14, a height of 33 gives 28 of room, but a height of 17 gives
        // only 17, so a two-line text is cut.
        const QRect room(0, 0, width,
                         qMin(contentsRect().height(), metrics.lineSpacing() * m_maxLines));
        const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap, m_full);
        // The width test catches a single word too long to break.
        wrap = needed.height() <= room.height() && needed.width() <= width;
    }
    if (wordWrap() != wrap) setWordWrap(wrap);
    const QString shown = wrap ? m_full : metrics.elidedText(m_full, Qt::ElideMiddle, width);
    if (shown != text()) setText(shown);
    const QString tip = !m_hover.isEmpty() ? m_hover : shown != m_full ? m_full : QString();
    if (tip != toolTip()) setToolTip(tip);
}
