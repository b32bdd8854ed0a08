// SPDX-License-Identifier: GPL-3.0-or-later

// The keys of every tool window: shown over a window whose list holds the keys, each one
// takes the focus, Enter presses its default button and Escape does what its close
// button does; the category dialogs of the download manager and the hunt form the same.
#include "client/app/trawlerapp.h"
#include "client/hunts/hunt.h"
#include "client/messages/messagelog.h"
#include "client/queue/downloadqueue.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/ui/hunts/hunteditform.h"
#include "client/ui/hunts/huntswindow.h"
#include "client/ui/ignore/advancedclearform.h"
#include "client/ui/ignore/globalignoreform.h"
#include "client/ui/queue/downloadqueuewindow.h"
#include "client/ui/users/filebrowserwindow.h"
#include "client/ui/users/whoiswindow.h"
#include "client/users/filebrowser.h"
#include "client/users/whoisquery.h"
#include "widgetlookup.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

// Stands for the main window with the focus in its result list, where Enter would start
// a download.
struct Owner
{
    QWidget window;
    QLineEdit* list = new QLineEdit(&window);

    bool show()
    {
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        list->setFocus();
        return QTest::qWaitForWindowActive(&window) && list->hasFocus();
    }
};

// The window is the active one and its focus is on `expected`, away from the owner.
bool hasTheKeys(QWidget* window, QWidget* expected)
{
    return QApplication::activeWindow() == window && QApplication::focusWidget() == expected;
}

} // namespace

class TstGuiToolKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whoisWindow();
    void fileBrowserWindow();
    void globalIgnoreForm();
    void advancedClearForm();
    void downloadManagerAndItsCategoryDialogs();
    void huntsWindowAndItsEditForm();
};

