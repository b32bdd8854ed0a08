// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/settings/clientsettings.h"
#include "client/settings/configstore.h"
#include "client/settings/configvalues.h"
#include "common/settingskeys.h"
#include "settingvalues.h"

#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using SettingsKeys::Setting;

namespace {

constexpr int kTallScreen = 1000000;

QByteArray keyName(const SettingsKeys::Key& key)
{
    return QByteArray(key.section) + '/' + key.name;
}

const SettingsKeys::Key& keyNamed(const QByteArray& name)
{
    const qsizetype slash = name.indexOf('/');
    const SettingsKeys::Key* key = SettingsKeys::find(name.first(slash), name.sliced(slash + 1));
    Q_ASSERT(key);
    return *key;
}

QByteArrayList changedKeys(const QSignalSpy& spy)
{
    QByteArrayList names;
    for (const QList<QVariant>& call : spy)
        names << keyName(SettingsKeys::key(call.first().value<Setting>()));
    return names;
}

} // namespace

// The declarations of "TRW.ini": each key keeps its own value, through the settings object
// and through the file.
class TstSettingKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void declarationsAreDistinct()
    {
        QSet<QByteArray> names;
        for (const SettingsKeys::Key& key : SettingsKeys::table()) {
            QVERIFY2(!names.contains(keyName(key)), keyName(key).constData());
            names.insert(keyName(key));
            QCOMPARE(&SettingsKeys::key(key.id), &key);
            // The default is a value the key holds, so a first start loads unchanged.
            QVERIFY2(SettingsKeys::holds(key, key.defaultText), keyName(key).constData());
        }
        QCOMPARE(int(names.size()), SettingsKeys::kSettingCount);
    }

    // Every declaration, one at a time: set through the settings, only that key changes
    // and is signalled; saved and loaded again, only that key differs from a first start.
    void everyKeyRoundTrips_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const SettingsKeys::Key& key : SettingsKeys::table())
            QTest::newRow(keyName(key).constData()) << keyName(key);
    }
    void everyKeyRoundTrips()
    {
        QFETCH(QByteArray, name);
        const SettingsKeys::Key& key = keyNamed(name);
        const QByteArray value = OtherSettingValue(key);
        QVERIFY(value != SettingsKeys::clientDefault(key));

        ClientSettings settings;
        ConfigValues expected;
        for (const auto& [before, text] : SettingPreconditions(key.id)) {
            QVERIFY(settings.set(before, text));
            ConfigStore::setText(expected, SettingsKeys::key(before), text);
        }
        QSignalSpy changed(&settings, &ClientSettings::changed);
        QVERIFY(settings.set(key.id, value));
        QCOMPARE(changedKeys(changed), QByteArrayList{name});
        QCOMPARE(settings.text(key.id), value);
        ConfigStore::setText(expected, key, value);
        QVERIFY(settings.values() == expected);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(settings.save(dir.path(), kTallScreen), QString());
        const QByteArray file = [&] {
            QFile f(ConfigStore::filePath(dir.path()));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QByteArray section = '[' + QByteArray(key.section) + "]\r\n";
        const QByteArray line = "\r\n" + QByteArray(key.name) + '=' + value + "\r\n";
        QVERIFY2(file.contains(line), line.constData());
        // In its own section: no section header between the section's and the line.
        const qsizetype at = file.indexOf(line);
        QVERIFY(file.lastIndexOf(section, at) >= 0);
        QCOMPARE(file.lastIndexOf('[', at), file.lastIndexOf(section, at));

        const ConfigValues loaded = ConfigStore::load(dir.path());
        for (const SettingsKeys::Key& other : SettingsKeys::table())
            QCOMPARE(ConfigStore::text(loaded, other), ConfigStore::text(expected, other));
    }

    // set(key, value) takes what the key can hold and signals each key that changed, once;
    // the groups of readers hear only about their keys.
    void setSignalsEachChangedKey_data()
    {
        QTest::addColumn<QByteArrayList>("before"); // "section/key=value" set first
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QByteArrayList>("signalled");
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("history");

        QTest::newRow("a password") << QByteArrayList{} << "CFG/tpass"_ba
                                    << "pw"_ba << true << QByteArrayList{"CFG/tpass"} << 1 << 0;
        QTest::newRow("the same value again") << QByteArrayList{} << "CFG/proxyport"_ba
                                              << "1080"_ba << false << QByteArrayList{} << 0 << 0;
        QTest::newRow("an empty text is kept as typed")
            << QByteArrayList{} << "CFG/proxyserver"_ba
            << ""_ba << true << QByteArrayList{"CFG/proxyserver"} << 1 << 0;
        QTest::newRow("a position beyond its list")
            << QByteArrayList{} << "Options/maxresult"_ba
            << "17"_ba << false << QByteArrayList{} << 0 << 0;
        QTest::newRow("a count above its largest")
            << QByteArrayList{} << "Options/parallel"_ba
            << "33"_ba << false << QByteArrayList{} << 0 << 0;
        QTest::newRow("a check box other than 0 or 1")
            << QByteArrayList{} << "CFG/ontop"_ba
            << "2"_ba << false << QByteArrayList{} << 0 << 0;
        QTest::newRow("autowrap in capitals") << QByteArrayList{} << "CFG/autowrap"_ba
                                              << "FALSE"_ba << false << QByteArrayList{} << 0 << 0;
        QTest::newRow("SOCKS5 without the firewall")
            << QByteArrayList{} << "CFG/socksproxy"_ba
            << "1"_ba << false << QByteArrayList{} << 0 << 0;
        QTest::newRow("clearing the firewall takes SOCKS5 down")
            << QByteArrayList{"CFG/useproxy=1", "CFG/socksproxy=1"} << "CFG/useproxy"_ba
            << "0"_ba << true << QByteArrayList{"CFG/useproxy", "CFG/socksproxy"} << 1 << 0;
        QTest::newRow("a column width")
            << QByteArrayList{} << "ColumnHeaders/3"_ba
            << "650"_ba << true << QByteArrayList{"ColumnHeaders/3"} << 0 << 0;
        QTest::newRow("a window edge off the screen is kept until saved")
            << QByteArrayList{} << "Window/left"_ba
            << "-200"_ba << true << QByteArrayList{"Window/left"} << 0 << 0;
        QTest::newRow("a width below one") << QByteArrayList{} << "Window/width"_ba
                                           << "0"_ba << false << QByteArrayList{} << 0 << 0;
        QTest::newRow("the tenth history slot")
            << QByteArrayList{} << "SearchHistory/0"_ba
            << "oldest"_ba << true << QByteArrayList{"SearchHistory/0"} << 0 << 1;
    }
    void setSignalsEachChangedKey()
    {
        QFETCH(QByteArrayList, before);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, value);
        QFETCH(bool, taken);
        QFETCH(QByteArrayList, signalled);
        QFETCH(int, connection);
        QFETCH(int, history);
        ClientSettings settings;
        for (const QByteArray& assignment : before) {
            const qsizetype eq = assignment.indexOf('=');
            QVERIFY(settings.set(keyNamed(assignment.first(eq)).id, assignment.sliced(eq + 1)));
        }
        const QByteArray was = settings.text(keyNamed(name).id);
        QSignalSpy changed(&settings, &ClientSettings::changed);
        QSignalSpy connectionSpy(&settings, &ClientSettings::connectionChanged);
        QSignalSpy historySpy(&settings, &ClientSettings::searchHistoryChanged);
        QCOMPARE(settings.set(keyNamed(name).id, value), taken);
        QCOMPARE(changedKeys(changed), signalled);
        QCOMPARE(connectionSpy.count(), connection);
        QCOMPARE(historySpy.count(), history);
        QCOMPARE(settings.text(keyNamed(name).id), taken ? value : was);
    }

    // Loading a file signals the keys it changed, so bound controls follow a load.
    void setValuesSignalsTheKeysThatDiffer()
    {
        ClientSettings settings;
        ConfigValues next = settings.values();
        next.tname = "ann"_ba;
        next.columnwidths[7] = 99;
        next.height = 4000;
        QSignalSpy changed(&settings, &ClientSettings::changed);
        settings.setValues(next);
        QCOMPARE(changedKeys(changed),
                 (QByteArrayList{"CFG/tname", "ColumnHeaders/8", "Window/height"}));
        settings.setValues(next);
        QCOMPARE(changed.count(), 3);
    }
};

QTEST_GUILESS_MAIN(TstSettingKeys)
#include "tst_settingkeys.moc"
