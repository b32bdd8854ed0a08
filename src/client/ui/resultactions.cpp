// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/resultactions.h"

#include "client/app/appactions.h"
#include "client/language/languagemodule.h"
#include "client/queue/downloadqueue.h"
#include "client/search/resultlistmodel.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configstore.h"
#include "client/ui/frame/messagebox.h"
#include "client/ui/frame/windowplace.h"
#include "client/ui/options/optionspage.h"
#include "client/ui/queue/downloadqueuewindow.h"
#include "client/ui/queue/missingfolderbox.h"
#include "client/ui/search/resultview.h"
#include "client/ui/users/filebrowserwindow.h"
#include "client/ui/users/whoiswindow.h"
#include "client/users/filebrowser.h"
#include "client/users/usersession.h"
#include "client/users/whoisquery.h"
#include "common/nametext.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

// Turns a row of a result list into an action: a download, a browse or whois window, or an entry
// in the queue. The list's signals arrive through connectList, and each handler checks the row and
// takes its texts out of the model before acting. Downloads run through handOff, which can ask for
// a missing folder and then call itself again with the same file. Questions and errors do not
// block, so whatever is needed after the answer is copied into callbacks, and a QPointer per kind
// of box tells whether one is still open.
ResultActions::ResultActions(const Parts& parts, QWidget* owner)
    : QObject(owner), m_parts(parts), m_owner(owner)
{
}

// Defined here, where the window types that the header only forward-declares are complete.
ResultActions::~ResultActions() = default;

// The handlers hold a reference to the list's own model, so that model must live as long as the
// list can emit. A row number is thus always read in the model it came from, even when several
// lists are connected.
void ResultActions::connectList(ResultView* list)
{
    const ResultListModel& results = list->results();
    connect(list, &ResultView::downloadSelectedFile, this,
            [this, &results](int row) { startdownload(results, row); });
    connect(list, &ResultView::browseUserFiles, this,
            [this, &results](int row) { openHotlist(results, row); });
    connect(list, &ResultView::whoisUser, this,
            [this, &results](int row) { openWhois(results, row); });
    connect(list, &ResultView::queueMenuRefresh, this, &ResultActions::refreshQueueMenu);
    connect(list, &ResultView::addToQueue, this,
            [this, &results](int row, int category) { addToQueue(results, row, category); });
}

// Read from the settings at each call, so a folder changed in the options counts from the next
// hand-off on.
QString ResultActions::downloadFolder() const
{
    return DownloadFolder(m_parts.settings.values());
}

// A row outside the model gives a default result and no box.
HandoffResult ResultActions::startdownload(const ResultListModel& results, int row)
{
    if (row < 0 || row >= results.rowCount()) return {};
    return handOff(HandoffCaller::ResultList, results.displayNameAt(row), results.keyAt(row),
                   results.text(row, ResultListModel::UserColumn),
                   results.text(row, ResultListModel::OnServerColumn));
}

// Raised from network handlers, so never modal-blocking; one box of a kind at a time.
HandoffResult ResultActions::handOff(HandoffCaller caller, const QByteArray& displayName,
                                     const QByteArray& fileKey, const QByteArray& user,
                                     const QByteArray& server)
{
    HandoffResult result =
        m_parts.handoff.startdownload(caller, displayName, fileKey, user, server, downloadFolder());
    // A missing folder goes before any message of the result: the user gets the question, not an
    // error as well.
    if (!result.missingFolder.isEmpty()) {
        // Everything is captured by value, since the arguments are references that may be gone
        // when the user answers. The retry reads the download folder anew, so it picks up a newly
        // chosen one.
        const auto retry = [=, this] { handOff(caller, displayName, fileKey, user, server); };
        askForFolder(result.missingFolder, retry);
    } else if (result.showMessage) {
        // The box may still be open with another title, for example "Error" from a folder that
        // could not be created, which uses the same pointer.
        if (m_handoffBox) m_handoffBox->setWindowTitle(result.title);
        showMessage(m_handoffBox, "handoff_error", result.title, result.text,
                    QMessageBox::Critical);
    }
    // This is the outcome of the first try; a later retry does not reach the caller.
    return result;
}