void TstGuiToolKeys::whoisWindow()
{
    Owner owner;
    QVERIFY(owner.show());
    QPointer<WhoisWindow> whois =
        new WhoisWindow(std::make_unique<WhoisQuery>("sharer", "127.0.0.1:1"), &owner.window);
    whois->setAttribute(Qt::WA_DeleteOnClose);
    whois->show();
    QTRY_VERIFY(hasTheKeys(whois, whois->okButton()));
    QSignalSpy ok(whois->okButton(), &QPushButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(ok.size(), 1);
    QTRY_VERIFY(!whois);

    // Escape closes it as well, without the owner hearing of the key.
    whois = new WhoisWindow(std::make_unique<WhoisQuery>("sharer", "127.0.0.1:1"), &owner.window);
    whois->setAttribute(Qt::WA_DeleteOnClose);
    whois->show();
    QTRY_VERIFY(hasTheKeys(whois, whois->okButton()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!whois);
}

void TstGuiToolKeys::fileBrowserWindow()
{
    Owner owner;
    QVERIFY(owner.show());
    QPointer<FileBrowserWindow> browser = new FileBrowserWindow(
        std::make_unique<FileBrowser>("sharer", "127.0.0.1:1"), &owner.window);
    browser->show();
    auto* list = child<QTreeView>(browser.data(), "list_results");
    QTRY_VERIFY(hasTheKeys(browser, list));
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!browser);
}

void TstGuiToolKeys::globalIgnoreForm()
{
    Owner owner;
    QVERIFY(owner.show());
    QPointer<GlobalIgnoreForm> form = new GlobalIgnoreForm("live", &owner.window);
    QSignalSpy accepted(form.data(), &GlobalIgnoreForm::accepted);
    form->show();
    auto* add = child<QLineEdit>(form.data(), "addtxt");
    QTRY_VERIFY(hasTheKeys(form, add));
    // Enter takes the word typed, then, with the box empty, is "OK".
    QTest::keyClicks(add, QStringLiteral("remix"));
    QTest::keyClick(add, Qt::Key_Return);
    QVERIFY(form);
    QCOMPARE(child<QListWidget>(form.data(), "ignolistbx")->count(), 2);
    QTest::keyClick(add, Qt::Key_Return);
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(accepted.at(0).at(0).toByteArray(), QByteArray("live remix"));
    QTRY_VERIFY(!form);

    form = new GlobalIgnoreForm("live", &owner.window);
    QSignalSpy cancelled(form.data(), &GlobalIgnoreForm::accepted);
    form->show();
    QTRY_VERIFY(hasTheKeys(form, child<QLineEdit>(form.data(), "addtxt")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!form);
    QCOMPARE(cancelled.size(), 0);
}

void TstGuiToolKeys::advancedClearForm()
{
    Owner owner;
    QVERIFY(owner.show());
    ResultBuffer buffer;
    ResultListModel results;
    for (const char* name : {"keep.mp3", "drop.mp3"})
        buffer.AddToResultBuffer("\"C:\\" + QByteArray(name) + "\" 5", name, "5", "128", "44100",
                                 "3:00", "u", "Cable", "127.0.0.1:8888");
    results.addrespondtolist(buffer, false);
    QCOMPARE(results.rowCount(), 2);

    QPointer<AdvancedClearForm> form =
        new AdvancedClearForm(results, "drop.mp3", "u", "127.0.0.1:8888", &owner.window);
    form->show();
    QTRY_VERIFY(hasTheKeys(form, form->containsBox()));
    QTest::keyClick(form->containsBox(), Qt::Key_Return);
    QTRY_VERIFY(!form);
    QCOMPARE(results.rowCount(), 1);
    auto* status = owner.window.findChild<QMessageBox*>(QStringLiteral("advancedClearStatus"));
    QVERIFY(status);
    status->close();

    form = new AdvancedClearForm(results, "keep.mp3", "u", "127.0.0.1:8888", &owner.window);
    form->show();
    QTRY_VERIFY(hasTheKeys(form, form->containsBox()));
    QTest::keyClick(form->containsBox(), Qt::Key_Escape);
    QTRY_VERIFY(!form);
    QCOMPARE(results.rowCount(), 1);
}

void TstGuiToolKeys::downloadManagerAndItsCategoryDialogs()
{
    Owner owner;
    QVERIFY(owner.show());
    QTemporaryDir home;
    MessageLog log;
    DownloadQueue queue(home.path(), log);
    DownloadQueueWindow manager(queue, &owner.window);
    manager.showWindow();
    auto* categories = child<QListWidget>(&manager, "list");
    QTRY_VERIFY(hasTheKeys(&manager, categories));

    // The name dialog takes the keys; Enter accepts its proposal, Escape drops it.
    manager.askNewCategory();
    auto* ask = manager.findChild<QInputDialog*>(QStringLiteral("addCategorieBox"));
    QVERIFY(ask);
    QTRY_VERIFY(QApplication::activeWindow() == ask);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(queue.all().categories(), QByteArrayList{"New Categorie"});
    QTRY_VERIFY(!manager.findChild<QInputDialog*>(QStringLiteral("addCategorieBox")));
    manager.askNewCategory();
    ask = manager.findChild<QInputDialog*>(QStringLiteral("addCategorieBox"));
    QVERIFY(ask);
    QTRY_VERIFY(QApplication::activeWindow() == ask);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!manager.findChild<QInputDialog*>(QStringLiteral("addCategorieBox")));
    QCOMPARE(queue.all().categoryCount(), 1);

    // Shown again from the main window, it has the keys back; Escape hides it as its close
    // button does.
    manager.showWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &manager);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!manager.isVisible());
}

void TstGuiToolKeys::huntsWindowAndItsEditForm()
{
    Owner owner;
    QVERIFY(owner.show());
    QTemporaryDir home;
    TrawlerApp app(home.path());
    HuntsWindow hunts(app.hunts(), &owner.window);
    hunts.showWindow();
    QTRY_VERIFY(hasTheKeys(&hunts, child<QTreeView>(&hunts, "hunt_list")));

    // The edit form: Enter is "OK" (the form stays until its window takes the hunt),
    // Escape is "Cancel".
    Hunt hunt;
    hunt.name = "song";
    hunt.text = "song";
    QPointer<HuntEditForm> form = new HuntEditForm(hunt, &hunts);
    QSignalSpy accepted(form.data(), &HuntEditForm::accepted);
    form->show();
    QTRY_VERIFY(hasTheKeys(form, child<QLineEdit>(form.data(), "hunt_text")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(accepted.at(0).at(0).value<Hunt>().text, QByteArray("song"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!form);
    QCOMPARE(accepted.size(), 1);

    // Back in the Hunts window, Escape hides it as its close button does.
    hunts.showWindow();
    QTRY_VERIFY(hasTheKeys(&hunts, child<QTreeView>(&hunts, "hunt_list")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!hunts.isVisible());
}

QTEST_MAIN(TstGuiToolKeys)
#include "tst_gui_toolkeys.moc"
