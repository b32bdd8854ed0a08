// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Types a name into an open file dialog as a user does: the name field takes the focus,
// the first part waits for the completion popup, the rest finishes the name. The dialog
// reads its folder in the background, so the typing waits until it lists `listed` entries.
// A failure is recorded on the running test; callers check QTest::currentTestFailed().
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

inline void typeWithCompletion(QFileDialog* dialog, const QString& start, const QString& rest,
                               int listed = 2)
{
    QVERIFY(dialog);
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    edit->setFocus();
    auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QVERIFY(files);
    QTRY_VERIFY(files->model()->rowCount(files->rootIndex()) >= listed);
    QTest::keyClicks(edit, start);
    QTRY_VERIFY(QApplication::activePopupWidget());
    QTest::keyClicks(edit, rest);
}