// One question at a time; the download that raised it is handed off again once the
// folder is there.
void ResultActions::askForFolder(const QString& folder, const std::function<void()>& retry)
{
    // The new `retry` is not kept: only the download that opened the box is handed off again.
    if (m_folderBox) {
        m_folderBox->raise();
        return;
    }
    const auto create = [this, folder, retry] {
        // mkpath makes missing parent folders too and also succeeds when the folder has appeared
        // in the meantime, so both cases go on to the retry.
        if (QDir().mkpath(folder)) {
            m_parts.options.refreshFolderMark();
            retry();
            return;
        }
        showMessage(m_handoffBox, "handoff_error", QStringLiteral("Error"),
                    QStringLiteral("Could not create the folder \"%1\".")
                        .arg(QDir::toNativeSeparators(folder)),
                    QMessageBox::Critical);
    };
    const auto choose = [this, retry] {
        // The Options tab comes up before its folder chooser does. `showOptions` may be unset, and
        // the choice then goes on without it.
        if (showOptions) showOptions();
        m_parts.options.chooseDownloadFolder(retry);
    };
    m_folderBox = askForMissingFolder(m_owner, folder, create, choose);
}

// Only put() takes the slot, so leaving early for a bad row uses none up. With all slots taken the
// error box comes up whatever the row is.
FileBrowserWindow* ResultActions::openHotlist(const ResultListModel& results, int row)
{
    const int slot = m_hotlists.firstFree();
    if (slot < 0) {
        showMessage(m_tooManyHotlistsBox, "tooManyHotlistsBox", QStringLiteral("Error"),
                    QStringLiteral("To many HotlistWindows Opened!"), QMessageBox::Critical);
        return nullptr;
    }
    if (row < 0 || row >= results.rowCount()) return nullptr;
    auto browser = m_parts.app.browseQuery(results.text(row, ResultListModel::UserColumn),
                                           results.text(row, ResultListModel::OnServerColumn));

    const ConfigValues& values = m_parts.settings.values();
    auto* window = new FileBrowserWindow(std::move(browser), m_owner);
    // The first column gets four times its stored width, so a stored 50 becomes 200; the other
    // four are passed as they are. The second argument tells whether the stored widths still equal
    // the defaults.
    const auto& widths = values.columnwidths;
    window->setColumnWidths({4 * widths[0], widths[1], widths[2], widths[3], widths[4]},
                            widths == ConfigValues().columnwidths);
    window->setDownloader(&m_parts.handoff, downloadFolder());
    window->translate = [this](const QString& text) { return m_parts.language.translated(text); };
    m_hotlists.put(slot, window);
    // Started only after columns, downloader and translation are set, so nothing the query reports
    // can meet a half-prepared window.
    window->browser().start(UserSessionSettings::fromConfig(values));
    placeNearOwner(window, m_owner, slot);
    window->show();
    return window;
}

// Takes the same course as openHotlist, but with slots and an error box of its own, so open browse
// windows do not use up whois windows.
WhoisWindow* ResultActions::openWhois(const ResultListModel& results, int row)
{
    const int slot = m_whoisWindows.firstFree();
    if (slot < 0) {
        showMessage(m_tooManyWhoisBox, "tooManyWhoisBox", QStringLiteral("Error"),
                    QStringLiteral("To many WhoisWindows Opened!"), QMessageBox::Critical);
        return nullptr;
    }
    if (row < 0 || row >= results.rowCount()) return nullptr;
    auto* window =
        new WhoisWindow(m_parts.app.whoisQuery(results.text(row, ResultListModel::UserColumn),
                                               results.text(row, ResultListModel::OnServerColumn)),
                        m_owner);
    m_whoisWindows.put(slot, window);
    window->translate = [this](const QString& text) { return m_parts.language.translated(text); };
    window->query().start(UserSessionSettings::fromConfig(m_parts.settings.values()));
    placeNearOwner(window, m_owner, slot);
    window->show();
    return window;
}

