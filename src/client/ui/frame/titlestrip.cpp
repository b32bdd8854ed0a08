// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/titlestrip.h"

#include "client/ui/frame/pictures.h"
#include "client/ui/frame/twips.h"
#include "theme/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Builds the title strip of a frameless window and turns mouse input on it into window moves or
// signals. The constructor creates the icon, the label and three buttons, and makes the strip the
// event filter of icon and label, so their mouse events arrive in eventFilter(). A press on the
// label is remembered there, and startMove() takes over once the pointer has travelled far enough.
// Closing, maximizing and minimizing are only signalled, so whoever holds the strip must connect
// them. The two free functions give a secondary window its look and then its strip and body.
constexpr int kStripTwips = 300; // the strip's height
constexpr int kTopTwips = 10;    // label and buttons below the top edge
constexpr int kRightTwips = 150; // gap right of the close button
constexpr int kIconTwips = 240;  // the program icon

} // namespace

TitleStrip::TitleStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("img_top"));
    // Qt does not clear the background first, so paintEvent() has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("common"));
    // At 96 dpi 240 twips are 240 * 96 / 1440 = 16 pixels, at 144 dpi 24; a lower resolution still
    // gets 16.
    const int iconSize = qMax(16, Twips::toPixelsX(kIconTwips, this));
    m_icon->setPixmap(Pictures::programIcon().pixmap(iconSize, iconSize));
    m_icon->setFixedSize(iconSize + 4, iconSize + 4);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setToolTip(QStringLiteral("-= Trawler =-"));
    m_icon->installEventFilter(this);

    m_label = new QLabel(QStringLiteral("Trawler"), this);
    m_label->setObjectName(QStringLiteral("lbl_top"));
    QFont font = m_label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.05);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->installEventFilter(this);

    // The position in this array is the button's number everywhere: in m_buttons, in the tips and
    // as the bit in setButtons().
    const QIcon pictures[3] = {Pictures::closeIcon(), Pictures::maximizeIcon(),
                               Pictures::minimizeIcon()};
    const char* const tips[3] = {"Close", "Maximize", "Minimize"};
    // A larger font makes larger buttons. At the minimum of 22 the picture is 16 pixels and the
    // button 28 by 22.
    const int buttonSize = qMax(22, m_label->fontMetrics().height() + 6);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("img_cmd(%1)").arg(i));
        b->setIcon(pictures[i]);
        b->setIconSize(QSize(buttonSize - 6, buttonSize - 6));
        b->setFixedSize(buttonSize + 6, buttonSize);
        b->setAutoRaise(true);
        // A click on a button leaves the keyboard focus where it was in the window.
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(QLatin1String(tips[i]));
        b->setProperty("closeButton", i == 0);
        b->setStyleSheet(
            i == 0 ? QStringLiteral("QToolButton { border: none; border-radius: 4px; }"
                                    "QToolButton:hover { background: #d64f3f; }"
                                    "QToolButton:pressed { background: #a83a2e; }")
                   : QStringLiteral("QToolButton { border: none; border-radius: 4px; }"
                                    "QToolButton:hover { background: rgba(255,255,255,40); }"
                                    "QToolButton:pressed { background: rgba(0,0,0,60); }"));
        m_buttons[i] = b;
    }
    connect(m_buttons[0], &QToolButton::clicked, this, &TitleStrip::closeRequested);
    connect(m_buttons[1], &QToolButton::clicked, this, &TitleStrip::maximizeToggleRequested);
    connect(m_buttons[2], &QToolButton::clicked, this, &TitleStrip::minimizeRequested);

    auto* row = new QHBoxLayout(this);
    const int top = Twips::toPixelsY(kTopTwips, this);
    row->setContentsMargins(6, top + 2, Twips::toPixelsX(kRightTwips, this), 2);
    row->setSpacing(2);
    row->addWidget(m_icon);
    row->addSpacing(4);
    // The label takes all spare width, which pushes the buttons to the right and makes the whole
    // middle a drag area.
    row->addWidget(m_label, 1);
    // Added in reverse number order, so that close ends up at the far right.
    row->addWidget(m_buttons[2]);
    row->addWidget(m_buttons[1]);
    row->addWidget(m_buttons[0]);

    // At 96 dpi the strip's 300 twips are only 20 pixels, while a 22 pixel button needs 22 + 1 + 6
    // = 29, so the larger value wins.
    setFixedHeight(qMax(Twips::toPixelsY(kStripTwips, this), buttonSize + top + 6));
}

