// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/clientcore.h"
#include "client/messages/messagelog.h"
#include "client/servers/serverdirectory.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configvalues.h"
#include "client/ui/options/optionspage.h"
#include "directoryserver.h"
#include "filedialogtyping.h"
#include "widgetlookup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// Drives the options page over a real ClientCore, without the main window, in both directions:
// values set in the settings must appear in the controls, and edits in the controls must land in
// config(). Each run gets its own folder and core from init() and builds its Page on the stack, so
// the page is gone before cleanup() destroys the core it works on. A child of a page that is not
// shown reports isVisible() as false, so tests that ask for it call show() first. The declaration
// lets ConfigValues travel in a QVariant, as the column in optionsRoundTrip_data() needs.
Q_DECLARE_METATYPE(ConfigValues)

namespace {

// Every value the options page holds, each different from its first-start default.
ConfigValues everythingChanged()
{
    ConfigValues v;
    v.closedlwind = true;
    v.savepath = "/srv/mp3 files"_ba;
    v.tname = "searcher"_ba;
    // The hex escape ends at "t" because that is no hex digit. A letter from "a" to "f" in that
    // place would be read as part of the escape.
    v.tpass = "s3cr\xe9t"_ba; // Latin-1 byte must come back as the same byte
    v.dlname = "fetcher"_ba;
    v.dlpass = "dl pass"_ba;
    v.sameuser = false;
    v.filesizeinbyte = true;
    v.useproxy = true;
    // Needs useproxy to be true as well: with the firewall box off, the settings clear socksproxy
    // on load, and the values read back would no longer equal the ones given.
    v.socksproxy = true;
    v.ontop = true;
    v.ontop2 = true;
    v.mindltotray = true;
    v.queryreconnect = true;
    v.proxyserver = "10.0.0.7"_ba;
    v.proxyport = "9050"_ba;
    v.socks5user = "proxy user"_ba;
    v.socks5passwd = "pr0xy pw"_ba;
    v.verstring = "my own client 1.0"_ba;
    v.globalignore = "live demo"_ba;
    v.nomotd = true;
    v.autowrap = false;
    return v;
}

// Keys the page does not hold, set before the page's own values.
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

} // namespace

// The Options tab: what each control holds, the rules between them and the buttons.
// The page as the main window builds it: a directory edit points the download there.
struct Page : OptionsPage
{
    // The page works on the core's own settings, server list, directory and log, so what a test
    // changes through m_core shows in the page and the other way round. The core must therefore
    // outlive the page.
    explicit Page(ClientCore& core)
        : OptionsPage(core.settings(), core.servers(), core.directory(), core.log(), core.appdir())
    {
        // With the core as context object, Qt drops the connection when either side is destroyed,
        // so the captured reference is not used after the core is gone.
        connect(this, &OptionsPage::directoryEdited, &core, [&core] { core.applyDirectory(); });
    }
};

