// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/ui/frame/filedialogs.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

// Hooks the dialog's finished signal, emitted on accept and reject alike, and hides each completer
// popup under the dialog that is still visible then.
void closeCompletionWithDialog(QFileDialog* dialog)
{
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            QAbstractItemView* popup = completer->popup();
            if (popup && popup->isVisible()) popup->hide();
        }
    });
}
