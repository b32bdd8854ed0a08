// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/queue/runningdownloadsbox.h"

#include <QMessageBox>
#include <QPushButton>

// Opens a window-modal question with the number of running downloads and returns it at once; the
// two added buttons run the caller's callbacks, and the box deletes itself on closing.
QMessageBox* askAboutRunningDownloads(QWidget* owner, int running,
                                      const std::function<void()>& stop,
                                      const std::function<void()>& leave)
{
    // The count is written into the text once, so it does not follow downloads that end while the
    // box is open.
    auto* box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Trawler"),
        QStringLiteral("%1 download(s) of the Download Manager are running. Stop them, or "
                       "leave them running after Trawler has closed?")
            .arg(running),
        QMessageBox::Cancel, owner);
    box->setObjectName(QStringLiteral("runningDownloadsBox"));
    QPushButton* stopButton =
        box->addButton(QStringLiteral("Stop Downloads"), QMessageBox::DestructiveRole);
    stopButton->setObjectName(QStringLiteral("stopDownloads"));
    QPushButton* leaveButton =
        box->addButton(QStringLiteral("Leave Running"), QMessageBox::AcceptRole);
    leaveButton->setObjectName(QStringLiteral("leaveDownloads"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Both callbacks are copied into their connections, since the references passed in may no
    // longer be valid at the click.
    QObject::connect(stopButton, &QPushButton::clicked, box, [stop] { stop(); });
    QObject::connect(leaveButton, &QPushButton::clicked, box, [leave] { leave(); });
    box->open();
    return box;
}
