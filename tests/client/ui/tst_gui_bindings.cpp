// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/clientcore.h"
#include "client/app/trawlerapp.h"
#include "client/settings/clientsettings.h"
#include "client/ui/buildmainwindow.h"
#include "client/ui/frame/settingbinder.h"
#include "client/ui/mainwindow.h"
#include "client/ui/options/optionspage.h"
#include "common/datafolder.h"
#include "settingvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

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
    return "<not editable>";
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
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("TRW_HOME", QFile::encodeName(home.path()));
        TrawlerApp app(ResolveAppDir());
        ClientCore& core = app.core();
        const std::unique_ptr<MainWindow> built = buildMainWindow(app);
        MainWindow& window = *built;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ClientSettings& settings = core.settings();

        auto* control = window.findChild<QWidget*>(QLatin1String(key.traits.controlName));
        QVERIFY2(control, key.traits.controlName);
        // The control in sight and usable: its tab, its account, the proxy frame.
        window.selectTab(MainWindow::OptionsTab);
        QTabWidget* opttab = window.options()->optTab();
        for (int page = 0; page < opttab->count(); ++page)
            if (opttab->widget(page)->isAncestorOf(control)) opttab->setCurrentIndex(page);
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
        // ... and from the control into the settings.
        QVERIFY2(control->isEnabled(), key.traits.controlName);
        const QByteArray edited = editLikeTheUser(control, key);
        if (edited.isEmpty()) return; // a display: only the settings change it
        QVERIFY(edited != other);
        QCOMPARE(settings.text(key.id), edited);
        QCOMPARE(shown(control, key), edited);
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
