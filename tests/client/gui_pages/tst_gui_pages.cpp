/*
 * Drives the client's widget pages with Qt Test, against a ClientCore built on a temporary folder
 * that is new for each test. The tests find controls by object name, operate them as a user would,
 * and check the outcome in collect(), in the search driver's form, in the server list or in a file
 * on disk. Pages and panels are locals of the test functions and refer to the shared core, so they
 * are gone before cleanup() destroys it. Where a connection is made, it stays on the loopback
 * address, to a small local server or to a port that was just released.
 */
#include "advancepanel.h"
#include "clientcore.h"
#include "configvalues.h"
#include "messagelog.h"
#include "napigatorform.h"
#include "optionsframe.h"
#include "searchdriver.h"
#include "searchoptions.h"
#include "serverdirectory.h"
#include "serverlist.h"
#include "twlpanel.h"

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
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// Makes ConfigValues known to Qt's meta-type system, so that it can be a column of a test data
// table and come back through QFETCH. The macro has to stand outside the unnamed namespace below.
Q_DECLARE_METATYPE(ConfigValues)

namespace {

// Looks through the whole widget tree under root for an object with both this name and type T. A
// control of another type counts as missing. Failure ends the entire test program through qFatal,
// not just the current test, so callers use the result without a null check.
template <typename T> T* child(QWidget* root, const char* name)
{
    T* w = root->findChild<T*>(QLatin1String(name));
    if (!w) qFatal("no control %s", name);
    return w;
}

// Every value the options page holds, each different from its first-start default.
ConfigValues everythingChanged()
{
    ConfigValues v;
    v.closedlwind = true;
    v.savepath = "/srv/mp3 files"_ba;
    v.tname = "searcher"_ba;
    v.tpass = "s3cr\xe9t"_ba; // Latin-1 byte must come back as the same byte
    v.dlname = "fetcher"_ba;
    v.dlpass = "dl pass"_ba;
    v.sameuser = false;
    v.filesizeinbyte = true;
    // The two proxy flags go together: the page unticks SOCKS5 when the firewall box is off, so
    // socksproxy = true with useproxy = false would not survive a round trip.
    v.useproxy = true;
    v.socksproxy = true;
    v.ontop = true;
    v.ontop2 = true;
    v.mindltotray = true;
    v.queryreconnect = true;
    v.proxyserver = "10.0.0.7"_ba;
    v.proxyport = "9050"_ba;
    v.verstring = "my own client 1.0"_ba;
    v.globalignore = "live demo"_ba;
    v.nomotd = true;
    v.autowrap = false;
    return v;
}

// Keys the page does not hold: collect() must hand them through from its base.
ConfigValues baseWithForeignKeys()
{
    ConfigValues b;
    b.lasttab = 0;
    b.directoryhost = "192.0.2.1"_ba;
    b.directoryport = "8080"_ba;
    b.bannerhost = "banner.example"_ba;
    b.searchhistory[0] = "first"_ba;
    b.columnwidths[3] = 1234;
    b.maxresult = 2;
    b.fre = 4;
    b.left = 100;
    b.height = 5000;
    return b;
}

// Searches the application's top-level windows, because the tests get no pointer to a box from the
// panel that opens it. The visibility check matters: a box that was closed can still exist as a
// hidden widget. Returns null when no box is showing.
QMessageBox* shownMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
}

// Ends message boxes without pressing a button. cleanup() calls it too, so a box left open by a
// test that stopped at a failed check does not show up in shownMessageBox() during the next one.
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
    explicit OneShotDirectory(QByteArray response) : m_response(std::move(response))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The socket is a child of m_server and is deleted with it. It is also the context
            // object of the inner connection, so that handler cannot run after the socket is gone.
            QTcpSocket* s = m_server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                m_request += s->readAll();
                // TCP may deliver the request in several pieces. They are gathered in m_request,
                // and the answer is held back until the blank line that ends an HTTP header has
                // arrived.
                if (!m_request.endsWith("\r\n\r\n"))
                    return;
                s->write(m_response);
                s->disconnectFromHost(); // sends what is buffered first
            });
        });
        // Port 0 lets the system choose a free port, which port() then reports. If listening
        // fails, port() stays 0, so a test should check it before use.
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

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the suffix, which then runs once per row. init() and cleanup()
// surround each such run, so rows do not share a core or a folder.
class TstGuiPages : public QObject
{
    Q_OBJECT

private:
    // Declared before m_core so that, with members destroyed in reverse order, the folder outlives
    // the core that was given its path.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClientCore> m_core;

