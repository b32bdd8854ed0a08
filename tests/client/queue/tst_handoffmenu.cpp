// SPDX-License-Identifier: GPL-3.0-or-later

// The result list's "Download selected File" for rows whose key, nick or server holds
// a line break: such a row stays in the list but is never handed off.
#include "client/search/resultbuffer.h"
#include "client/search/resultintake.h"
#include "client/search/resultlistmodel.h"
#include "client/ui/search/resultview.h"
#include "protocol/searchrespond.h"

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Feeds one search answer per data row through the intake into the list model, then checks whether
// the view offers its download. Three places must agree: canDownload, the menu entry's enabled
// state after prepareMenu, and the signal sent when the entry is triggered. The view reads the
// current row, so that is set before the menu is prepared.
class TstHandoffMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void injectedRowIsNotOffered_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("nick");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<bool>("offered");

        QTest::newRow("plain") << "C:\\mp3\\a b.mp3"_ba
                               << "nick"_ba
                               << "h:1"_ba << true;
        // The name carries a quote, a size and then a whole server line, so that written out as a
        // key it would read as further lines of an information file.
        QTest::newRow("CR LF in the shared name")
            << "C:\\mp3\\a.mp3\" 1\r\nserver=evil:8888\r\nx\"x"_ba
            << "nick"_ba
            << "h:1"_ba << false;
        QTest::newRow("LF in the nick") << "C:\\a.mp3"_ba
                                        << "ni\nck"_ba
                                        << "h:1"_ba << false;
        QTest::newRow("lone CR in the nick") << "C:\\a.mp3"_ba
                                             << "ni\rck"_ba
                                             << "h:1"_ba << false;
        // The length of 9 keeps the part after the NUL, which a plain C string would drop.
        QTest::newRow("NUL in the shared name") << QByteArray("C:\\a\0.mp3", 9) << "nick"_ba
                                                << "h:1"_ba << false;
        QTest::newRow("CR LF in the server row") << "C:\\a.mp3"_ba
                                                 << "nick"_ba
                                                 << "h:1\r\nuser=x"_ba << false;
    }

    void injectedRowIsNotOffered()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, nick);
        QFETCH(QByteArray, server);
        QFETCH(bool, offered);

        ResultBuffer buffer;
        ResultListModel list;
        SearchRespond answer;
        answer.filename = path;
        answer.tsize = "4096";
        answer.nick = nick;
        answer.Tspeed = "7";
        takeSearchRespond(buffer, {}, answer, server);
        list.addrespondtolist(buffer, false);
        // The row must be in the list whatever its bytes, or the checks below would have nothing
        // to refuse.
        QCOMPARE(list.rowCount(), 1);

        ResultView view(list);
        QSignalSpy download(&view, &ResultView::downloadSelectedFile);
        QAction* entry = view.menuAction(u"mnu_download_filename"_s);
        QVERIFY(entry);
        view.setCurrentIndex(list.index(0, 0));
        view.prepareMenu();
        QCOMPARE(view.canDownload(0), offered);
        QCOMPARE(entry->isEnabled(), offered);
        // The row's other entries stay: it can still be browsed, copied or cleared.
        for (const char* name : {"mnu_copy_filename", "brwfiles", "whoisuser_mnu", "clearsearch"})
            QVERIFY2(view.menuAction(QLatin1String(name))->isEnabled(), name);

        // QAction ignores a trigger while it is disabled, so for a refused row this does nothing.
        entry->trigger();
        // Enabled again from outside, the entry still refuses the row.
        entry->setEnabled(true);
        // Now the entry does fire, so the refusal has to come from the view's own check and not
        // from the greyed entry.
        entry->trigger();
        // A row on offer signals once for each trigger, two in all; a refused one not at all.
        QCOMPARE(download.size(), offered ? 2 : 0);
    }
};

QTEST_MAIN(TstHandoffMenu)
#include "tst_handoffmenu.moc"
