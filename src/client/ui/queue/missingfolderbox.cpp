// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/queue/missingfolderbox.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>

// Opens a window-modal warning box whose two added buttons run the caller's callbacks, and returns
// it at once; the box deletes itself on closing, so a caller that keeps the pointer needs a
// QPointer.
QMessageBox* askForMissingFolder(QWidget* owner, const QString& folder,
                                 const std::function<void()>& create,
                                 const std::function<void()>& choose)
{
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Download Folder missing"),
        QStringLiteral("The download folder \"%1\" does not exist.\nCreate it, or choose "
                       "another one?")
            .arg(QDir::toNativeSeparators(folder)),
        QMessageBox::Cancel, owner);
    box->setObjectName(QStringLiteral("missingFolderBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* createButton =
        box->addButton(QStringLiteral("Create Folder"), QMessageBox::AcceptRole);
    createButton->setObjectName(QStringLiteral("cmd_createfolder"));
    QPushButton* chooseButton =
        box->addButton(QStringLiteral("Choose Another..."), QMessageBox::ActionRole);
    chooseButton->setObjectName(QStringLiteral("cmd_choosefolder"));
    box->setDefaultButton(createButton);
    // The callbacks are captured by copy, because this function has long returned when a button is
    // pressed and the caller's own objects may be gone. Neither is tested for being empty, so both
    // must be callable.
    QObject::connect(createButton, &QPushButton::clicked, box, [create] { create(); });
    QObject::connect(chooseButton, &QPushButton::clicked, box, [choose] { choose(); });
    box->open();
    return box;
}
