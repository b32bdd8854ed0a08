// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QLayout;
class QToolButton;

// The title strip of a frameless window: the background `img_top`, the program icon
// `common`, the drag label `lbl_top` and the buttons `img_cmd(0)` close, `img_cmd(1)`
// maximize or restore and `img_cmd(2)` minimize. It moves the window itself; everything
// else it reports.
class TitleStrip : public QWidget
{
    Q_OBJECT

public:
    explicit TitleStrip(QWidget* parent = nullptr);

    void setTitle(const QString& text);
    QString title() const;
    // Shows the restore picture on `img_cmd(1)` while the window is maximized.
    void setMaximizedLook(bool maximized);
    // Secondary windows carry only some of the buttons (or none): `img_cmd(i)` stays
    // visible when bit i of `mask` is set.
    void setButtons(int mask);
    // Secondary windows have no program icon in their strip.
    void setIconVisible(bool visible);

    QLabel* label() const { return m_label; }
    QLabel* icon() const { return m_icon; }
    QToolButton* button(int index) const;

Q_SIGNALS:
    void closeRequested();
    void maximizeToggleRequested();
    void minimizeRequested();
    // Right button released over the program icon, at this screen position.
    void iconMenuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startMove(const QPoint& globalPos);

    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
    QToolButton* m_buttons[3] = {};
    QPoint m_pressPos;
    QPoint m_windowStart;
    bool m_pressed = false;
    bool m_manualMove = false;
};

// The frame the client's secondary tool windows share. The look first, before anything
// measures itself in it: `window` (by its objectName) gets `background` inside a
// one-pixel navy border, then `moreRules`.
void styleToolWindow(QWidget* window, const QColor& background, const QString& moreRules = {});
// Then the column: a title strip without the icon, showing `title` and the buttons of
// `buttons` (setButtons), over `body`, which takes the rest of the height.
TitleStrip* frameToolWindow(QWidget* window, const QString& title, int buttons, QLayout* body);