// QtTest runs each private slot as a test. A slot ending in _data() fills the table for the slot
// of the same name, which then runs once per row, with init() before and cleanup() after every
// row.
class TstGuiOptions : public QObject
{
    Q_OBJECT

private:
    // Declared before m_core so that, with members destroyed in reverse order, the core would go
    // before its folder even without cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClientCore> m_core;

private Q_SLOTS:
    // A failed check here makes QtTest skip the test function, so no test gets to use m_core while
    // it is still null.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_core = std::make_unique<ClientCore>(m_dir->path());
    }

    void cleanup()
    {
        // The core goes first, while the folder it was given still exists. Resetting the
        // QTemporaryDir deletes that folder and all a test wrote into it.
        m_core.reset();
        m_dir.reset();
    }

    void optionsRoundTrip_data()
    {
        QTest::addColumn<ConfigValues>("values");
        QTest::newRow("first start") << ConfigValues{};
        QTest::newRow("every control changed") << everythingChanged();
        // Starts from the changed values so that only the four texts differ. An empty text is a
        // value of its own: proxyport must come back empty and not be replaced by a default.
        ConfigValues empty = everythingChanged();
        empty.tname.clear();
        empty.tpass.clear();
        empty.proxyport.clear();
        empty.globalignore.clear();
        QTest::newRow("empty texts") << empty;
    }

    void optionsRoundTrip()
    {
        QFETCH(ConfigValues, values);
        Page page(*m_core);
        // Created before the values are loaded, so that a signal raised while the page fills its
        // controls would be counted.
        QSignalSpy changed(&page, &OptionsPage::optionChanged);
        // The second load must replace this one completely. If, say, the column width of 1234
        // survived it, the comparison of config() with the given values would fail.
        m_core->settings().setValues(baseWithForeignKeys());
        m_core->settings().setValues(values);
        QCOMPARE(changed.count(), 0); // filling the page is not a user edit
        // Showing the values wrote nothing back: the settings hold what was given.
        QVERIFY(m_core->config() == values);

        // What the user sees matches: the controls, not just a cached copy; a page built
        // later shows the same.
        Page later(*m_core);
        // The two pages get their values in different ways: the first is told of a change while it
        // exists, the second reads the settings as it is built. Both must show the same.
        for (Page* shown : {&page, &later}) {
            // Latin-1 maps each byte to exactly one character, so the byte 0xE9 in the password
            // shows as a single letter and can be turned back into the same byte.
            QCOMPARE(child<QLineEdit>(shown, "tname")->text(), QString::fromLatin1(values.tname));
            QCOMPARE(child<QLineEdit>(shown, "tpass")->text(), QString::fromLatin1(values.tpass));
            QCOMPARE(child<QLineEdit>(shown, "proxyport")->text(),
                     QString::fromLatin1(values.proxyport));
            QCOMPARE(child<QComboBox>(shown, "verstring")->currentText(),
                     QString::fromLatin1(values.verstring));
            QCOMPARE(child<QCheckBox>(shown, "autowrap")->isChecked(), values.autowrap);
            QCOMPARE(child<QCheckBox>(shown, "socks5proxy")->isChecked(), values.socksproxy);
            QCOMPARE(child<QLineEdit>(shown, "glignoreword")->text(),
                     QString::fromLatin1(values.globalignore));
        }
    }

    void passwordsAreMasked()
    {
        Page page(*m_core);
        page.show();
        for (const char* name : {"tpass", "dlpass", "socks5passwd"}) {
            auto* field = child<QLineEdit>(&page, name);
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            // One "*" per character, not the style's own dot.
            field->setText(u"p\xe4ss"_s);
            // The text has four characters, so four stars are expected. The accented letter counts
            // once, not as the two bytes it would take in UTF-8.
            QCOMPARE(field->displayText(), u"****"_s);
        }
        // The counterpart: ordinary fields beside the passwords must stay readable.
        for (const char* name : {"tname", "dlname", "proxyserver"})
            QCOMPARE(child<QLineEdit>(&page, name)->echoMode(), QLineEdit::Normal);
    }

    // The page's own texts, exactly as users of the old client know them (typos too).
    void optionCaptions_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<QString>("caption");
        const std::pair<const char*, const char*> rows[] = {
            {"trwuser", "TRW Username"},
            {"downuser", "TRW Download Username"},
            {"Label1", "Use this Username:"},
            {"Label2", "Usernames Password:"},
            {"sameuser", "Use the same Username and PW for TRW and Download."},
            {"Label3", "Use this as Client Version:"},
            {"Label8", "Download Dir:"},
            {"Command6", ".."},
            {"ontop", "Set TRW always on Top."},
            {"nomotd", "Dont show the Motd in the Messages Window"},
            {"filesizeinbyte", "Show Filesize in byte"},
            {"ontop2", "Set TRW Download App always on Top."},
            {"mindltotray", "Minimize Download App to Tray"},
            {"queryreconnect", "If QueryLimit reached Autorerequest after 60 Seconds"},
            {"autowrap", "AutoExpand Wrapster Files"},
            {"closedlwind", "Close Download Window when Download complete"},
            {"useproxy", "I'm behind a Firewall"},
            {"socks5proxy", "Enable Socks 5 Support"},
            {"proframe", "Proxy Settings: (Socks 5)"},
            {"Label4", "Serveradress:"},
            {"Label5", "Serverport:"},
            {"lbl_socks5user", "Username:"},
            {"lbl_socks5passwd", "Password;"},
            {"Frame2", "TRW - User Configuration"},
            {"Frame3", "Trawler Configuration"},
        };
        // The control's name is also the row's name, so a failure says at once which control has
        // the wrong caption.
        for (const auto& [control, caption] : rows)
            QTest::newRow(control) << QByteArray(control) << QString::fromLatin1(caption);
    }
    void optionCaptions()
    {
        QFETCH(QByteArray, control);
        QFETCH(QString, caption);
        Page page(*m_core);
        // Looked up as a plain QObject because the table mixes labels, buttons, check boxes and
        // frames.
        QObject* w = page.findChild<QObject*>(QLatin1String(control));
        QVERIFY2(w, control.constData());
        // A group box keeps its caption in "title", the other controls in "text". Reading it as a
        // property spares a cast per type; a control without that property would give an empty
        // string and fail the comparison.
        const char* property = qobject_cast<QGroupBox*>(w) ? "title" : "text";
        QCOMPARE(w->property(property).toString(), caption);
    }

    void optionPagesAndButtons()
    {
        Page page(*m_core);
        QCOMPARE(page.objectName(), u"options"_s);
        QTabWidget* opttab = page.optTab();
        QCOMPARE(opttab->objectName(), u"opttab"_s);
        QCOMPARE(opttab->count(), 2);
        QCOMPARE(opttab->tabText(0), u"General Config"_s);
        QCOMPARE(opttab->tabText(1), u"TRW Config"_s);
        // Each page holds its own frames.
        QVERIFY(opttab->widget(0)->findChild<QGroupBox*>(u"Frame2"_s));
        QVERIFY(opttab->widget(0)->findChild<QGroupBox*>(u"Frame1"_s));
        QVERIFY(opttab->widget(1)->findChild<QGroupBox*>(u"Frame3"_s));
        // The nesting matters beyond looks: Qt disables the children of a disabled widget, which
        // is how the proxy fields follow the state of their frame.
        QVERIFY(child<QGroupBox>(&page, "proframe")
                    ->isAncestorOf(child<QLineEdit>(&page, "proxyport")));
    }

    void versionChoices()
    {
        Page page(*m_core);
        auto* verstring = child<QComboBox>(&page, "verstring");
        QVERIFY(verstring->isEditable());
        QCOMPARE(verstring->count(), 11);
        QCOMPARE(verstring->itemText(0), u"TRW v0.2 b0023"_s);
        QCOMPARE(verstring->itemText(1), u"v2.0 BETA 4"_s);
        QCOMPARE(verstring->itemText(10), u"Napster RuleZ"_s);
        // Index 8 is the ninth of the eleven entries, which run from 0 to 10. Changing the index
        // from code is enough for the page to store the entry's text; it takes no click.
        verstring->setCurrentIndex(8);
        QCOMPARE(m_core->config().verstring, "FileNavigator"_ba);
    }

    void firewallRuleAtLoad_data()
    {
        QTest::addColumn<bool>("useproxy");
        QTest::addColumn<bool>("socksproxy");
        QTest::addColumn<bool>("socksChecked");
        QTest::addColumn<bool>("socksEnabled");
        QTest::addColumn<bool>("frameEnabled");
        // The last three columns follow from the first two: the SOCKS box is enabled when useproxy
        // is set, and it is checked, with the frame enabled, only when both are set. Here useproxy
        // is false and socksproxy true, so all three are false.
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
        Page page(*m_core);
        // Load the opposite first, so nothing passes because it was already in place.
        ConfigValues before;
        before.useproxy = !useproxy;
        before.socksproxy = !socksproxy;
        // For the row "no firewall" this turns both switches on, so the box is checked and the
        // frame enabled before the second load has to undo both.
        m_core->settings().setValues(before);

        ConfigValues v;
        v.useproxy = useproxy;
        v.socksproxy = socksproxy;
        m_core->settings().setValues(v);
        auto* socks = child<QCheckBox>(&page, "socks5proxy");
        QCOMPARE(socks->isChecked(), socksChecked);
        QCOMPARE(socks->isEnabled(), socksEnabled);
        QCOMPARE(child<QGroupBox>(&page, "proframe")->isEnabled(), frameEnabled);
        // Compared with the expected state of the box, not with the value loaded: a socksproxy
        // without useproxy is cleared in the settings themselves, not merely shown as off.
        QCOMPARE(m_core->config().socksproxy, socksChecked);
    }

    void firewallRuleByClicks()
    {
        Page page(*m_core);
        m_core->settings().setValues(ConfigValues{});
        page.show();
        auto* useproxy = child<QCheckBox>(&page, "useproxy");
        auto* socks = child<QCheckBox>(&page, "socks5proxy");
        auto* frame = child<QGroupBox>(&page, "proframe");
        auto* user = child<QLineEdit>(&page, "socks5user");
        auto* passwd = child<QLineEdit>(&page, "socks5passwd");
        QSignalSpy changed(&page, &OptionsPage::optionChanged);

        QVERIFY(!socks->isEnabled());
        QVERIFY(!frame->isEnabled());
        useproxy->click();
        QVERIFY(socks->isEnabled());
        QVERIFY(!socks->isChecked());
        QVERIFY(!frame->isEnabled());
        // Works only after the click on useproxy, since click() does nothing on a disabled button.
        socks->click();
        QVERIFY(frame->isEnabled());
        QVERIFY(child<QLineEdit>(&page, "proxyserver")->isEnabled());
        // The proxy's login goes with the frame.
        QVERIFY(user->isEnabled());
        QVERIFY(passwd->isEnabled());
        // Turning SOCKS off disables the frame and the login in it, while the box itself stays
        // enabled because the firewall box is still ticked.
        socks->click();
        QVERIFY(!frame->isEnabled());
        QVERIFY(!user->isEnabled());
        // Ticked again so that the next click starts with everything on and has something to take
        // down.
        socks->click();
        useproxy->click(); // clearing the firewall box takes SOCKS5 down with it
        QVERIFY(!socks->isChecked());
        QVERIFY(!socks->isEnabled());
        QVERIFY(!frame->isEnabled());
        const ConfigValues v = m_core->config();
        QVERIFY(!v.useproxy);
        QVERIFY(!v.socksproxy);
        QVERIFY(changed.count() > 0);
    }

    // Every user edit lands in the client's settings at once, where the search and the
    // windowless search read it, without "Apply".
    void editsReachTheSettings()
    {
        Page page(*m_core);
        m_core->settings().setValues(ConfigValues{});
        page.show();
        // The keys are added to what the field already holds, so the result "ann" also depends on
        // tname being empty in the default values.
        QTest::keyClicks(child<QLineEdit>(&page, "tname"), QStringLiteral("ann"));
        child<QCheckBox>(&page, "nomotd")->click();
        child<QCheckBox>(&page, "useproxy")->click();
        // Must come after useproxy, which enables this box; the other way round the click would be
        // lost and socksproxy would stay false.
        child<QCheckBox>(&page, "socks5proxy")->click();
        QCOMPARE(m_core->config().tname, "ann"_ba);
        QVERIFY(m_core->config().nomotd);
        QVERIFY(m_core->config().socksproxy);
        // The settings' firewall rule decides the switch the page shows.
        child<QCheckBox>(&page, "useproxy")->click();
        QVERIFY(!m_core->config().useproxy);
        QVERIFY(!m_core->config().socksproxy);
        QVERIFY(!child<QCheckBox>(&page, "socks5proxy")->isChecked());
    }

    void accountPanel()
    {
        Page page(*m_core);
        ConfigValues v;
        v.sameuser = true;
        m_core->settings().setValues(v);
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
        // Visible yet disabled: the radio button decides which account's fields are shown, the
        // sameuser box whether the download account's own can be edited.
        QVERIFY(!dlname->isEnabled() && !dlpass->isEnabled());
        // The box was loaded ticked, so this click clears it and the download account gets a login
        // of its own.
        sameuser->click();
        QVERIFY(dlname->isEnabled() && dlpass->isEnabled());
        QTest::keyClicks(dlname, u"other"_s);
        QCOMPARE(m_core->config().dlname, "other"_ba);
        QVERIFY(!m_core->config().sameuser);

        trwuser->click();
        QVERIFY(tname->isVisible() && !dlname->isVisible() && !sameuser->isVisible());
        // The enabled rule follows the box, also while the fields are hidden.
        m_core->settings().setValues(v);
        // The struct v still has sameuser set, while the click above had cleared it in the
        // settings. Loading it again must disable the field although the search account's panel is
        // the one shown.
        QVERIFY(!dlname->isEnabled());
    }

    void applyButtons()
    {
        Page page(*m_core);
        QSignalSpy apply(&page, &OptionsPage::applyClicked);
        QSignalSpy save(&page, &OptionsPage::saveAndApplyClicked);
        auto* command3 = child<QPushButton>(&page, "Command3");
        auto* command4 = child<QPushButton>(&page, "Command4");
        // text() returns the raw string: the doubled ampersand is drawn as one, where a single one
        // would mark a shortcut key.
        QCOMPARE(command3->text(), u"Save && Apply"_s);
        QCOMPARE(command4->text(), u"Apply"_s);
        command4->click();
        QCOMPARE(apply.count(), 1);
        QCOMPARE(save.count(), 0);
        command3->click();
        QCOMPARE(apply.count(), 1);
        QCOMPARE(save.count(), 1);
    }

    // A nick the login line cannot carry is named with the rule under the fields as it
    // is typed, and neither button goes through while it is there; the download
    // account's own nick counts only while it is the one used.
    void nickRuleRefusesApplyAndSave()
    {
        Page page(*m_core);
        ConfigValues v;
        v.tname = "searcher"_ba;
        v.sameuser = true;
        v.dlname = "down load"_ba; // not used while the box is ticked
        m_core->settings().setValues(v);
        page.show();
        QSignalSpy apply(&page, &OptionsPage::applyClicked);
        QSignalSpy save(&page, &OptionsPage::saveAndApplyClicked);
        auto* rule = child<QLabel>(&page, "lbl_nickrule");
        auto* tname = child<QLineEdit>(&page, "tname");
        auto* command3 = child<QPushButton>(&page, "Command3");
        auto* command4 = child<QPushButton>(&page, "Command4");
        QVERIFY(!rule->isVisible());

        // The keys go after the loaded "searcher", which makes the nick "searcher two" that the
        // message quotes.
        QTest::keyClicks(tname, u" two"_s);
        QVERIFY(rule->isVisible());
        QCOMPARE(rule->text(), u"The search account's Username \"searcher two\" holds a blank: a "
                               "nick is one word, without blanks or control characters."_s);
        command4->click();
        command3->click();
        // Both buttons were clicked, and the sum covers both signals: neither may have been
        // raised.
        QCOMPARE(apply.count() + save.count(), 0);

        tname->clear();
        QTest::keyClicks(tname, u"searcher"_s);
        QVERIFY(!rule->isVisible());
        command4->click();
        QCOMPARE(apply.count(), 1);

        // Its own download account: the stored nick with a blank is refused now.
        child<QRadioButton>(&page, "downuser")->click();
        // Clears the ticked box, so the loaded "down load" becomes a nick in use and is refused
        // without a key being typed.
        child<QCheckBox>(&page, "sameuser")->click();
        QVERIFY(rule->isVisible());
        QVERIFY(rule->text().startsWith(u"The download account's Username \"down load\""_s));
        command3->click();
        QCOMPARE(save.count(), 0);

        // A stored nick with a control character is named as the page opens.
        v.tname = "a\tb"_ba;
        m_core->settings().setValues(v);
        QVERIFY(rule->isVisible());
        // The tab, character 9, is shown in the message as a backslash followed by x09, so that it
        // can be seen. The reloaded values have sameuser set again, so "down load" no longer
        // counts and the message is about tname.
        QVERIFY(rule->text().contains(u"\"a\\x09b\" holds a control character"_s));
        command4->click();
        // Still the one signal from the valid nick earlier; the click just made added none.
        QCOMPARE(apply.count(), 1);
    }

    void userEditsRaiseOptionChanged_data()
    {
        QTest::addColumn<QByteArray>("control");
        QTest::newRow("check box") << "nomotd"_ba;
        QTest::newRow("name") << "tname"_ba;
        QTest::newRow("proxy port") << "proxyport"_ba;
        QTest::newRow("proxy user name") << "socks5user"_ba;
        QTest::newRow("proxy password") << "socks5passwd"_ba;
    }

    void userEditsRaiseOptionChanged()
    {
        QFETCH(QByteArray, control);
        Page page(*m_core);
        // These values have both useproxy and socksproxy set. Without them the proxy frame would
        // be disabled, and the rows for the port, user name and password could not be typed into.
        m_core->settings().setValues(everythingChanged());
        page.show();
        // Created after the load, so that what it counts comes from the edit below.
        QSignalSpy changed(&page, &OptionsPage::optionChanged);
        QWidget* w = child<QWidget>(&page, control.constData());
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->click();
        else
            QTest::keyClicks(w, u"9"_s);
        // At least one, not exactly one: the rule is that an edit is reported, not how many
        // signals it takes.
        QVERIFY(changed.count() >= 1);
    }

    void downloadFolderDialog()
    {
        Page page(*m_core);
        ConfigValues v;
        v.savepath = QFile::encodeName(m_dir->path());
        m_core->settings().setValues(v);
        page.show();
        QVERIFY(child<QLineEdit>(&page, "dldir")->isReadOnly());
        child<QPushButton>(&page, "Command6")->click();
        // The click returns with the dialog open instead of waiting for an answer, so the test can
        // go on and work the dialog as a child of the page.
        auto* dialog = page.findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The dialog may block its own window but not the whole application.
        QVERIFY(!dialog->isModal() || dialog->windowModality() == Qt::WindowModal);
        QCOMPARE(dialog->windowTitle(),
                 u"Please select the Folder to save the mp3s, downloaded from Trawler"_s);

        dialog->reject(); // cancelling leaves the folder as it was
        QCOMPARE(m_core->config().savepath, v.savepath);

        QVERIFY(QDir(m_dir->path()).mkpath(u"chosen"_s));
        child<QPushButton>(&page, "Command6")->click();
        // This is the pointer found after the first click: the page has to show the same dialog
        // again, not create another.
        QVERIFY(dialog->isVisible());
        dialog->setDirectory(m_dir->path());
        dialog->selectFile(m_dir->filePath(u"chosen"_s));
        // QFileDialog declares accept() as protected, while in QDialog it is public. The cast
        // makes the call compile, and being virtual it still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept(); // as the Open button does
        // The folder is stored as bytes: first the separators become those of the platform, then
        // the name is encoded as the file system expects it.
        QCOMPARE(m_core->config().savepath,
                 QFile::encodeName(QDir::toNativeSeparators(m_dir->filePath(u"chosen"_s))));
    }

    // A name typed into the folder dialog opens its completion popup; choosing the folder
    // closes the popup with the dialog, so the next click reaches the window.
    void folderDialogLeavesNoCompletionBehind()
    {
        QVERIFY(QDir(m_dir->path()).mkpath(u"chosen"_s));
        // The two names share "cho" and part at the fourth letter, so "chose" can only be
        // completed to "chosen".
        QVERIFY(QDir(m_dir->path()).mkpath(u"choice"_s));
        Page page(*m_core);
        ConfigValues v;
        v.savepath = QFile::encodeName(m_dir->path());
        m_core->settings().setValues(v);
        page.show();
        child<QPushButton>(&page, "Command6")->click();
        auto* dialog = page.findChild<QFileDialog*>();
        QVERIFY(dialog);
        typeWithCompletion(dialog, u"chose"_s, u"n"_s);
        // A failed check inside the helper returns from the helper alone. Without this line the
        // test would carry on with a dialog in an unknown state.
        if (QTest::currentTestFailed()) return;
        static_cast<QDialog*>(dialog)->accept(); // as its button does
        QVERIFY(!dialog->isVisible());
        QCOMPARE(m_core->config().savepath,
                 QFile::encodeName(QDir::toNativeSeparators(m_dir->filePath(u"chosen"_s))));
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    void serverListButtons()
    {
        ServerList& servers = m_core->servers();
        servers.setRows({{"1.1.1.1:8888"_ba, "NetA"_ba},
                         {"2.2.2.2:8888"_ba, ""_ba},
                         {"3.3.3.3:7777"_ba, "NetC"_ba}});
        Page page(*m_core);
        page.show();
        auto* view = child<QTreeView>(&page, "server");
        // The view shows the list itself, with no proxy model between, so indexes taken from
        // servers can be used in the view's selection below.
        QCOMPARE(view->model(), &servers);
        QCOMPARE(servers.headerData(0, Qt::Horizontal).toString(), u"Server IP"_s);

        auto* remove = child<QPushButton>(&page, "Command5");
        remove->click(); // nothing selected: nothing removed
        QCOMPARE(servers.rows().size(), 3);

        view->selectionModel()->select(servers.index(0, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(servers.index(2, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Rows 0 and 2 are selected with a gap between them. Once row 0 is removed the old row 2
        // is row 1, so removal must allow for the shift; only the middle server may remain.
        remove->click();
        QCOMPARE(servers.rows().size(), 1);
        QCOMPARE(servers.rows().first().address, "2.2.2.2:8888"_ba);

        child<QPushButton>(&page, "Command2")->click();
        QFile file(ServerList::fileIn(m_dir->path()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The format is address, bar, name and CRLF; an empty name still keeps its bar. The file
        // is opened without text mode, so the line ending is compared byte for byte.
        QCOMPARE(file.readAll(), "2.2.2.2:8888|\r\n"_ba);
    }

    void serverListSaveFailureIsLogged()
    {
        // A folder where the file should be makes the write fail.
        QVERIFY(QDir(m_dir->path()).mkpath(u"servers.ini"_s));
        m_core->servers().setRows({{"1.1.1.1:8888"_ba, "NetA"_ba}});
        Page page(*m_core);
        QSignalSpy lines(&m_core->log(), &MessageLog::lineAdded);
        child<QPushButton>(&page, "Command2")->click();
        QCOMPARE(lines.count(), 1);
        // The first first() gives the arguments of the first signal, the second the first of those
        // arguments, which is then taken out of its QVariant.
        const auto line = lines.first().first().value<MessageLog::Line>();
        QCOMPARE(line.kind, int(MessageLog::Error));
        QVERIFY(line.text.contains("servers.ini"));
    }

    // "Download List" without a directory says so on the page as well as in the log; the
    // note goes once a download starts again, and stays away when the list arrives.
    void serverListDownloadNote()
    {
        Page page(*m_core);
        auto* note = child<QLabel>(&page, "serverlistnote");
        // The page is not shown in this test, so isVisible() would be false in any case.
        // isHidden() tells whether the note itself has been hidden.
        QVERIFY(note->isHidden());
        m_core->directory().errorDisplaySeconds = 0.01;
        QSignalSpy lines(&m_core->log(), &MessageLog::lineAdded);
        child<QPushButton>(&page, "Command1")->click();
        const QString message =
            u"No server directory is configured: enter its host in the Directory field beside "
            "\"Download List\" (directoryhost in [CFG] of TRW.ini)"_s;
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(), message);
        QCOMPARE(lines.count(), 1);
        // The log holds the same sentence as the page, with "<ERR>" in front and as Latin-1 bytes.
        QCOMPARE(lines.first().first().value<MessageLog::Line>().text,
                 "<ERR>" + message.toLatin1());

        DirectoryServer directory;
        QVERIFY(directory.listen());
        directory.response = "HTTP/1.0 200 OK\r\n\r\n1.2.3.4 8888 NetA\n"_ba;
        // Typed into the page, the directory is used at once and kept with the options.
        QTest::keyClicks(child<QLineEdit>(&page, "directoryhost"), u"127.0.0.1"_s);
        auto* port = child<QLineEdit>(&page, "directoryport");
        QCOMPARE(port->text(), u"80"_s); // the default, until the user gives another
        // Selected first so that typing replaces the "80". Otherwise the digits would be added to
        // it, and a port of 8080 would come out as "808080".
        port->selectAll();
        QTest::keyClicks(port, QString::number(directory.port()));
        QCOMPARE(m_core->config().directoryhost, "127.0.0.1"_ba);
        QCOMPARE(m_core->config().directoryport, QByteArray::number(directory.port()));
        QCOMPARE(child<QGroupBox>(&page, "Frame1")->title(), u"127.0.0.1 - Serverlist"_s);
        QSignalSpy done(&m_core->directory(), &ServerDirectory::listDownloaded);
        child<QPushButton>(&page, "Command1")->click();
        // Checked before the event loop has run again: the note goes as the download starts, not
        // when its answer comes.
        QVERIFY(note->isHidden());
        // The answer can only arrive while events are handled. wait() handles them until the
        // signal comes, and gives up after 5000 milliseconds.
        QVERIFY(done.wait(5000));
        QVERIFY(note->isHidden());
        QCOMPARE(m_core->servers().rows().size(), 1);
    }

    void serverFrameCaption()
    {
        Page page(*m_core);
        auto* frame = child<QGroupBox>(&page, "Frame1");
        ConfigValues v;
        v.directoryhost = "198.51.100.4"_ba;
        m_core->settings().setValues(v);
        QCOMPARE(frame->title(), u"198.51.100.4 - Serverlist"_s);
        m_core->directory().setDirectory("203.0.113.9"_ba);
        // The new host was set on the directory itself and not through the settings, so the
        // caption is asked to follow it here.
        page.refreshServerFrameCaption();
        QCOMPARE(frame->title(), u"203.0.113.9 - Serverlist"_s);
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstGuiOptions)
#include "tst_gui_options.moc"