// Without a parent the strip is its own window(), and then only the label changes.
void TitleStrip::setTitle(const QString& text)
{
    m_label->setText(text);
    // Task bars and window lists show the system title, which a frameless window draws
    // nowhere itself.
    if (QWidget* frame = window(); frame != this) frame->setWindowTitle(text);
}

QString TitleStrip::title() const
{
    return m_label->text();
}

// Changes only picture and tip. The button sends the same toggle signal in both looks, so the
// caller has to keep this in step with the window's state.
void TitleStrip::setMaximizedLook(bool maximized)
{
    m_buttons[1]->setIcon(maximized ? Pictures::restoreIcon() : Pictures::maximizeIcon());
    m_buttons[1]->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

// A mask of 1 leaves only close, 5 leaves close and minimize, 0 hides all three; higher bits have
// no effect.
void TitleStrip::setButtons(int mask)
{
    for (int i = 0; i < 3; ++i)
        m_buttons[i]->setVisible(mask & (1 << i));
}

void TitleStrip::setIconVisible(bool visible)
{
    m_icon->setVisible(visible);
}

// Gives null for an index outside 0 to 2.
QToolButton* TitleStrip::button(int index) const
{
    return index >= 0 && index < 3 ? m_buttons[index] : nullptr;
}

void TitleStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), Pictures::titleBackground(width(), height()));
}

// Returning true keeps an event from the icon or label; false lets the child handle it as usual.
bool TitleStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_icon) {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Q_EMIT closeRequested();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The release goes to the icon even when the pointer has left it, so the position is
            // checked: dragging off the icon cancels the menu.
            if (me->button() == Qt::RightButton &&
                m_icon->rect().contains(me->position().toPoint())) {
                Q_EMIT iconMenuRequested(me->globalPosition().toPoint());
                return true;
            }
        }
        return false;
    }
    if (watched != m_label) return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            // Pointer and window position are both kept in screen coordinates, as the starting
            // point for a manual move.
            m_pressed = true;
            m_manualMove = false;
            m_pressPos = me->globalPosition().toPoint();
            m_windowStart = window()->pos();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        // A double-click or a move handed to the window manager has cleared m_pressed, so later
        // pointer travel is ignored here.
        if (!m_pressed || !(me->buttons() & Qt::LeftButton)) return false;
        const QPoint now = me->globalPosition().toPoint();
        if (m_manualMove) {
            // Counted from the start and not from the last event, so errors cannot add up: window
            // at (100, 50), press at (300, 60), pointer now at (340, 80) gives (140, 70).
            window()->move(m_windowStart + now - m_pressPos);
        } else if ((now - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            startMove(now);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        m_manualMove = false;
        return false;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // Travel with the button still down after the second click must not drag the window.
            m_pressed = false;
            Q_EMIT maximizeToggleRequested();
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The window manager moves the window where it can; elsewhere we follow the pointer.
// The move starts once the pointer travels, so a double-click still reaches the label.
void TitleStrip::startMove(const QPoint& globalPos)
{
    // The handle is null until the window has a native one; then, as when the platform refuses the
    // system move, the manual move is used.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        // The window manager now has the pointer, and the release may not reach the label.
        m_pressed = false;
        return;
    }
    m_manualMove = true;
    // Catches up at once with the distance travelled before the drag began.
    window()->move(m_windowStart + globalPos - m_pressPos);
}

// The window's objectName must be set before this call, because the rule selects by it; that also
// keeps background and border off the children.
void styleToolWindow(QWidget* window, const QColor& background, const QString& moreRules)
{
    // A QWidget subclass does not paint a style sheet background without this attribute.
    window->setAttribute(Qt::WA_StyledBackground);
    window->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; }")
                              .arg(window->objectName(), background.name(), Theme::kNavy.name()) +
                          moreRules);
}

// The window must not have a layout yet. It owns the strip, and the caller connects the returned
// strip's signals.
TitleStrip* frameToolWindow(QWidget* window, const QString& title, int buttons, QLayout* body)
{
    auto* strip = new TitleStrip(window);
    strip->setTitle(title);
    strip->setButtons(buttons);
    strip->setIconVisible(false);
    auto* column = new QVBoxLayout(window);
    // One pixel on each side keeps the border drawn by styleToolWindow() uncovered.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(strip);
    column->addLayout(body, 1);
    return strip;
}
