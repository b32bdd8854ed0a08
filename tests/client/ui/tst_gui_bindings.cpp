// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configstore.h"
#include "client/settings/searchoptions.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/frame/settingbinder.h"
#include "client/ui/mainwindow.h"
#include "client/ui/options/optionspage.h"
#include "common/datafolder.h"
#include "napserver.h"
#include "settingvalues.h"
#include "testfiles.h"
#include "widgetlookup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using SettingsKeys::Setting;

namespace {

QByteArray flag(const SettingsKeys::Key& key, bool on)
{
    if (key.conversion == SettingsKeys::Conversion::TrueFalse) return on ? "true" : "false";
    return on ? "1" : "0";
}

// What a bound control shows, as the file would hold it.
QByteArray shown(QWidget* control, const SettingsKeys::Key& key)
{
    if (auto* box = qobject_cast<QCheckBox*>(control)) return flag(key, box->isChecked());
    if (auto* field = qobject_cast<QLineEdit*>(control)) return field->text().toLatin1();
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->isEditable() ? list->currentText().toLatin1()
                                  : QByteArray::number(list->currentIndex());
    if (auto* spin = qobject_cast<QSpinBox*>(control)) return QByteArray::number(spin->value());
    if (auto* tabs = qobject_cast<QTabWidget*>(control))
        return QByteArray::number(tabs->currentIndex());
    return "<a control that holds no setting>";
}

// Changes the control as the user does; returns the value it should give, or an empty
// text for a control the user cannot edit (a display).
QByteArray editLikeTheUser(QWidget* control, const SettingsKeys::Key& key)
{
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->click();
        return flag(key, box->isChecked());
    }
    QLineEdit* field = qobject_cast<QLineEdit*>(control);
    if (auto* list = qobject_cast<QComboBox*>(control)) field = list->lineEdit();
    if (field) {
        if (field->isReadOnly()) return {};
        field->selectAll();
        QTest::keyClicks(field, u"typed"_s);
        return "typed";
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
        QTabBar* bar = tabs->tabBar();
        const int tab = (tabs->currentIndex() + 1) % tabs->count();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        return QByteArray::number(tab);
    }
    // A fixed list or a count: one step with the arrow keys, away from the end it is at.
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        const bool last = list->currentIndex() == list->count() - 1;
        QTest::keyClick(list, last ? Qt::Key_Up : Qt::Key_Down);
        return QByteArray::number(list->currentIndex());
    }
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        const bool top = spin->value() == spin->maximum();
        QTest::keyClick(spin, top ? Qt::Key_Down : Qt::Key_Up);
        return QByteArray::number(spin->value());
    }
    return "<not editable>";
}

// What the next search sends, against what the settings hold ([Options]).
bool searchSendsTheSettings(const SearchDriver& driver, const ClientSettings& settings)
{
    const SearchForm& form = driver.form();
    const ConfigValues& v = settings.values();
    return form.positions() == v.searchOptions() && form.parallel == v.parallel &&
           form.encoding == v.encoding;
}

// The main window over a data folder of its own.
struct Window
{
    QTemporaryDir home;
    std::unique_ptr<TrawlerApp> app;
    ClientCore* core = nullptr;
    std::unique_ptr<MainWindow> window;

    bool open(const QByteArray& trwIni = {}, const QByteArray& servers = {})
    {
        if (!home.isValid()) return false;
        if (!trwIni.isEmpty() && !writeFile(home.filePath(u"TRW.ini"_s), trwIni)) return false;
        if (!servers.isEmpty() && !writeFile(home.filePath(u"servers.ini"_s), servers))
            return false;
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        app = std::make_unique<TrawlerApp>(ResolveAppDir());
        core = &app->core();
        window = buildMainWindow(*app);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    template <typename T> T* child(const char* name) const
    {
        return ::child<T>(window.get(), name);
    }
    // "Advance Options" on the Search tab, as the user opens it.
    bool openAdvance()
    {
        window->selectTab(MainWindow::SearchTab);
        QWidget* panel = child<QWidget>("advance");
        if (panel->isHidden()) QTest::mouseClick(child<QToolButton>("Command7"), Qt::LeftButton);
        return QTest::qWaitFor([panel] { return panel->isVisible(); });
    }
    // The method as the user picks it from the switch.
    void pickMethod(int method)
    {
        auto* methods = child<QComboBox>("search_method_switch");
        methods->setCurrentIndex(method);
        Q_EMIT methods->activated(method);
    }
    QString list(const char* name) const { return child<QComboBox>(name)->currentText(); }
    ConfigValues saved() const { return ConfigStore::load(home.path()); }
};

const QByteArray kAccount = "[CFG]\r\ntname=tester\r\ntpass=secret\r\n";
// The user's own bitrate and frequency: at least 192 KB/s, equal to 44100 Hz.
const QByteArray kOwnBitrateFrequency =
    "[Options]\r\ncompare2=1\r\nbr=3\r\ncompare3=3\r\nfre=2\r\n";

QByteArray serverLine(const NapServer& server)
{
    return "127.0.0.1:" + QByteArray::number(server.port()) + "|TestNet\r\n";
}

QByteArray lastSearch(const NapServer& server)
{
    const QList<NapServer::Received> searches = server.receivedOfType(200);
    return searches.isEmpty() ? QByteArray() : searches.last().payload;
}

} // namespace