// `unloadQuery` has emptied the submenu; the queue is saved and its categories read back.
// When the save failed the file holds old names, so the table's own names are shown.
void ResultActions::refreshQueueMenu(QMenu* submenu)
{
    DownloadQueue& queue = m_parts.queue;
    const QByteArrayList names =
        queue.sQuery_Click() ? queue.loadQuery() : queue.all().categories();
    // The item data is the category number, counted from 1, while the names count from 0: the
    // second name, names[1], gets data 2 and the object name "mnu_towichquery_2".
    for (int n = 1; n <= int(names.size()); ++n) {
        QAction* item = submenu->addAction(QString::fromLatin1(names[n - 1]));
        item->setObjectName(QStringLiteral("mnu_towichquery_%1").arg(n));
        item->setData(n);
    }
    // Without a category there is nowhere to add to: offer to make the first one.
    if (names.isEmpty()) {
        QAction* item =
            submenu->addAction(m_parts.language.translated(QStringLiteral("New Category...")));
        item->setObjectName(QStringLiteral("mnu_towichquery_new"));
        // This value cannot clash with a category number and leads addToQueue to ask for a name
        // first.
        item->setData(kNewCategory);
    }
}

void ResultActions::addToQueue(const ResultListModel& results, int row, int category)
{
    if (row < 0 || row >= results.rowCount()) return;
    const QByteArray server = results.text(row, ResultListModel::OnServerColumn);
    // The key is built from the file's key and its server together, not from the file's key alone.
    const QByteArray key = queueKey(results.keyAt(row), server);
    const QByteArray name = results.displayNameAt(row);
    const QByteArray user = results.text(row, ResultListModel::UserColumn);
    if (category == kNewCategory) {
        // The row's texts are kept: the list may change while the name is asked for.
        m_parts.queueWindow.askNewCategory([this, key, name, user, server](int made) {
            keepInQueue(made, key, name, user, server);
        });
        return;
    }
    keepInQueue(category, key, name, user, server);
}

void ResultActions::keepInQueue(int category, const QByteArray& key, const QByteArray& name,
                                const QByteArray& user, const QByteArray& server)
{
    // Turns away the title item's 0 and any negative number before it can serve as a position in
    // the table.
    if (category < 1) return;
    QueueModel& all = m_parts.queue.all();
    const QueueModel::AddResult added = all.addEntry(category, key, name, user, server);
    // Category 2 is categories()[1], hence the minus one in the message; value() gives an empty
    // name rather than reading past the end. `showStatus` is optional, and the entry is kept
    // without it.
    if (added == QueueModel::AddResult::Added) {
        if (showStatus)
            showStatus(QLatin1String("'") + decodeName(name) +
                       QLatin1String("' added to the Download Manager (") +
                       QString::fromLatin1(all.categories().value(category - 1)) +
                       QLatin1String(")."));
    } else if (added == QueueModel::AddResult::Duplicate) {
        showMessage(m_couldNotAddBox, "couldNotAddBox", QStringLiteral("Could not add!"),
                    QStringLiteral("Error the selected File allready exists in this (or another) "
                                   "Categorie."),
                    QMessageBox::Critical);
    } else if (added == QueueModel::AddResult::Unstorable) {
        showMessage(m_couldNotAddBox, "couldNotAddBox", QStringLiteral("Could not add!"),
                    QLatin1String("'") + decodeName(name) +
                        QLatin1String("' cannot be kept: its details hold a line break."),
                    QMessageBox::Critical);
    }
}

// Adds the owner to the shared helper's arguments. `icon` is an int because the header only
// forward-declares QMessageBox and so cannot name its nested enum.
void ResultActions::showMessage(QPointer<QMessageBox>& box, const char* objectName,
                                const QString& title, const QString& text, int icon)
{
    showMessageOnce(box, m_owner, objectName, title, text, icon);
}
