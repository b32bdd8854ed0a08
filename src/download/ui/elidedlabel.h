// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>
#include <QString>

// A label of a fixed-size window for texts of any length: a text wider than the label
// wraps when the label has room for more lines, else it is cut in the middle
// ("begin...end") so both ends stay readable, and the whole text is its tooltip. A hover
// text, when set, is the tooltip instead (the full path behind a shortened one).
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    void setHoverText(const QString& text);
    // Lines a text may wrap over before it is cut instead; the label's height must
    // hold them. 1 at first.
    void setMaxLines(int lines);
    // Whether the shown text is shorter than the whole.
    bool isElided() const { return text() != m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refit();

    QString m_full;
    QString m_hover;
    int m_maxLines = 1;
};
