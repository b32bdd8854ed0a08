// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class AdvancePanel;
class BannerView;
class ClientSettings;
class LanguageModule;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QToolButton;
class ResultListModel;
class ResultView;
class SearchDriver;
class WordListPanel;

// The Search tab: the search box `txt_searchfield` with its history, the method switch,
// the walk's buttons, the advanced-options and word-list panels, the status frame with
// `downloasstatus` and `resivebar1`, and the result list with its list switch. It mirrors
// the driver's form and control states and forwards the user's actions to it.
class SearchPage : public QWidget
{
    Q_OBJECT

public:
    // `settings` holds the search history and the advanced options; `appdir` is the data
    // folder the word-list dialog opens and the empty-list text names.
    SearchPage(SearchDriver& driver, ResultListModel& results, ClientSettings& settings,
               const QString& appdir, QWidget* parent = nullptr);

    QComboBox* searchField() const { return m_searchfield; }
    QComboBox* methodSwitch() const { return m_method; }
    QToolButton* startButton() const { return m_start; }
    QToolButton* keepHuntingButton() const { return m_keepHunting; }
    ResultView* resultList() const { return m_list; }
    AdvancePanel* advance() const { return m_advance; }
    WordListPanel* twl() const { return m_twl; }
    QToolButton* showListButton(int index) const { return m_showlist[index & 1]; }
    // The banner strip `bn` and the view `banner` inside it.
    QFrame* bannerStrip() const { return m_bn; }
    BannerView* banner() const { return m_banner; }

    // The list switch: 0 shows the result list, 1 hides it.
    void showlist(int index);
    // "Advance Options" and "...": each shows or hides its panel and hides the other.
    void toggleAdvance();
    void toggleWordList();

    // `setsearchhistory`'s drop-down refill: the history entries, the first one in the
    // box and selected whole.
    void refillHistory();

    // The language library's captions of the page and its panels, the methods, and the
    // word-list texts the driver shows in the search box.
    void applyTexts(const LanguageModule& language);

Q_SIGNALS:
    // Enter or "Start Search" started nothing because the account is missing etc. is
    // reported by the driver itself; this says a start was asked for (for focus, tests).
    void startRequested();
    // Characters typed or pasted into the search box that the servers cannot receive were
    // left out, or a search found no server to ask; `note` says so in one line, for the
    // status bar.
    void searchTextRefused(const QString& note);
    // "Keep Hunting": the owner makes a hunt of the search as it is set now.
    void keepHuntingRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // How the walk's progress reads in the window's language; as it is by default.
    std::function<QString(const QString&)> m_translate = [](const QString& text) { return text; };
    QToolButton* makeButton(const char* objectName, const QIcon& icon, const char* tip);
    QWidget* buildStatusFrame();
    void mirrorForm();
    void mirrorControls();
    void placePanels();
    void takeSearchText(const QString& text);
    bool refuseUnsendable(const QString& text);
    void walkEnded();

    SearchDriver& m_driver;
    ResultListModel& m_results;
    ClientSettings& m_settings;
    QString m_appdir;
    QComboBox* m_searchfield = nullptr;
    QComboBox* m_method = nullptr;
    QToolButton* m_start = nullptr;
    QToolButton* m_keepHunting = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_pause = nullptr;
    QToolButton* m_advanceButton = nullptr;
    QToolButton* m_wordlistButton = nullptr;
    QToolButton* m_showlist[2] = {};
    QGroupBox* m_statusframe = nullptr;
    QLabel* m_downloasstatus = nullptr;
    QProgressBar* m_resivebar1 = nullptr;
    QWidget* m_content = nullptr;
    ResultView* m_list = nullptr;
    QFrame* m_bn = nullptr;
    BannerView* m_banner = nullptr;
    AdvancePanel* m_advance = nullptr;
    WordListPanel* m_twl = nullptr;
    bool m_mirroring = false;
    bool m_pausedPicture = false;
    // The user used the list switch since the last start: a walk's end leaves it alone.
    bool m_switchedDuringWalk = false;
};
