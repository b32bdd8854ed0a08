// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/search/resultlistmodel.h"
#include "client/settings/configvalues.h"

#include <QByteArray>
#include <QTreeView>

#include <array>

class LanguageModule;
class QAction;
class QMenu;
class ResultListModel;

// The result list `list_results` over the result model, and its context menu `mnu`.
// Header clicks sort once through the model; column widths are kept in 1/1440 inch.
// Until the user sizes a column, the Filename column takes the width the others leave
// free and the size column grows to show its longest text.
// The menu's own entries ("Copy Filename", "Copy Selected Rows", "Clear All", "Clear
// Selected") work here; the entries that open other windows or start downloads are
// reported as signals. Several rows can be selected for a copy; the other entries act on
// the row with the focus.
class ResultView : public QTreeView
{
    Q_OBJECT

public:
    explicit ResultView(ResultListModel& model, QWidget* parent = nullptr);

    ResultListModel& results() const { return m_model; }

    // `setlistsize`: widths in 1/1440 inch; a width below 1 leaves its column as it is.
    // With the default widths the Filename column then fills the free width.
    void setlistsize(const std::array<int, kResultColumns>& twips);
    std::array<int, kResultColumns> columnWidthsTwips() const;
    // Pixels the columns take at their first-start widths, with the list's frame.
    int defaultColumnsWidth() const;

    // The selected row (the one with the focus when several are), or -1.
    int selectedRow() const;
    // Whether "Download selected File" is offered for `row`: a row whose key, user or
    // server holds a line break or NUL would not fit into an information file.
    bool canDownload(int row) const;

    // The no-selection text of the menu header; the language module may replace it.
    void setNoSelectionText(const QByteArray& text) { m_noSelection = text; }
    // The language library's menu captions, no-selection text and the captions of the
    // eight classic columns of the list's model; Sources keeps its own caption.
    void applyTexts(const LanguageModule& language);

    // Steps before the menu shows: the queue submenu is refreshed, the header names the
    // selected file and the row entries follow the selection. Returns the menu `mnu`.
    QMenu* prepareMenu();
    // prepareMenu(), then pops the menu up at `globalPos` without waiting for it.
    void openMenu(const QPoint& globalPos);

    QMenu* menu() const { return m_menu; }
    QMenu* queueMenu() const { return m_queueMenu; }
    QMenu* clearMenu() const { return m_clearMenu; }
    // An entry of the menu or its submenus by its name (`mnu_header`, `clear_all`, ...).
    QAction* menuAction(const QString& objectName) const;

    void copyFilename();
    // Every selected row as tab-separated lines, the header first (ResultListModel::tsvText).
    void copySelectedRows();
    void clearSelected();
    void clearAll();

Q_SIGNALS:
    // The download manager refills `mnu_towichquery` after its item 0 "-=Downloads=-".
    // Each item it adds carries its category position as the action's data.
    void queueMenuRefresh(QMenu* submenu);
    void downloadSelectedFile(int row);
    void addToQueue(int row, int category);
    void browseUserFiles(int row);
    void whoisUser(int row);
    void advancedClear();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onHeaderClicked(int column);
    void downloadSelected();
    // Widens the size column to its texts and lets Filename fill the rest, for columns
    // the user has not sized.
    void fitColumns();

    ResultListModel& m_model;
    // The stored widths and the pixels they gave: a column the user did not resize is
    // saved with its stored width, so rounding to pixels never makes widths drift.
    std::array<int, kResultColumns> m_storedTwips{};
    std::array<int, kResultColumns> m_appliedPixels{};
    std::array<bool, ResultListModel::ColumnCount> m_userSized{}; // also the unsaved Sources column
    bool m_fillName = false;
    bool m_fitting = false;
    QByteArray m_noSelection = QByteArrayLiteral("Nothing selected!!");
    QMenu* m_menu = nullptr;
    QMenu* m_queueMenu = nullptr;
    QMenu* m_clearMenu = nullptr;
    QAction* m_header = nullptr;
    QAction* m_download = nullptr;
    QAction* m_addToQueue = nullptr;
    QAction* m_browse = nullptr;
    QAction* m_whois = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_copyRows = nullptr;
    QAction* m_clearsearch = nullptr;
};
