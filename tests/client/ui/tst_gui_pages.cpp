// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/clientcore.h"
#include "client/messages/messagelog.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverdirectory.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configvalues.h"
#include "client/settings/searchoptions.h"
#include "client/ui/options/optionspage.h"
#include "client/ui/search/advancepanel.h"
#include "client/ui/search/wordlistpanel.h"
#include "client/ui/servers/serverdirectoryform.h"
#include "closedport.h"
#include "filedialogtyping.h"
#include "testfiles.h"
#include "widgetlookup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// Drives the option, word-list and server-download widgets against a real ClientCore that lives in
// a temporary directory, new for each test run. Widgets are found by object name, and checks go
// both ways: a pick or click must reach the SearchDriver, and a change on the driver must show in
// the widgets. Network tests stay on the loopback address, talking either to a small one-shot
// service or to a port that nobody listens on. Dialogs and message boxes are looked up after the
// call that opened them has returned, so these tests rely on them not blocking.
Q_DECLARE_METATYPE(ConfigValues)

namespace {

// Finds the box through the application's top-level widgets, as the panels hand out no pointer to
// it. Returns the first visible one, or null when none is shown, so callers check the result
// before they read the text. The caller does not own the box.
QMessageBox* shownMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
}

// Ends every message box, hidden ones included. Tests call this between two expected errors,
// because a box left open would be found by shownMessageBox() and pass for the next one.
void closeMessageBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) box->done(0);
    }
}

// A directory service for one request: answers `response` once the request is in, then
// closes the connection, as the directory does.
class OneShotDirectory : public QObject
{
public:
    // Takes the raw reply, status line and headers included, and starts listening at once, so
    // port() can be used straight after construction.
    explicit OneShotDirectory(QByteArray response) : m_response(std::move(response))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = m_server.nextPendingConnection();
            // The socket is the context of its own connection, so the handler goes away with it.
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                m_request += s->readAll();
                // A request may arrive in several pieces, so the bytes are collected until the
                // blank line that ends an HTTP header. This suits requests without a body.
                if (!m_request.endsWith("\r\n\r\n")) return;
                s->write(m_response);
                s->disconnectFromHost(); // sends what is buffered first
            });
        });
        // Port 0 lets the system pick a free port, which avoids clashes between parallel runs. If
        // listening fails, serverPort() gives 0, so the test checks port() before using it.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server.serverPort(); }
    QByteArray request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_response;
    QByteArray m_request;
};

} // namespace

// The page as the main window builds it: a directory edit points the download there.
struct Page : OptionsPage
{
    explicit Page(ClientCore& core)
        : OptionsPage(core.settings(), core.servers(), core.directory(), core.log(), core.appdir())
    {
        // The core is the context object here, so Qt drops the connection when either the page or
        // the core is destroyed, and the captured reference is not used after that.
        connect(this, &OptionsPage::directoryEdited, &core, [&core] { core.applyDirectory(); });
    }
};

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with init() and cleanup() around each row.
class TstGuiPages : public QObject
{
    Q_OBJECT

private:
    // The directory is declared before the core, so that even without cleanup() the core would be
    // destroyed first, while its directory still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClientCore> m_core;

    // Puts the file into this test's own directory, so it disappears with it and names can be
    // reused between tests. The returned string is what the panels get as the path to load.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        return writeFixture(m_dir->filePath(name), content);
    }

