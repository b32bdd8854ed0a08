// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/messagebox.h"

#include <QMessageBox>

// Updates the open box, whose title and icon stay as they were, or opens a new one without waiting
// for an answer.
void showMessageOnce(QPointer<QMessageBox>& box, QWidget* owner, const char* objectName,
                     const QString& title, const QString& text, int icon)
{
    if (box) {
        box->setText(text);
        box->raise();
        return;
    }
    box = new QMessageBox(QMessageBox::Icon(icon), title, text, QMessageBox::Ok, owner);
    box->setObjectName(QLatin1String(objectName));
    // Deletion on close clears the caller's QPointer, so the next call builds a new box.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
