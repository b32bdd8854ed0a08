// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class ServerDirectory;
class TitleStrip;

// The small progress window of a server-list download: a title strip with the directory
// host and one centred status line. It shows, updates and closes itself on the
// directory's signals; it never blocks and owns nothing of the download.
class ServerDirectoryForm : public QWidget
{
    Q_OBJECT

public:
    // `parent` is the main window: the form is a separate frameless tool window centred
    // on it, not a child widget.
    explicit ServerDirectoryForm(ServerDirectory& directory, QWidget* parent = nullptr);

    QString statusText() const;
    QString caption() const;

    // How the status and the caption read in the window's language; as they are by default.
    std::function<QString(const QString&)> translate = [](const QString& text) { return text; };

private:
    void showProgress(const QByteArray& caption);
    void centreOnOwner();
    QString shown(const QByteArray& text) const;

    ServerDirectory& m_directory;
    TitleStrip* m_title = nullptr;
    QLabel* m_status = nullptr;
};