    // Writes the bytes as they are: without the Text flag no line ends are translated, so "\r\n"
    // in a test's literal is what the loader reads. The file is closed when the function returns,
    // so the content is complete on disk by the time the caller uses the path.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test function itself, so tests can rely on m_dir
    // and m_core being set.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_core = std::make_unique<ClientCore>(m_dir->path());
    }

    // Runs after failed tests as well. The order counts: boxes are closed while the core still
    // exists, and the core goes before the folder is deleted from disk.
    void cleanup()
    {
        closeMessageBoxes();
        m_core.reset();
        m_dir.reset();
    }

    // --- options page -------------------------------------------------------------

    void optionsRoundTrip_data()
    {
        QTest::addColumn<ConfigValues>("values");
        QTest::newRow("first start") << ConfigValues{};
        QTest::newRow("every control changed") << everythingChanged();
        // Starts from the changed values and blanks four texts. An emptied field has to come back
        // empty, not filled from the base or from a default.
        ConfigValues empty = everythingChanged();
        empty.tname.clear();
        empty.tpass.clear();
        empty.proxyport.clear();
        empty.globalignore.clear();
        QTest::newRow("empty texts") << empty;
    }

    // Loads values into the page, then collects over a base that differs in keys the page does not
    // hold. The result must combine both sources: page fields from values, the other keys from the
    // base.
    void optionsRoundTrip()
    {
        QFETCH(ConfigValues, values);
        OptionsFrame page(*m_core);
        QSignalSpy changed(&page, &OptionsFrame::optionChanged);
        page.setValues(values);
        QCOMPARE(changed.count(), 0); // filling the page is not a user edit

        const ConfigValues base = baseWithForeignKeys();
        // Begins as a copy of values, then takes over the keys that belong to the base. A field
        // newly added to ConfigValues is therefore expected to be held by the page, until it is
        // listed here as one that passes through.
        ConfigValues expected = values;
        expected.lasttab = base.lasttab;
        expected.directoryhost = base.directoryhost;
        expected.directoryport = base.directoryport;
        expected.bannerhost = base.bannerhost;
        expected.searchhistory = base.searchhistory;
        expected.columnwidths = base.columnwidths;
        expected.maxresult = base.maxresult;
        expected.compare1 = base.compare1;
        expected.compare2 = base.compare2;
        expected.compare3 = base.compare3;
        expected.speed = base.speed;
        expected.br = base.br;
        expected.fre = base.fre;
        expected.left = base.left;
        expected.top = base.top;
        expected.width = base.width;
        expected.height = base.height;
        QCOMPARE(page.collect(base), expected);

        // What the user sees matches: the controls, not just a cached copy.
        QCOMPARE(child<QLineEdit>(&page, "tname")->text(), QString::fromLatin1(values.tname));
        QCOMPARE(child<QComboBox>(&page, "verstring")->currentText(),
                 QString::fromLatin1(values.verstring));
        QCOMPARE(child<QCheckBox>(&page, "autowrap")->isChecked(), values.autowrap);
        QCOMPARE(page.globalIgnore(), values.globalignore);
    }

    // The second loop checks fields that must stay readable, so masking every line edit on the
    // page would fail too.
    void passwordsAreMasked()
    {
        OptionsFrame page(*m_core);
        for (const char* name : {"tpass", "dlpass", "socks5passwd"})
            QCOMPARE(child<QLineEdit>(&page, name)->echoMode(), QLineEdit::Password);
        for (const char* name : {"tname", "dlname", "proxyserver"})
            QCOMPARE(child<QLineEdit>(&page, name)->echoMode(), QLineEdit::Normal);
    }

    void versionChoices()
    {
        OptionsFrame page(*m_core);
        auto* verstring = child<QComboBox>(&page, "verstring");
        QVERIFY(verstring->isEditable());
        QCOMPARE(verstring->count(), 11);
        QCOMPARE(verstring->itemText(0), u"TRW v0.2 b0023"_s);
        QCOMPARE(verstring->itemText(1), u"v2.0 BETA 4"_s);
        QCOMPARE(verstring->itemText(10), u"Napster RuleZ"_s);
        // The choice is stored as the entry's text, not its position: index 8 in the list of 11 is
        // collected as "FileNavigator".
        verstring->setCurrentIndex(8);
        QCOMPARE(page.collect({}).verstring, "FileNavigator"_ba);
    }

    // The table holds the rule that SOCKS5 depends on the firewall box and the proxy frame depends
    // on both. In the first row the loaded values ask for SOCKS5 without a firewall, and the page
    // must show the box unticked and disabled.
    void firewallRuleAtLoad_data()
    {
        QTest::addColumn<bool>("useproxy");
        QTest::addColumn<bool>("socksproxy");
        QTest::addColumn<bool>("socksChecked");
        QTest::addColumn<bool>("socksEnabled");
        QTest::addColumn<bool>("frameEnabled");
        QTest::newRow("no firewall, socks in file") << false << true << false << false << false;
        QTest::newRow("no firewall") << false << false << false << false << false;
        QTest::newRow("firewall, no socks") << true << false << false << true << false;
        QTest::newRow("firewall and socks") << true << true << true << true << true;
    }

    void firewallRuleAtLoad()
    {
        QFETCH(bool, useproxy);
        QFETCH(bool, socksproxy);
        QFETCH(bool, socksChecked);
        QFETCH(bool, socksEnabled);
        QFETCH(bool, frameEnabled);
        OptionsFrame page(*m_core);
        // Load the opposite first, so nothing passes because it was already in place.
        ConfigValues before;
        before.useproxy = !useproxy;
        before.socksproxy = !socksproxy;
        page.setValues(before);

        ConfigValues v;
        v.useproxy = useproxy;
        v.socksproxy = socksproxy;
        page.setValues(v);
        auto* socks = child<QCheckBox>(&page, "socks5proxy");
        QCOMPARE(socks->isChecked(), socksChecked);
        QCOMPARE(socks->isEnabled(), socksEnabled);
        QCOMPARE(child<QGroupBox>(&page, "proframe")->isEnabled(), frameEnabled);
        // What is collected follows the box on screen, not the value that was loaded. In the first
        // row socksproxy goes in as true and comes out as false.
        QCOMPARE(page.collect({}).socksproxy, socksChecked);
    }

    void firewallRuleByClicks()
    {
        OptionsFrame page(*m_core);
        page.setValues(ConfigValues{});
        page.show();
        auto* useproxy = child<QCheckBox>(&page, "useproxy");
        auto* socks = child<QCheckBox>(&page, "socks5proxy");
        auto* frame = child<QGroupBox>(&page, "proframe");
        auto* user = child<QLineEdit>(&page, "socks5user");
        auto* passwd = child<QLineEdit>(&page, "socks5passwd");
        QSignalSpy changed(&page, &OptionsFrame::optionChanged);

        QVERIFY(!socks->isEnabled());
        QVERIFY(!frame->isEnabled());
        // click() has no effect on a disabled button, so the firewall box has to be ticked before
        // the SOCKS5 box can be operated.
        useproxy->click();
        QVERIFY(socks->isEnabled());
        QVERIFY(!socks->isChecked());
        QVERIFY(!frame->isEnabled());
        socks->click();
        QVERIFY(frame->isEnabled());
        QVERIFY(child<QLineEdit>(&page, "proxyserver")->isEnabled());
        // No proxy authentication: these stay off even inside an enabled frame.
        QVERIFY(!user->isEnabled());
        QVERIFY(!passwd->isEnabled());
        socks->click();
        QVERIFY(!frame->isEnabled());
        // Ticks SOCKS5 again, so that the firewall click below starts with both boxes on and has
        // something to take down.
        socks->click();
        useproxy->click(); // clearing the firewall box takes SOCKS5 down with it
        QVERIFY(!socks->isChecked());
        QVERIFY(!socks->isEnabled());
        QVERIFY(!frame->isEnabled());
        const ConfigValues v = page.collect({});
        QVERIFY(!v.useproxy);
        QVERIFY(!v.socksproxy);
        // Just a lower bound, since one click can change more than one control and so may raise
        // the signal more than once.
        QVERIFY(changed.count() > 0);
    }

    // Two radio buttons decide which account's fields are visible, while the sameuser box decides
    // whether the download account's fields can be edited. The test moves both independently,
    // because a field can be visible yet disabled, or hidden yet enabled.
    void accountPanel()
    {
        OptionsFrame page(*m_core);
        ConfigValues v;
        v.sameuser = true;
        page.setValues(v);
        // isVisible() is true only if the parents are shown as well, so without this call the
        // positive visibility checks below would fail.
        page.show();
        auto* trwuser = child<QRadioButton>(&page, "trwuser");
        auto* downuser = child<QRadioButton>(&page, "downuser");
        auto* tname = child<QLineEdit>(&page, "tname");
        auto* tpass = child<QLineEdit>(&page, "tpass");
        auto* dlname = child<QLineEdit>(&page, "dlname");
        auto* dlpass = child<QLineEdit>(&page, "dlpass");
        auto* sameuser = child<QCheckBox>(&page, "sameuser");

        QVERIFY(trwuser->isChecked());
        QVERIFY(tname->isVisible() && tpass->isVisible());
        QVERIFY(!dlname->isVisible() && !dlpass->isVisible() && !sameuser->isVisible());

        downuser->click();
        QVERIFY(!tname->isVisible() && !tpass->isVisible());
        QVERIFY(dlname->isVisible() && dlpass->isVisible() && sameuser->isVisible());
        QVERIFY(!dlname->isEnabled() && !dlpass->isEnabled());
        sameuser->click();
        QVERIFY(dlname->isEnabled() && dlpass->isEnabled());
        // keyClicks types into whatever text is already there, so the exact match on the next line
        // also relies on the first-start dlname being empty.
        QTest::keyClicks(dlname, u"other"_s);
        QCOMPARE(page.collect({}).dlname, "other"_ba);
        QVERIFY(!page.collect({}).sameuser);

        trwuser->click();
        QVERIFY(tname->isVisible() && !dlname->isVisible() && !sameuser->isVisible());
        // The enabled rule follows the box, also while the fields are hidden.
        page.setValues(v);
        QVERIFY(!dlname->isEnabled());
    }

    void applyButtons()
    {
        OptionsFrame page(*m_core);
        QSignalSpy apply(&page, &OptionsFrame::applyClicked);
        QSignalSpy save(&page, &OptionsFrame::saveAndApplyClicked);
        auto* command3 = child<QPushButton>(&page, "Command3");
        auto* command4 = child<QPushButton>(&page, "Command4");
        // In a button's text "&&" stands for one literal ampersand, while a single "&" marks a
        // shortcut key. text() returns the raw form with both.
        QCOMPARE(command3->text(), u"Save && Apply"_s);
        QCOMPARE(command4->text(), u"Apply"_s);
        command4->click();
        QCOMPARE(apply.count(), 1);
        QCOMPARE(save.count(), 0);
        command3->click();
        QCOMPARE(apply.count(), 1);
        QCOMPARE(save.count(), 1);
    }

    void userEditsRaiseOptionChanged_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::newRow("check box") << "nomotd"_ba;
        QTest::newRow("name") << "tname"_ba;
        QTest::newRow("proxy port") << "proxyport"_ba;
    }

    void userEditsRaiseOptionChanged()
    {
        QFETCH(QByteArray, control);
        OptionsFrame page(*m_core);
        page.setValues(everythingChanged());
        page.show();
        QSignalSpy changed(&page, &OptionsFrame::optionChanged);
        // Asking for plain QWidget accepts a control of any type. The cast then picks the action:
        // a check box is clicked, a line edit gets a typed digit, which suits both a name and a
        // port number.
        QWidget* w = child<QWidget>(&page, control.constData());
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->click();
        else
            QTest::keyClicks(w, u"9"_s);
        QVERIFY(changed.count() >= 1);
    }

    void downloadFolderDialog()
    {
        OptionsFrame page(*m_core);
        ConfigValues v;
        v.savepath = QFile::encodeName(m_dir->path());
        page.setValues(v);
        page.show();
        QVERIFY(child<QLineEdit>(&page, "dldir")->isReadOnly());
        child<QPushButton>(&page, "Command6")->click();
        // The dialog is a child of the page and is found by type. The same pointer is used after
        // the second click on Command6, so the page must show this dialog again and not create
        // another.
        auto* dialog = page.findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The dialog must not block the whole application. click() has already returned while it
        // is open, which would not happen if it ran its own event loop.
        QVERIFY(!dialog->isModal() || dialog->windowModality() == Qt::WindowModal);
        QCOMPARE(dialog->windowTitle(),
                 u"Please select the Folder to save the mp3s, downloaded from Trawler"_s);

        dialog->reject(); // cancelling leaves the folder as it was
        QCOMPARE(page.collect({}).savepath, v.savepath);

        // The folder has to exist before it can be accepted as a choice in the dialog.
        QVERIFY(QDir(m_dir->path()).mkpath(u"chosen"_s));
        child<QPushButton>(&page, "Command6")->click();
        QVERIFY(dialog->isVisible());
        dialog->setDirectory(m_dir->path());
        dialog->selectFile(m_dir->filePath(u"chosen"_s));
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class still reaches the QFileDialog override, because the function is virtual.
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
        QCOMPARE(page.collect({}).savepath,
                 QFile::encodeName(QDir::toNativeSeparators(m_dir->filePath(u"chosen"_s))));
    }

    void serverListButtons()
    {
        ServerList& servers = m_core->servers();
        servers.setRows({{"1.1.1.1:8888"_ba, "NetA"_ba},
                         {"2.2.2.2:8888"_ba, ""_ba},
                         {"3.3.3.3:7777"_ba, "NetC"_ba}});
        OptionsFrame page(*m_core);
        page.show();
        auto* view = child<QTreeView>(&page, "server");
        // The view works directly on the core's list, not on a copy, so removing a row in the page
        // changes what the rest of the client sees.
        QCOMPARE(view->model(), &servers);
        QCOMPARE(servers.headerData(0, Qt::Horizontal).toString(), u"Server IP"_s);

        auto* remove = child<QPushButton>(&page, "Command5");
        remove->click(); // nothing selected: nothing removed
        QCOMPARE(servers.rows().size(), 3);

        view->selectionModel()->select(servers.index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(servers.index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        remove->click();
        QCOMPARE(servers.rows().size(), 1);
        QCOMPARE(servers.rows().first().address, "2.2.2.2:8888"_ba);

        child<QPushButton>(&page, "Command2")->click();
        QFile file(ServerList::fileIn(m_dir->path()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "2.2.2.2:8888|\r\n"_ba);
    }

    void serverListSaveFailureIsLogged()
    {
        // A folder where the file should be makes the write fail.
        QVERIFY(QDir(m_dir->path()).mkpath(u"servers.ini"_s));
        m_core->servers().setRows({{"1.1.1.1:8888"_ba, "NetA"_ba}});
        OptionsFrame page(*m_core);
        QSignalSpy lines(&m_core->log(), &MessageLog::lineAdded);
        child<QPushButton>(&page, "Command2")->click();
        QCOMPARE(lines.count(), 1);
        // lines.first() is the argument list of the single emission, and its first entry carries
        // the log line inside a QVariant.
        const auto line = lines.first().first().value<MessageLog::Line>();
        QCOMPARE(line.kind, int(MessageLog::Error));
        QVERIFY(line.text.contains("servers.ini"));
    }

    // The caption has two sources: setValues() takes the host from the loaded values, and
    // refreshServerFrameCaption() takes it from the directory object. After setDirectory() the
    // test calls the refresh itself before it looks at the title.
    void serverFrameCaption()
    {
        OptionsFrame page(*m_core);
        auto* frame = child<QGroupBox>(&page, "Frame1");
        ConfigValues v;
        v.directoryhost = "198.51.100.4"_ba;
        page.setValues(v);
        QCOMPARE(frame->title(), u"198.51.100.4 - Serverlist"_s);
        m_core->directory().setDirectory("203.0.113.9"_ba);
        page.refreshServerFrameCaption();
        QCOMPARE(frame->title(), u"203.0.113.9 - Serverlist"_s);
    }

    // --- advanced options ---------------------------------------------------------

    void advancePresetsFollowMethod_data()
    {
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
        // The panel is built before the method changes, so it has to follow setMethod() by itself
        // and cannot pass by reading the method at construction.
        AdvancePanel panel(driver);
        // Start from user picks in every list, so a reset is visible.
        child<QComboBox>(&panel, "compare2")->setCurrentIndex(1);
        child<QComboBox>(&panel, "br")->setCurrentIndex(5);
        child<QComboBox>(&panel, "compare3")->setCurrentIndex(2);
        child<QComboBox>(&panel, "fre")->setCurrentIndex(2);
        child<QComboBox>(&panel, "speed")->setCurrentIndex(8);
        // Confirms that a pick in the list has reached the driver before the method changes, so
        // the later checks start from real user state.
        QCOMPARE(driver.form().br, 5);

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
        // Position 8, picked above, is "Cable". It must survive the method change, unlike the four
        // preset lists.
        QCOMPARE(child<QComboBox>(&panel, "speed")->currentText(), u"Cable"_s);
    }

    void advanceReportsAndMirrors()
    {
        SearchDriver& driver = m_core->driver();
        AdvancePanel panel(driver);
        QCOMPARE(child<QComboBox>(&panel, "maxresult")->currentText(), u"100"_s);
        QCOMPARE(child<QComboBox>(&panel, "br")->toolTip(), u"in KB/s"_s);
        QCOMPARE(child<QComboBox>(&panel, "fre")->toolTip(), u"in Hz"_s);

        child<QComboBox>(&panel, "maxresult")->setCurrentIndex(13);
        child<QComboBox>(&panel, "compare1")->setCurrentIndex(1);
        // The driver holds list positions, not the values shown. buildClauses() translates them:
        // position 13 of maxresult becomes "MAX_RESULTS 1000".
        QCOMPARE(driver.form().maxresult, 13);
        QCOMPARE(driver.form().compare1, 1);
        QCOMPARE(SearchDriver::buildClauses(driver.form()).maxResults, "MAX_RESULTS 1000"_ba);

        // [Options] positions set on the driver (start-up) show in the lists.
        driver.setOptions(2, 3, 9, 1, 4, 2, 6);
        QCOMPARE(child<QComboBox>(&panel, "maxresult")->currentText(), u"30"_s);
        QCOMPARE(child<QComboBox>(&panel, "compare1")->currentText(), u"EQUAL TO"_s);
        QCOMPARE(child<QComboBox>(&panel, "speed")->currentText(), u"DSL"_s);
        QCOMPARE(child<QComboBox>(&panel, "br")->currentText(), u"160 KB/s"_s);
        QCOMPARE(child<QComboBox>(&panel, "fre")->currentText(), u"16000 Hz"_s);

        QSignalSpy closed(&panel, &AdvancePanel::closed);
        panel.show();
        // The button hides the panel and raises closed once. The object itself stays alive, so it
        // can be shown again.
        child<QPushButton>(&panel, "Command8")->click();
        QVERIFY(panel.isHidden());
        QCOMPARE(closed.count(), 1);
    }

    // --- word-list panel ----------------------------------------------------------

    void twlLoadAndDisplay()
    {
        SearchDriver& driver = m_core->driver();
        TwlPanel panel(*m_core);
        auto* go = child<QPushButton>(&panel, "Command10");
        auto* curword = child<QLineEdit>(&panel, "curword");
        auto* nextword = child<QLineEdit>(&panel, "nextword");
        QVERIFY(curword->isReadOnly() && nextword->isReadOnly());
        QVERIFY(!go->isEnabled()); // no servers, no entries

        m_core->servers().setRows({{"127.0.0.1:1"_ba, {}}});
        QVERIFY(!go->isEnabled()); // servers alone are not enough

        // After the header line, each line is one entry. Quotes are stripped and keep a comma
        // inside its entry, so the quoted line yields "beta, gamma" and the file gives three
        // entries, not four.
        const QString path = writeFile(u"three.twl"_s, "TRW wordlist v1\r\nalpha\r\n"
                                                       "\"beta, gamma\"\r\ndelta\r\n"_ba);
        QVERIFY(panel.loadFile(path));
        QCOMPARE(driver.wordList(), (QByteArrayList{"alpha", "beta, gamma", "delta"}));
        QCOMPARE(curword->text(), u"alpha"_s);
        QCOMPARE(nextword->text(), u"beta, gamma"_s);
        QVERIFY(go->isEnabled());

        m_core->servers().clear();
        QVERIFY(!go->isEnabled());

        // Loading again replaces the earlier list. With one entry there is nothing to follow it,
        // so nextword must be cleared and not keep "beta, gamma".
        const QString one = writeFile(u"one.twl"_s, "TRW wordlist v1\r\nsolo\r\n"_ba);
        QVERIFY(panel.loadFile(one));
        QCOMPARE(curword->text(), u"solo"_s);
        QCOMPARE(nextword->text(), QString());
        QCOMPARE(driver.form().searchText, "Wordlist: < solo >"_ba);
    }

    void twlRefusedFiles()
    {
        TwlPanel panel(*m_core);
        panel.show();
        const QString good = writeFile(u"good.twl"_s, "TRW wordlist v1\r\nkeep\r\nme\r\n"_ba);
        QVERIFY(panel.loadFile(good));
        QVERIFY(!shownMessageBox());

        // The header differs from the good file only in its lower-case "trw", so the comparison
        // must be case-sensitive.
        const QString bad = writeFile(u"bad.twl"_s, "trw wordlist v1\r\nnope\r\n"_ba);
        QVERIFY(!panel.loadFile(bad));
        QMessageBox* box = shownMessageBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), u"Error"_s);
        QCOMPARE(box->text(), u"Thats no TWL FILE!"_s);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        // A refused file leaves the earlier list and the displayed word in place. The new content
        // must not reach the driver until the file has been accepted.
        QCOMPARE(m_core->driver().wordList(), (QByteArrayList{"keep", "me"}));
        QCOMPARE(child<QLineEdit>(&panel, "curword")->text(), u"keep"_s);
        closeMessageBoxes();

        // Two files are refused because of their number, even though one of them would load by
        // itself.
        panel.filesChosen({good, bad});
        box = shownMessageBox();
        QVERIFY(box);
        QCOMPARE(box->text(), u"Please select only one File!"_s);
        closeMessageBoxes();

        panel.filesChosen({}); // cancelled: nothing happens
        QVERIFY(!shownMessageBox());
    }

    void twlLoadDialog()
    {
        TwlPanel panel(*m_core);
        panel.show();
        const QString path = writeFile(u"picked.twl"_s, "TRW wordlist v1\r\npicked\r\n"_ba);
        child<QPushButton>(&panel, "wordload")->click();
        auto* dialog = panel.findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), u"Open TRW-WordList"_s);
        // The dialog lets the user mark several files. The limit of one is enforced afterwards, by
        // the message that filesChosen() shows.
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QVERIFY(dialog->nameFilters().contains(u"TRW-WordList File (*.twl)"_s));
        // Both sides are resolved to canonical paths, because the temporary folder may be reached
        // through a symbolic link and the plain strings could then differ.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(m_dir->path()).canonicalPath());
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
        QCOMPARE(m_core->driver().wordList(), QByteArrayList{"picked"});
        QCOMPARE(child<QLineEdit>(&panel, "curword")->text(), u"picked"_s);
    }

    void twlGo()
    {
        SearchDriver& driver = m_core->driver();
        TwlPanel panel(*m_core);
        panel.show();
        QSignalSpy closed(&panel, &TwlPanel::closed);
        QSignalSpy missing(&driver, &SearchDriver::accountMissing);
        // A port nobody listens on: the walk fails on its own, nothing is contacted.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QByteArray row = "127.0.0.1:" + QByteArray::number(probe.serverPort());
        probe.close();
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
        m_core->Apply(v);
        go->click();
        QVERIFY(panel.isHidden());
        QCOMPARE(closed.count(), 1);
        QCOMPARE(driver.wordindex(), 0);
        // The failed walk may already be over when click() returns or may still be running, so
        // either state is accepted here.
        QVERIFY(driver.searching() || driver.status1() == "Search Complete!");
        // Waits for the walk to end while the panel, the spies and the core still exist.
        QTRY_VERIFY_WITH_TIMEOUT(!driver.searching(), 5000);
    }

    void twlClose()
    {
        TwlPanel panel(*m_core);
        panel.show();
        QSignalSpy closed(&panel, &TwlPanel::closed);
        child<QPushButton>(&panel, "Command9")->click();
        QVERIFY(panel.isHidden());
        QCOMPARE(closed.count(), 1);
    }

    // --- progress window of the directory download -------------------------------

    void napigatorFollowsDownload()
    {
        // Three lines follow the HTTP header, and two rows are expected. Address and port are
        // joined with a colon, the fields after the name are ignored, and the line that starts
        // with a host name instead of a numeric address gives no row.
        OneShotDirectory service("HTTP/1.0 200 OK\r\n\r\n1.2.3.4 8888 NetA 10 20\n"
                                 "somehost 8888 NetB\n5.6.7.8 7777 NetC\n"_ba);
        QVERIFY(service.port() != 0);
        ServerDirectory& directory = m_core->directory();
        directory.setDirectory("127.0.0.1"_ba, service.port());
        QWidget owner;
        owner.resize(600, 400);
        owner.show();
        NapigatorForm form(directory, &owner);
        QVERIFY(form.isHidden());
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(form.isWindow());

        QStringList seen;
        // The texts change too fast to be polled, so they are recorded as they appear. Qt calls
        // slots in the order they were connected; connecting after the form is built lets a
        // connection made in its constructor update the text before it is read here.
        connect(&directory, &ServerDirectory::statusChanged, &form,
                [&form, &seen] { seen << form.statusText(); });
        OptionsFrame page(*m_core);
        // The page and the form are not connected to each other by the test. Both work on the
        // core's directory object: the button starts the download there and the form follows its
        // progress.
        child<QPushButton>(&page, "Command1")->click();
        QVERIFY(form.isVisible());
        QCOMPARE(form.caption(), u"127.0.0.1 - serverlist"_s);
        QCOMPARE(form.statusText(), u"Connecting to 127.0.0.1..."_s);
        QCOMPARE(child<QLabel>(&form, "status")->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

        // Waiting here runs the event loop. The local service lives in the same thread, so it can
        // answer only while this loop is running.
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
        QVERIFY(seen.contains(u"Requesting Serverlist"_s));
        QVERIFY(seen.contains(u"Download Complete!"_s));
        QVERIFY(std::any_of(seen.cbegin(), seen.cend(), [](const QString& s) {
            return s.startsWith(u"Downloading Serverlist."_s);
        }));
        QCOMPARE(m_core->servers().rows(), (QList<ServerRow>{{"1.2.3.4:8888"_ba, "NetA"_ba},
                                                             {"5.6.7.8:7777"_ba, "NetC"_ba}}));
    }

    void napigatorShowsError()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        ServerDirectory& directory = m_core->directory();
        // Shortens the time the error stays on screen to 50 ms, so that the form closes well
        // within the timeout below.
        directory.errorDisplaySeconds = 0.05;
        directory.setDirectory("127.0.0.1"_ba, port);
        NapigatorForm form(directory);
        directory.downloadlist();
        QVERIFY(form.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(form.statusText(), u"Error while connecting.."_s, 5000);
        QVERIFY(form.isVisible()); // the error stays readable for a moment
        QTRY_VERIFY_WITH_TIMEOUT(form.isHidden(), 5000);
        QVERIFY(m_core->servers().rows().isEmpty());

        // A second run shows the window again, from the start.
        directory.downloadlist();
        QVERIFY(form.isVisible());
        QCOMPARE(form.statusText(), u"Connecting to 127.0.0.1..."_s);
        // Cancelling hides the form at once, without a pass through the event loop and without the
        // delay used for errors.
        directory.cancel();
        QVERIFY(form.isHidden());
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstGuiPages)
#include "tst_gui_pages.moc"
