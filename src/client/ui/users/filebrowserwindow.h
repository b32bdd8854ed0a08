// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "client/queue/downloadhandoff.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include <array>
#include <memory>

class FileBrowser;
class QLabel;
class QStatusBar;
class QTreeView;
class TitleStrip;

// A user file browser `hotlist`: a frameless, sizable tool window with its own title
// strip (close button only), the file list `list_results` and the status bar `stat`.
// It shows what its FileBrowser fetches and starts a download on a double-click. Closing
// it destroys it, and its connection with it.
class FileBrowserWindow : public QWidget
{
    Q_OBJECT

public:
    // The window owns `browser`; the caller starts it.
    explicit FileBrowserWindow(std::unique_ptr<FileBrowser> browser, QWidget* parent = nullptr);
    ~FileBrowserWindow() override;

    FileBrowser& browser() const { return *m_browser; }
    TitleStrip* titleStrip() const { return m_title; }
    QTreeView* list() const { return m_list; }
    QStatusBar* statusBar() const { return m_stat; }
    QString statusText() const;
    // Why the list could not be fetched, under the list once it failed; empty before.
    QString reasonText() const;

    // Widths in 1/1440 inch, one per column; a width below 1 leaves its column as it is.
    // With `wholeCaptions` (the widths are the defaults) no column but the name is made
    // narrower than its caption.
    void setColumnWidths(const std::array<int, 5>& twips, bool wholeCaptions);
    // Where a double-click hands the file to the engine; `downloadFolder` is the
    // `savepath` setting.
    void setDownloader(const DownloadHandoff* handoff, const QString& downloadFolder);

    // The double-click: `startdownload` for the selected row; nothing without one.
    // The browser's rules: a failed information file shows nothing, a failed engine
    // start the "Error" box.
    HandoffResult downloadSelected();
    int selectedRow() const;

    // Turns the texts that arrive later (title, status, values) into the language
    // library's words; shown as they come without it.
    std::function<QString(const QString&)> translate = [](const QString& text) { return text; };

private:
    void showError(const HandoffResult& result);

    std::unique_ptr<FileBrowser> m_browser;
    TitleStrip* m_title = nullptr;
    QTreeView* m_list = nullptr;
    QStatusBar* m_stat = nullptr;
    QLabel* m_panel = nullptr;
    QLabel* m_reason = nullptr;
    const DownloadHandoff* m_handoff = nullptr;
    QString m_downloadFolder;
    QPointer<QMessageBox> m_errorBox;
};
