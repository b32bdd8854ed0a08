// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QWidget>

class LanguageModule;
class QFileDialog;
class SearchDriver;
class QLineEdit;
class QPushButton;

// The word-list panel `twl`: loads a "*.twl" file into the search driver, shows the
// current and the next entry, and starts a word-list search with "Go".
class WordListPanel : public QWidget
{
    Q_OBJECT

public:
    // `folder` is where the file dialog starts (the data folder).
    WordListPanel(SearchDriver& driver, const QString& folder, QWidget* parent = nullptr);

    // Runs the reader on one file and refreshes the display; shows the error box when
    // the file is refused. Returns whether the list was replaced.
    bool loadFile(const QString& path);
    // The files chosen in the dialog: exactly one is loaded, several are refused.
    void filesChosen(const QStringList& paths);
    // The language library's captions of the labels and buttons.
    void applyTexts(const LanguageModule& language);

Q_SIGNALS:
    // "Close", or a word-list search started by "Go": the owner may relayout.
    void closed();

private:
    void openDialog();
    void showError(const QString& text);
    void updateDisplay(const QByteArray& curword, const QByteArray& nextword);
    void onGo();

    SearchDriver& m_driver;
    QString m_folder;
    QLineEdit* m_curword = nullptr;
    QLineEdit* m_nextword = nullptr;
    QPushButton* m_wordload = nullptr;
    QPushButton* m_go = nullptr;
    QPushButton* m_close = nullptr;
    QFileDialog* m_dialog = nullptr;
};
