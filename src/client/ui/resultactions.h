// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/downloadhandoff.h"
#include "client/users/windowslots.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AppActions;
class ClientSettings;
class DownloadQueue;
class DownloadQueueWindow;
class FileBrowserWindow;
class LanguageModule;
class OptionsPage;
class QMenu;
class QMessageBox;
class QWidget;
class ResultListModel;
class ResultView;
class WhoisWindow;

// What the menus of a result list do with a row: "Download selected File" (the hand-off,
// asking for a missing download folder), "Browse User Files" and "Whois/Ping User" (a
// window in one of 20 slots each) and "Add to Download Manager". Every box it raises
// belongs to `owner` and is non-blocking.
class ResultActions : public QObject
{
    Q_OBJECT

public:
    struct Parts
    {
        AppActions& app; // makes the browse and whois queries
        const ClientSettings& settings;
        const LanguageModule& language;
        DownloadHandoff& handoff;
        DownloadQueue& queue;
        OptionsPage& options;             // the download folder and the account the windows use
        DownloadQueueWindow& queueWindow; // asks for a new category
    };

    ResultActions(const Parts& parts, QWidget* owner);
    ~ResultActions() override;

    static constexpr int kUserWindowSlots = 20;
    static constexpr int kNewCategory = -1;

    // Shows the Options tab, where the download folder is chosen.
    std::function<void()> showOptions;
    // A line for the status bar, in English; the owner translates it.
    std::function<void(const QString&)> showStatus;

    // The menu entries of `list`, for the rows of its own model.
    void connectList(ResultView* list);

    HandoffResult startdownload(const ResultListModel& results, int row);
    // The hand-off of one file; the download manager's entries come through here too.
    HandoffResult handOff(HandoffCaller caller, const QByteArray& displayName,
                          const QByteArray& fileKey, const QByteArray& user,
                          const QByteArray& server);
    // nullptr (and the error box) when all 20 are open.
    FileBrowserWindow* openHotlist(const ResultListModel& results, int row);
    WhoisWindow* openWhois(const ResultListModel& results, int row);
    // `category` 0 is the title item and adds nothing; kNewCategory asks for a new
    // category first and adds the row there.
    void addToQueue(const ResultListModel& results, int row, int category);
    // The submenu of "Add to Download Manager", emptied by the list, refilled from the queue.
    void refreshQueueMenu(QMenu* submenu);

private:
    void askForFolder(const QString& folder, const std::function<void()>& retry);
    void keepInQueue(int category, const QByteArray& key, const QByteArray& name,
                     const QByteArray& user, const QByteArray& server);
    void showMessage(QPointer<QMessageBox>& box, const char* objectName, const QString& title,
                     const QString& text, int icon);
    QString downloadFolder() const;

    Parts m_parts;
    QWidget* m_owner;
    QPointer<QMessageBox> m_handoffBox;
    QPointer<QMessageBox> m_folderBox;
    QPointer<QMessageBox> m_tooManyHotlistsBox;
    QPointer<QMessageBox> m_tooManyWhoisBox;
    QPointer<QMessageBox> m_couldNotAddBox;
    WindowSlots<FileBrowserWindow, kUserWindowSlots> m_hotlists;
    WindowSlots<WhoisWindow, kUserWindowSlots> m_whoisWindows;
};
