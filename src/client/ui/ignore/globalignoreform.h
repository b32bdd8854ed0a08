// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/ignore/globalignorelist.h"

#include <QByteArray>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class TitleStrip;

// The global ignore window `form4`: the words of `glignoreword` one per entry of
// `ignolistbx`, a text box `addtxt` with its placeholder, "+", "-", "OK" and "Cancel".
// It is not modal and closes itself; "OK" hands the joined words to its owner.
class GlobalIgnoreForm : public QWidget
{
    Q_OBJECT

public:
    GlobalIgnoreForm(const QByteArray& glignoreword, QWidget* owner = nullptr);

    QLineEdit* textBox() const { return m_addtxt; }
    QListWidget* entryList() const { return m_ignolistbx; }
    QPushButton* button(const char* objectName) const;

    void addWord();        // "+"
    void removeSelected(); // "-"
    void accept();         // "OK"

Q_SIGNALS:
    // "OK": the new `glignoreword`.
    void accepted(const QByteArray& glignoreword);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showEntries();

    GlobalIgnoreList m_words;
    TitleStrip* m_title = nullptr;
    QLineEdit* m_addtxt = nullptr;
    QListWidget* m_ignolistbx = nullptr;
};