private Q_SLOTS:
    // Gives each test and each data row an empty directory and a new core, so settings, servers
    // and word lists do not leak from one to the next. If the directory cannot be made, Qt Test
    // skips the test body.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_core = std::make_unique<ClientCore>(m_dir->path());
    }

    // Runs after a failed test too, so boxes left open by an early return are closed here. The
    // core goes before the directory it was given, since QTemporaryDir removes its files when
    // destroyed.
    void cleanup()
    {
        closeMessageBoxes();
        m_core.reset();
        m_dir.reset();
    }

    // --- advanced options ---------------------------------------------------------

    void advancePresetsFollowMethod_data()
    {
        // The first two methods lock the four lists to a preset. The last two leave them free, and
        // the empty strings expect no selection at all: the user's earlier picks must be gone, not
        // kept.
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("br");
        QTest::addColumn<QString>("fre");
        QTest::addColumn<QString>("compare");
        QTest::newRow("wrapster") << int(SearchOptions::WrapsterSearch) << false << u"32 KB/s"_s
                                  << u"32000 Hz"_s << u"EQUAL TO"_s;
        QTest::newRow("video") << int(SearchOptions::VideoSearch) << false << u"24 KB/s"_s
                               << u"16000 Hz"_s << u"EQUAL TO"_s;
        QTest::newRow("normal") << int(SearchOptions::NormalSearch) << true << QString()
                                << QString() << QString();
        QTest::newRow("wordlist") << int(SearchOptions::WordlistSearch) << true << QString()
                                  << QString() << QString();
    }

    void advancePresetsFollowMethod()
    {
        QFETCH(int, method);
        QFETCH(bool, enabled);
        QFETCH(QString, br);
        QFETCH(QString, fre);
        QFETCH(QString, compare);
        SearchDriver& driver = m_core->driver();
        AdvancePanel panel(driver, m_core->settings());
        // Start from user picks in every list, so a reset is visible.
        child<QComboBox>(&panel, "compare2")->setCurrentIndex(1);
        child<QComboBox>(&panel, "br")->setCurrentIndex(5);
        child<QComboBox>(&panel, "compare3")->setCurrentIndex(2);
        child<QComboBox>(&panel, "fre")->setCurrentIndex(2);
        child<QComboBox>(&panel, "speed")->setCurrentIndex(8);
        // Shows that the pick reached the driver, so the later checks prove a reset and not a pick
        // that never arrived.
        QCOMPARE(driver.form().br, 5);

        // Only the driver is told; the panel has to follow by itself. In the "wrapster" row, for
        // example, the bit rate list goes from position 5 to "32 KB/s" and is disabled.
        driver.setMethod(method);
        for (const char* name : {"compare2", "br", "compare3", "fre"})
            QCOMPARE(child<QComboBox>(&panel, name)->isEnabled(), enabled);
        QCOMPARE(child<QComboBox>(&panel, "br")->currentText(), br);
        QCOMPARE(child<QComboBox>(&panel, "fre")->currentText(), fre);
        QCOMPARE(child<QComboBox>(&panel, "compare2")->currentText(), compare);
        QCOMPARE(child<QComboBox>(&panel, "compare3")->currentText(), compare);
        // Line speed and result count are free in every method.
        QVERIFY(child<QComboBox>(&panel, "speed")->isEnabled());
        QVERIFY(child<QComboBox>(&panel, "maxresult")->isEnabled());
        // "Cable" is position 8, picked before the method changed, so the switch must leave this
        // list's selection alone as well as its enabled state.
        QCOMPARE(child<QComboBox>(&panel, "speed")->currentText(), u"Cable"_s);
    }

    void advanceReportsAndMirrors()
    {
        SearchDriver& driver = m_core->driver();
        AdvancePanel panel(driver, m_core->settings());
        QCOMPARE(child<QComboBox>(&panel, "maxresult")->currentText(), u"100"_s);
        QCOMPARE(child<QComboBox>(&panel, "br")->toolTip(), u"in KB/s"_s);
        QCOMPARE(child<QComboBox>(&panel, "fre")->toolTip(), u"in Hz"_s);

        // setCurrentIndex() emits the change signal just as a user's pick does, so this tests the
        // way from the list to the driver.
        child<QComboBox>(&panel, "maxresult")->setCurrentIndex(13);
        child<QComboBox>(&panel, "compare1")->setCurrentIndex(1);
        QCOMPARE(driver.form().maxresult, 13);
        QCOMPARE(driver.form().compare1, 1);
        // The form holds list positions, not values; buildClauses() turns position 13 into the
        // number 1000 that goes into the search.
        QCOMPARE(SearchDriver::buildClauses(driver.form()).maxResults, "MAX_RESULTS 1000"_ba);

        // [Options] positions set on the driver (start-up) show in the lists.
        driver.setOptions({2, 3, 9, 1, 4, 2, 6});
        // The opposite direction: nothing touches the panel after setOptions(), so the lists must
        // have followed the driver. The result limit, for example, moves from 1000 to 30.
        QCOMPARE(child<QComboBox>(&panel, "maxresult")->currentText(), u"30"_s);
        QCOMPARE(child<QComboBox>(&panel, "compare1")->currentText(), u"EQUAL TO"_s);
        QCOMPARE(child<QComboBox>(&panel, "speed")->currentText(), u"DSL"_s);
        QCOMPARE(child<QComboBox>(&panel, "br")->currentText(), u"160 KB/s"_s);
        QCOMPARE(child<QComboBox>(&panel, "fre")->currentText(), u"16000 Hz"_s);

        // A spy records only what is emitted after it is made, so it has to exist before the
        // click. The exact count of 1 also catches a signal sent twice.
        QSignalSpy closed(&panel, &AdvancePanel::closed);
        panel.show();
        child<QPushButton>(&panel, "Command8")->click();
        QVERIFY(panel.isHidden());
        QCOMPARE(closed.count(), 1);
    }

    // --- word-list panel ----------------------------------------------------------

    void twlLoadAndDisplay()
    {
        SearchDriver& driver = m_core->driver();
        WordListPanel panel(m_core->driver(), m_core->appdir());
        auto* go = child<QPushButton>(&panel, "Command10");
        auto* curword = child<QLineEdit>(&panel, "curword");
        auto* nextword = child<QLineEdit>(&panel, "nextword");
        QVERIFY(curword->isReadOnly() && nextword->isReadOnly());
        QVERIFY(go->isEnabled()); // "Go" checks for servers and entries when clicked

        driver.setSearchText("typed"_ba);
        // The first line is the required header and each later line is one entry. Quotes are
        // removed and a comma inside them does not split, so these lines give three entries, not
        // four.
        const QString path = writeFile(u"three.twl"_s, "TRW wordlist v1\r\nalpha\r\n"
                                                       "\"beta, gamma\"\r\ndelta\r\n"_ba);
        QVERIFY(panel.loadFile(path));
        QCOMPARE(driver.wordList(), (QByteArrayList{"alpha", "beta, gamma", "delta"}));
        // After a load the walk stands at the start: the first entry is the current word and the
        // second is the next one.
        QCOMPARE(curword->text(), u"alpha"_s);
        QCOMPARE(nextword->text(), u"beta, gamma"_s);

        // The box shows the list only while the word-list method owns it.
        QCOMPARE(driver.form().searchText, "typed"_ba);
        driver.setMethod(SearchOptions::WordlistSearch);
        const QString one = writeFile(u"one.twl"_s, "TRW wordlist v1\r\nsolo\r\n"_ba);
        QVERIFY(panel.loadFile(one));
        QCOMPARE(curword->text(), u"solo"_s);
        // With a single entry there is no next word, so the field must be emptied; otherwise it
        // would still show "beta, gamma" from the list before.
        QCOMPARE(nextword->text(), QString());
        QCOMPARE(driver.form().searchText, "Wordlist: < solo >"_ba);
    }

    void twlRefusedFiles()
    {
        WordListPanel panel(m_core->driver(), m_core->appdir());
        panel.show();
        const QString good = writeFile(u"good.twl"_s, "TRW wordlist v1\r\nkeep\r\nme\r\n"_ba);
        QVERIFY(panel.loadFile(good));
        QVERIFY(!shownMessageBox());

        // The header differs from the good one only in letter case, so this pins down an exact,
        // case-sensitive comparison.
        const QString bad = writeFile(u"bad.twl"_s, "trw wordlist v1\r\nnope\r\n"_ba);
        QVERIFY(!panel.loadFile(bad));
        QMessageBox* box = shownMessageBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), u"Error"_s);
        QCOMPARE(box->text(),
                 u"Thats no TWL FILE!\nA TWL File begins with the line \"TRW wordlist v1\""_s);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        // A refused file must leave the loaded list and its display as they were.
        QCOMPARE(m_core->driver().wordList(), (QByteArrayList{"keep", "me"}));
        QCOMPARE(child<QLineEdit>(&panel, "curword")->text(), u"keep"_s);
        closeMessageBoxes();

        // The display refresh follows every reading, so a refused file also replaces the
        // method switch's text (and its hint) with the list's own.
        SearchDriver& driver = m_core->driver();
        driver.setMethod(SearchOptions::WordlistSearch);
        // The two texts differ only in the trailing space: the method switch writes "Wordlist: <
        // keep > " and the panel's refresh writes it without the space. That is how the test can
        // tell that the refresh ran.
        QCOMPARE(driver.form().searchText, "Wordlist: < keep > "_ba);
        QVERIFY(!panel.loadFile(bad));
        QCOMPARE(driver.form().searchText, "Wordlist: < keep >"_ba);
        QCOMPARE(child<QLineEdit>(&panel, "nextword")->text(), u"me"_s);
        closeMessageBoxes();

        // Two files are refused because of their number, even though the first one is valid.
        panel.filesChosen({good, bad});
        box = shownMessageBox();
        QVERIFY(box);
        QCOMPARE(box->text(), u"Please select only one File!"_s);
        closeMessageBoxes();

        panel.filesChosen({}); // cancelled: nothing happens
        QVERIFY(!shownMessageBox());
    }

    // Before any list is loaded, and after a load that failed, the panel and the box say
    // what to do, in full, instead of "Wordlist: <  >".
    void twlHintBeforeAndAfterAFailedLoad()
    {
        SearchDriver& driver = m_core->driver();
        WordListPanel panel(m_core->driver(), m_core->appdir());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        auto* curword = child<QLineEdit>(&panel, "curword");
        const QString hint = u"You must load a TWL File first"_s;
        driver.setMethod(SearchOptions::WordlistSearch);
        // The panel shows the hint while the list is empty, before any load has been tried.
        QCOMPARE(curword->text(), hint);

        // Two kinds of failure are tried in a row, a wrong first line and a file with no bytes,
        // and both must leave the hint in place.
        QVERIFY(!panel.loadFile(writeFile(u"bad.twl"_s, "not a list\r\nx\r\n"_ba)));
        closeMessageBoxes();
        QVERIFY(!panel.loadFile(writeFile(u"empty.twl"_s, QByteArray())));
        QCOMPARE(driver.form().searchText, "Wordlist: < You must load a TWL File first >"_ba);
        QCOMPARE(curword->text(), hint);
        QCOMPARE(child<QLineEdit>(&panel, "nextword")->text(), QString());

        // The field is wide enough for the whole hint at the panel's own size.
        panel.adjustSize();
        // The hint is measured in the field's own font, so the check adapts to the fonts of the
        // machine. On failure the actual width is printed.
        QVERIFY2(curword->width() >= curword->fontMetrics().horizontalAdvance(hint) + 4,
                 qPrintable(QString::number(curword->width())));
    }

    // The same for the word-list dialog, which stays and opens again.
    void twlDialogLeavesNoCompletionBehind()
    {
        // Both names begin with "alp", so the typed prefix matches two files and completion has a
        // real choice. The typed parts join to "alpha.twl".
        writeFile(u"alpha.twl"_s, "TRW wordlist v1\r\nalpha\r\n"_ba);
        writeFile(u"alpine.twl"_s, "TRW wordlist v1\r\nalpine\r\n"_ba);
        WordListPanel panel(m_core->driver(), m_core->appdir());
        panel.show();
        child<QPushButton>(&panel, "wordload")->click();
        auto* dialog = panel.findChild<QFileDialog*>();
        QVERIFY(dialog);
        typeWithCompletion(dialog, u"alp"_s, u"ha.twl"_s);
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // here itself.
        if (QTest::currentTestFailed()) return;
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // cast still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
        QCOMPARE(m_core->driver().wordList(), QByteArrayList{"alpha"});
        // A completion list still open would be the active popup and would take the next input.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    void twlLoadDialog()
    {
        WordListPanel panel(m_core->driver(), m_core->appdir());
        panel.show();
        const QString path = writeFile(u"picked.twl"_s, "TRW wordlist v1\r\npicked\r\n"_ba);
        child<QPushButton>(&panel, "wordload")->click();
        auto* dialog = panel.findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), u"Open TRW-WordList"_s);
        // This mode allows several files to be picked, which is why filesChosen() takes a list and
        // has to refuse more than one.
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QVERIFY(dialog->nameFilters().contains(u"TRW-WordList File (*.twl)"_s));
        // Canonical paths are compared because the temporary directory may be reached through a
        // symbolic link, which would make equal directories differ as text.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(m_dir->path()).canonicalPath());
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
        QCOMPARE(m_core->driver().wordList(), QByteArrayList{"picked"});
        QCOMPARE(child<QLineEdit>(&panel, "curword")->text(), u"picked"_s);
    }

    void twlGo()
    {
        SearchDriver& driver = m_core->driver();
        WordListPanel panel(m_core->driver(), m_core->appdir());
        panel.show();
        QSignalSpy closed(&panel, &WordListPanel::closed);
        QSignalSpy missing(&driver, &SearchDriver::accountMissing);
        // A port nobody listens on: the walk fails on its own, nothing is contacted.
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        // Server rows are written as "host:port"; the second field, the name, stays empty here.
        const QByteArray row = "127.0.0.1:" + QByteArray::number(port);
        m_core->servers().setRows({{row, {}}});
        QVERIFY(panel.loadFile(writeFile(u"two.twl"_s, "TRW wordlist v1\r\nab\r\ncd\r\n"_ba)));
        driver.setMethod(SearchOptions::WordlistSearch);

        auto* go = child<QPushButton>(&panel, "Command10");
        QVERIFY(go->isEnabled());
        go->click(); // no account yet: the search does not start, the panel stays
        QCOMPARE(missing.count(), 1);
        QVERIFY(!driver.searching());
        QVERIFY(panel.isVisible());
        QCOMPARE(closed.count(), 0);

        ConfigValues v;
        v.tname = "user"_ba;
        v.tpass = "pass"_ba;
        m_core->settings().setValues(v);
        // The account is set in the settings first and then applied; the same click that was
        // refused above must now start the search.
        m_core->Apply();
        go->click();
        QVERIFY(panel.isHidden());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(driver.wordindex(), 0);
        // A refused loopback connection can come back very quickly, so the search may already be
        // over at this point. Both states are accepted.
        QVERIFY(driver.searching() || driver.status1() == "Search Complete!");
        // Waiting runs the event loop, which the walk needs to get through its failures. It has to
        // end by itself after two words against one dead server.
        QTRY_VERIFY_WITH_TIMEOUT(!driver.searching(), 5000);
    }

    // "Go" without servers or without entries starts nothing: no message about the
    // account (that check comes later), no log line, no connection, the panel stays; the
    // status line says what is missing, the servers first.
    void twlGoWithoutServersOrEntries_data()
    {
        QTest::addColumn<bool>("servers");
        QTest::addColumn<bool>("entries");
        QTest::addColumn<bool>("saysNoServers");
        // With both missing, only the servers are reported, so this row expects the same as "no
        // servers".
        QTest::newRow("neither") << false << false << true;
        QTest::newRow("no servers") << false << true << true;
        QTest::newRow("no entries") << true << false << false;
    }
    void twlGoWithoutServersOrEntries()
    {
        QFETCH(bool, servers);
        QFETCH(bool, entries);
        QFETCH(bool, saysNoServers);
        SearchDriver& driver = m_core->driver();
        // The row only has to exist: "Go" stops at the missing entries before it contacts the
        // server.
        if (servers) m_core->servers().setRows({{"127.0.0.1:1"_ba, {}}});
        const QByteArray content =
            entries ? "TRW wordlist v1\r\nab\r\n"_ba : "TRW wordlist v1\r\n"_ba; // header only
        WordListPanel panel(m_core->driver(), m_core->appdir());
        // A file with only the header loads successfully and gives an empty list, unlike a file
        // with a wrong header, so the missing entries are first noticed at "Go".
        QVERIFY(panel.loadFile(writeFile(u"list.twl"_s, content)));
        // Method and text are set after the load, so the last two checks can show that a click
        // that starts nothing leaves the user's search untouched.
        driver.setMethod(SearchOptions::NormalSearch);
        driver.setSearchText("typed"_ba);
        panel.show();
        QSignalSpy missing(&driver, &SearchDriver::accountMissing);
        QSignalSpy lines(&m_core->log(), &MessageLog::lineAdded);
        QSignalSpy closed(&panel, &WordListPanel::closed);
        QSignalSpy noServers(&driver, &SearchDriver::serverListEmpty);
        QSignalSpy status(&driver, &SearchDriver::status1Changed);

        child<QPushButton>(&panel, "Command10")->click();
        QVERIFY(!driver.searching());
        // The two cases are reported in different ways: missing servers by the serverListEmpty
        // signal with no change of the status line, missing entries by the status line alone.
        QCOMPARE(noServers.count(), saysNoServers ? 1 : 0);
        if (saysNoServers) {
            QCOMPARE(status.count(), 0);
        } else {
            QCOMPARE(status.count(), 1);
            // The count is checked first because first() must not be called on an empty list. The
            // inner first() is the signal's argument.
            QCOMPARE(status.first().first().toByteArray(), "You must load a TWL File first"_ba);
        }
        QCOMPARE(missing.count(), 0);
        QCOMPARE(lines.count(), 0);
        QCOMPARE(closed.count(), 0);
        QVERIFY(panel.isVisible());
        QCOMPARE(driver.form().method, int(SearchOptions::NormalSearch));
        QCOMPARE(driver.form().searchText, "typed"_ba);
    }

    void twlClose()
    {
        WordListPanel panel(m_core->driver(), m_core->appdir());
        panel.show();
        QSignalSpy closed(&panel, &WordListPanel::closed);
        child<QPushButton>(&panel, "Command9")->click();
        QVERIFY(panel.isHidden());
        QCOMPARE(closed.count(), 1);
    }

    // --- progress window of the directory download -------------------------------

    void napigatorFollowsDownload()
    {
        OneShotDirectory service("HTTP/1.0 200 OK\r\n\r\n1.2.3.4 8888 NetA 10 20\n"
                                 "somehost 8888 NetB\n5.6.7.8 7777 NetC\n"_ba);
        QVERIFY(service.port() != 0);
        ServerDirectory& directory = m_core->directory();
        // Must come before the download starts; it replaces the directory's address with the local
        // service.
        directory.setDirectory("127.0.0.1"_ba, service.port());
        QWidget owner;
        owner.resize(600, 400);
        owner.show();
        ServerDirectoryForm form(directory, &owner);
        QVERIFY(form.isHidden());
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        // The form has an owner but must still be a top-level window, not a child drawn inside it.
        QVERIFY(form.isWindow());

        QStringList seen;
        // Records what the window showed, not the signal's argument. The steps pass while the
        // event loop runs, so looking afterwards would find only the last text.
        connect(&directory, &ServerDirectory::statusChanged, &form,
                [&form, &seen] { seen << form.statusText(); });
        Page page(*m_core);
        child<QPushButton>(&page, "Command1")->click();
        // Checked straight after the click, without waiting for events, so the window has to
        // appear and name the host at once.
        QVERIFY(form.isVisible());
        QCOMPARE(form.caption(), u"127.0.0.1 - serverlist"_s);
        QCOMPARE(form.statusText(), u"Connecting to 127.0.0.1..."_s);
        QCOMPARE(child<QLabel>(&form, "status")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

        // The wait runs the event loop for both ends, since the one-shot service lives in this
        // same thread.
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
        QVERIFY(seen.contains(u"Requesting Serverlist"_s));
        QVERIFY(seen.contains(u"Download Complete!"_s));
        // Only the beginning is compared, so the check does not depend on what follows the first
        // dot.
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](const QString& s) {
            return s.startsWith(u"Downloading Serverlist."_s);
        }));
        QCOMPARE(m_core->servers().rows(), (QList<ServerRow>{{"1.2.3.4:8888"_ba, "NetA"_ba},
                                                             {"5.6.7.8:7777"_ba, "NetC"_ba}}));
    }

    void napigatorShowsError()
    {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        ServerDirectory& directory = m_core->directory();
        // Shortens the time the error stays on screen, so that the test does not have to sit
        // through the normal delay.
        directory.errorDisplaySeconds = 0.05;
        directory.setDirectory("127.0.0.1"_ba, port);
        ServerDirectoryForm form(directory);
        directory.downloadlist();
        QVERIFY(form.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), u"Error while connecting.."_s, 5000);
        QVERIFY(form.isVisible()); // the error stays readable for a moment
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
        // A failed download adds no rows to the server list.
        QVERIFY(m_core->servers().rows().isEmpty());

        // A second run shows the window again, from the start.
        directory.downloadlist();
        QVERIFY(form.isVisible());
        QCOMPARE(form.statusText(), u"Connecting to 127.0.0.1..."_s);
        // Cancelling must hide the window within the call, with no event loop in between, and it
        // does not go through the error display.
        directory.cancel();
        QVERIFY(form.isHidden());
    }
};

// Creates the QApplication that widgets need and runs the tests. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstGuiPages)
#include "tst_gui_pages.moc"