// Each key whose declaration names a control is bound to that control in the main window,
// both ways.
class TstGuiBindings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void declaredControlsAreBound_data()
    {
        QTest::addColumn<int>("setting");
        for (const SettingsKeys::Key& key : SettingsKeys::table())
            if (key.traits.controlName) QTest::newRow(key.traits.controlName) << int(key.id);
    }
    void declaredControlsAreBound()
    {
        QFETCH(int, setting);
        const SettingsKeys::Key& key = SettingsKeys::key(Setting(setting));
        Window w;
        QVERIFY(w.open());
        MainWindow& window = *w.window;
        ClientSettings& settings = w.core->settings();
        const SearchDriver& driver = w.core->driver();

        auto* control = window.findChild<QWidget*>(QLatin1String(key.traits.controlName));
        QVERIFY2(control, key.traits.controlName);
        // The control in sight and usable: its tab, its account, the proxy frame.
        if (w.child<QWidget>("advance")->isAncestorOf(control)) {
            QVERIFY(w.openAdvance());
        } else {
            window.selectTab(MainWindow::OptionsTab);
            QTabWidget* opttab = window.options()->optTab();
            for (int page = 0; page < opttab->count(); ++page)
                if (opttab->widget(page)->isAncestorOf(control)) opttab->setCurrentIndex(page);
        }
        for (const auto& [before, text] : SettingPreconditions(key.id))
            QVERIFY(settings.set(before, text));
        if (key.id == Setting::proxyserver || key.id == Setting::proxyport ||
            key.id == Setting::socks5user || key.id == Setting::socks5passwd) {
            QVERIFY(settings.set(Setting::useproxy, "1"));
            QVERIFY(settings.set(Setting::socksproxy, "1"));
        }
        const bool downloadAccount =
            key.id == Setting::dlname || key.id == Setting::dlpass || key.id == Setting::sameuser;
        window.findChild<QRadioButton*>(downloadAccount ? u"downuser"_s : u"trwuser"_s)->click();
        if (key.id == Setting::dlname || key.id == Setting::dlpass)
            QVERIFY(settings.set(Setting::sameuser, "0"));

        // From the settings into the control...
        QByteArray other = OtherSettingValue(key);
        if (settings.text(key.id) == other) other = SettingsKeys::clientDefault(key);
        // No more than the field takes.
        if (auto* field = qobject_cast<QLineEdit*>(control)) other.truncate(field->maxLength());
        QVERIFY(settings.set(key.id, other));
        QCOMPARE(shown(control, key), other);
        QVERIFY(searchSendsTheSettings(driver, settings));
        // ... and from the control into the settings, which the search sends and the
        // window saves.
        QVERIFY2(control->isEnabled(), key.traits.controlName);
        const QByteArray edited = editLikeTheUser(control, key);
        if (edited.isEmpty()) return; // a display: only the settings change it
        QVERIFY(edited != other);
        QCOMPARE(settings.text(key.id), edited);
        QCOMPARE(shown(control, key), edited);
        QVERIFY(searchSendsTheSettings(driver, settings));
        QVERIFY(window.savealltoini());
        QCOMPARE(ConfigStore::text(w.saved(), key), edited);
    }

    // A list or count of the Advance Options left out of the declarations would be bound
    // to nothing, and missing from the table above as well.
    void everyAdvanceControlIsDeclared()
    {
        Window w;
        QVERIFY(w.open());
        QStringList undeclared;
        const QWidget* panel = w.child<QWidget>("advance");
        QList<QWidget*> controls;
        for (QComboBox* list : panel->findChildren<QComboBox*>())
            controls << list;
        for (QSpinBox* count : panel->findChildren<QSpinBox*>())
            controls << count;
        QCOMPARE_GE(controls.size(), 1);
        for (const QWidget* control : std::as_const(controls)) {
            const bool declared = std::any_of(
                SettingsKeys::table().cbegin(), SettingsKeys::table().cend(),
                [control](const SettingsKeys::Key& key) {
                    return key.traits.controlName &&
                           control->objectName() == QLatin1String(key.traits.controlName);
                });
            if (!declared) undeclared << control->objectName();
        }
        QVERIFY2(undeclared.isEmpty(), qPrintable(undeclared.join(u' ')));
    }

    // A method with presets shows its own bitrate and frequency in those four lists and
    // fixes them, while the settings, and so TRW.ini, keep the user's own. The methods
    // without presets start from the empty entries, in the lists and the settings alike.
    void presetsShowOverTheUsersOwnOptions()
    {
        Window w;
        QVERIFY(w.open(kAccount + kOwnBitrateFrequency));
        QVERIFY(w.openAdvance());
        ClientSettings& settings = w.core->settings();
        const char* const fixed[] = {"compare2", "br", "compare3", "fre"};
        QCOMPARE(w.list("compare2"), u"AT LEAST"_s);
        QCOMPARE(w.list("br"), u"192 KB/s"_s);

        w.pickMethod(SearchOptions::WrapsterSearch);
        for (const char* name : fixed)
            QVERIFY2(!w.child<QComboBox>(name)->isEnabled(), name);
        QCOMPARE(w.list("compare2"), u"EQUAL TO"_s);
        QCOMPARE(w.list("br"), u"32 KB/s"_s);
        QCOMPARE(w.list("compare3"), u"EQUAL TO"_s);
        QCOMPARE(w.list("fre"), u"32000 Hz"_s);
        QCOMPARE(settings.values().searchOptions(), (SearchOptionPositions{6, 0, 0, 1, 3, 3, 2}));
        // A value set meanwhile from elsewhere is the user's own: kept, not shown.
        QVERIFY(settings.set(Setting::br, "5"));
        QCOMPARE(w.list("br"), u"32 KB/s"_s);
        // Nor does a fixed list hand a change of its own to the settings.
        w.child<QComboBox>("fre")->setCurrentIndex(9);
        QCOMPARE(w.list("fre"), u"32000 Hz"_s);
        QCOMPARE(settings.values().fre, 2);
        // The second preset method shows its own entries; the free lists stay free.
        w.pickMethod(SearchOptions::VideoSearch);
        QCOMPARE(w.list("br"), u"24 KB/s"_s);
        QCOMPARE(w.list("fre"), u"16000 Hz"_s);
        QVERIFY(w.child<QComboBox>("maxresult")->isEnabled());
        QTest::keyClick(w.child<QComboBox>("maxresult"), Qt::Key_Down);
        QCOMPARE(w.list("maxresult"), u"150"_s);
        QCOMPARE(SearchDriver::buildClauses(w.core->driver().form()).bitrate,
                 " BITRATE \"EQUAL TO\" \"24\""_ba);
        QVERIFY(w.window->savealltoini());
        QCOMPARE(w.saved().searchOptions(), (SearchOptionPositions{7, 0, 0, 1, 5, 3, 2}));

        w.pickMethod(SearchOptions::NormalSearch);
        for (const char* name : fixed) {
            QVERIFY2(w.child<QComboBox>(name)->isEnabled(), name);
            QCOMPARE(w.list(name), QString());
        }
        QCOMPARE(settings.values().searchOptions(), (SearchOptionPositions{7, 0, 0, 0, 0, 0, 0}));
        QTest::keyClick(w.child<QComboBox>("br"), Qt::Key_Down);
        QCOMPARE(settings.values().br, 1);
        QCOMPARE(SearchDriver::buildClauses(w.core->driver().form()).bitrate, QByteArray());
    }

    // A walk sends what the lists show, presets included, and leaves their states as the
    // method set them. The word list's "Go" selects its own method, which frees the four
    // lists and empties them.
    void walksSendWhatTheListsShow()
    {
        NapServer server;
        QVERIFY(server.listen());
        Window w;
        QVERIFY(w.open(kAccount + kOwnBitrateFrequency, serverLine(server)));
        QVERIFY(w.openAdvance());
        const char* const fixed[] = {"compare2", "br", "compare3", "fre"};
        QTest::keyClick(w.child<QComboBox>("maxresult"), Qt::Key_Down);
        w.pickMethod(SearchOptions::WrapsterSearch);
        QTest::keyClicks(w.child<QComboBox>("txt_searchfield")->lineEdit(), u"song"_s);
        QTest::mouseClick(w.child<QToolButton>("startsearch"), Qt::LeftButton);
        QVERIFY(w.core->driver().searching());
        for (const char* name : fixed)
            QVERIFY2(!w.child<QComboBox>(name)->isEnabled(), name);
        QVERIFY(w.child<QComboBox>("maxresult")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!lastSearch(server).isEmpty(), 10000);
        const QByteArray preset = lastSearch(server);
        QVERIFY2(preset.contains("MAX_RESULTS 150"), preset.constData());
        QVERIFY2(preset.contains("BITRATE \"EQUAL TO\" \"32\""), preset.constData());
        QVERIFY2(preset.contains("FREQ \"EQUAL TO\" \"32000\""), preset.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!w.core->driver().searching(), 10000);
        for (const char* name : fixed)
            QVERIFY2(!w.child<QComboBox>(name)->isEnabled(), name);
        QCOMPARE(w.list("br"), u"32 KB/s"_s);

        const QString words =
            writeFixture(w.home.filePath(u"words.twl"_s), "TRW wordlist v1\r\nalpha\r\n");
        QVERIFY(w.core->driver().loadWordList(words));
        // "Go" of the word-list panel, left open while the method was changed behind it.
        w.child<QPushButton>("Command10")->click();
        QVERIFY(w.core->driver().searching());
        QCOMPARE(w.core->driver().form().method, int(SearchOptions::WordlistSearch));
        for (const char* name : fixed) {
            QVERIFY2(w.child<QComboBox>(name)->isEnabled(), name);
            QCOMPARE(w.list(name), QString());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!w.core->driver().searching(), 10000);
        const QByteArray free = lastSearch(server);
        QVERIFY2(free.contains("alpha") && free.contains("MAX_RESULTS 150"), free.constData());
        QVERIFY2(!free.contains("BITRATE") && !free.contains("FREQ"), free.constData());
        QVERIFY(w.window->savealltoini());
        QCOMPARE(w.saved().searchOptions(), (SearchOptionPositions{7, 0, 0, 0, 0, 0, 0}));
    }

    // The other kinds of control, and an edit the settings refuse or adjust: the control
    // shows what the settings kept.
    void listsAndCountsFollowTheSettings()
    {
        ClientSettings settings;
        SettingBinder binder(settings);
        QSpinBox servers;
        servers.setRange(1, 99); // wider than the key takes
        QComboBox maxresult;
        for (int entry = 0; entry < 17; ++entry)
            maxresult.addItem(QString::number(entry));
        QCheckBox socks;
        binder.bind(&servers, Setting::parallel);
        binder.bind(&maxresult, Setting::maxresult);
        binder.bind(&socks, Setting::socksproxy);
        QCOMPARE(servers.value(), 1);
        QCOMPARE(maxresult.currentIndex(), 6);
        QCOMPARE(binder.control(Setting::parallel), &servers);

        QSignalSpy edited(&binder, &SettingBinder::edited);
        servers.setValue(7);
        maxresult.setCurrentIndex(16);
        QCOMPARE(settings.values().parallel, 7);
        QCOMPARE(settings.values().maxresult, 16);
        QCOMPARE(edited.count(), 2);

        servers.setValue(40); // beyond the most servers at once
        QCOMPARE(settings.values().parallel, 7);
        QCOMPARE(servers.value(), 7);
        socks.setChecked(true); // no SOCKS5 without the firewall box
        QVERIFY(!settings.values().socksproxy);
        QVERIFY(!socks.isChecked());
        QCOMPARE(edited.count(), 2);

        QVERIFY(settings.set(Setting::maxresult, "3"));
        QCOMPARE(maxresult.currentIndex(), 3);
        QCOMPARE(edited.count(), 2); // shown, not edited
    }
};

QTEST_MAIN(TstGuiBindings)
#include "tst_gui_bindings.moc"
