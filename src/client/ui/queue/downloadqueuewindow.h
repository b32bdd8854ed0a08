// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/queueentriesmodel.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>

class DownloadQueue;
class LanguageModule;
class QueueRunner;
class QAction;
class QInputDialog;
class QLabel;
class QListWidget;
class QMenu;
class QMessageBox;
class QTreeView;
class TitleStrip;

// The download manager window `query`: the categories in `list`, the files of the chosen
// one in `entrys`, and the menus `mnu_right` and `mnu_2`. It lives hidden from the main
// window's start to the program's end; the close picture only hides it. The table and
// the queue file belong to the DownloadQueue it shows.
//
// It stays above its owner but is not the owner's child: the owner's controls are found
// by their names (the language texts among them), and this window's `Label2` and
// `Label3` are not the owner's.
class DownloadQueueWindow : public QWidget
{
    Q_OBJECT

public:
    // With a runner, the menus start and stop the queue run and `entrys` shows each
    // entry's state.
    explicit DownloadQueueWindow(DownloadQueue& queue, QWidget* owner = nullptr,
                                 QueueRunner* runner = nullptr);

    DownloadQueue& queue() const { return m_queue; }

    // Shows the window, centred on its owner the first time.
    void showWindow();

    // `list` click: `entrys` shows category `row` (from 0) as the table holds it now.
    void chooseCategory(int row);
    // The chosen category's position in `list`, or -1.
    int chosenCategory() const { return m_chosen; }

    // "Add New Categorie": asks for the name without waiting for the answer; a category
    // made from the answer is then handed to `thenUse` by its number (from 1).
    void askNewCategory(std::function<void(int)> thenUse = {});
    // The answer of that box. Blanks around the name go, as the file would drop them;
    // nothing is added for an empty name or one the file could not give back.
    void addCategory(const QString& answer);
    // "Remove Selected Categorie": asks first only when the category holds entries.
    void removeSelectedCategory();
    // "Download selected file" and "Remove file from list" for the selected entry.
    void downloadSelected();
    void removeSelectedEntry();
    // "Start Category", "Stop Category" and "Start Selected": the queue run.
    void startChosenCategory();
    void stopChosenCategory();
    void startSelected();
    // A double click on a running entry: its engine's log, in a window of its own.
    void showLogOf(int row);

    // The menus as they pop up: the category menu follows the choice, the entry menu's
    // header names the selected file.
    QMenu* prepareCategoryMenu();
    QMenu* prepareEntryMenu();
    QMenu* categoryMenu() const { return m_mnuRight; }
    QMenu* entryMenu() const { return m_mnu2; }
    QAction* menuAction(const QString& objectName) const;

    // The no-selection text of the entry menu's header; the language module may replace it.
    void setNoSelectionText(const QByteArray& text) { m_noSelection = text; }
    // The language library's no-selection text, and the result list's name caption for
    // the file list's.
    void applyTexts(const LanguageModule& language);
    // A state of the queue run as the State column shows it: in the language library's
    // words, its reason too, or at least its first word when no text covers it.
    QString shownState(const QString& english) const;

    QListWidget* categoryList() const { return m_list; }
    QTreeView* entryList() const { return m_entrys; }
    const QueueEntriesModel& shownEntries() const { return m_shown; }
    TitleStrip* titleStrip() const { return m_title; }

Q_SIGNALS:
    // `startdownload` for a kept file; the entry stays in the manager.
    void downloadRequested(const QueueEntry& entry);

private:
    const QueueEntry* selectedEntry() const;
    void showStateColumnIfUsed();
    void refillCategories();
    void followQueue();
    void forgetChoice();
    void showHint();
    // User and server columns as wide as their captions and texts.
    void fitColumns();
    // Chooses category `row` and marks it in `list`, as a click does.
    void selectCategory(int row);

    DownloadQueue& m_queue;
    QueueEntriesModel m_shown;
    TitleStrip* m_title = nullptr;
    QListWidget* m_list = nullptr;
    QTreeView* m_entrys = nullptr;
    QMenu* m_mnuRight = nullptr;
    QAction* m_add = nullptr;
    QAction* m_rem = nullptr;
    QMenu* m_mnu2 = nullptr;
    QAction* m_header = nullptr;
    QAction* m_dl = nullptr;
    QAction* m_rmentry = nullptr;
    QAction* m_startCategory = nullptr;
    QAction* m_stopCategory = nullptr;
    QAction* m_startSelected = nullptr;
    QueueRunner* m_runner = nullptr;
    QPointer<QInputDialog> m_askName;
    QPointer<QMessageBox> m_askRemove;
    QPointer<QWidget> m_owner;
    QLabel* m_hint = nullptr;
    std::function<void(int)> m_afterAdd;
    QByteArray m_noSelection = QByteArrayLiteral("Nothing selected!!");
    std::function<QString(const QString&)> m_translate = [](const QString& text) { return text; };
    std::function<QString(const QString&)> m_translateParts = m_translate;
    QString withStateWord(const QString& english) const;
    int m_chosen = -1;
    bool m_placed = false;
};
