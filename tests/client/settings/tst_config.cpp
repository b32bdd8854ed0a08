// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/app/clientcore.h"
#include "client/messages/messagelog.h"
#include "client/search/searchdriver.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configstore.h"
#include "client/settings/configvalues.h"
#include "client/settings/searchhistory.h"
#include "client/settings/searchoptions.h"
#include "filesizelimit.h"
#include "protocol/trw.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// Tests how the client's settings travel between the TRW.ini file, memory and the running client
// core. Most file tests make an empty data folder, write or save a file there and compare what
// comes back, both as serialized bytes and as a ConfigValues. Later tests drive ClientCore and
// ClientSettings, where the firewall rule, the log and the change signals come in, and the last
// ones cover the search history slots. Guards put the environment and working folder back, so no
// test depends on the one before it. The metatype lets a ConfigValues be a column in a test data
// table.
Q_DECLARE_METATYPE(ConfigValues)

namespace {

// Large enough that no stored top edge is moved to 0.
constexpr int kTallScreen = 1000000;

// Every value away from its default, so that a key written or read in the wrong place
// shows up.
ConfigValues populated()
{
    // Neighbouring values differ from each other as well, such as 1, 2, 3 for the compare fields,
    // so two swapped keys change the file. A new field needs a value here and a line in
    // kPopulatedFile.
    ConfigValues v;
    v.closedlwind = true;
    v.savepath = "/srv/mp3"_ba;
    v.tname = "alice"_ba;
    v.tpass = "s3cret pw"_ba;
    v.dlname = "bob"_ba;
    v.dlpass = "hunter2"_ba;
    v.sameuser = false;
    v.filesizeinbyte = true;
    v.useproxy = true;
    v.socksproxy = true;
    v.ontop = true;
    v.ontop2 = false;
    v.mindltotray = true;
    v.queryreconnect = true;
    v.proxyserver = "proxy.example"_ba;
    v.proxyport = "9050"_ba;
    v.verstring = "v2.0 BETA 7"_ba;
    v.globalignore = "live remix"_ba;
    v.nomotd = true;
    v.autowrap = false;
    v.lasttab = 1;
    v.directoryhost = "dir.example"_ba;
    v.directoryport = "8080"_ba;
    v.bannerhost = "banner.example"_ba;
    v.socks5user = "proxy user"_ba;
    // The last byte is a single Latin-1 character that is not valid UTF-8 by itself. It shows that
    // texts go to the file and back as raw bytes, without a conversion.
    v.socks5passwd = "pr0xy\xe9"_ba;
    // The empty second slot must keep its place: the file has to say "2=" and then "3=third one",
    // with nothing moved up.
    v.searchhistory = {"newest"_ba, ""_ba,  "third one"_ba, "4"_ba, "5"_ba,
                       "6"_ba,      "7"_ba, "8"_ba,         "9"_ba, "tenth"_ba};
    v.columnwidths = {1500, 900, 600, 650, 710, 1300, 950, 1700};
    v.maxresult = 16;
    v.compare1 = 1;
    v.compare2 = 2;
    v.compare3 = 3;
    v.speed = 11;
    v.br = 14;
    v.fre = 9;
    v.parallel = 7;
    v.downloads = 12;
    v.encoding = 2;
    // This is the lowest edge that is saved unchanged; -61 would come out as 0.
    v.left = -60;
    v.top = 300;
    v.width = 9000;
    v.height = 7000;
    return v;
}

// The whole file `populated()` gives, byte for byte.
const QByteArray kPopulatedFile = "[CFG]\r\n"
                                  "closedlwind=1\r\n"
                                  "savepath=/srv/mp3\r\n"
                                  "tname=alice\r\n"
                                  "tpass=s3cret pw\r\n"
                                  "dlname=bob\r\n"
                                  "dlpass=hunter2\r\n"
                                  "sameuser=0\r\n"
                                  "filesizeinbyte=1\r\n"
                                  "useproxy=1\r\n"
                                  "socksproxy=1\r\n"
                                  "ontop=1\r\n"
                                  "ontop2=0\r\n"
                                  "mindltotray=1\r\n"
                                  "queryreconnect=1\r\n"
                                  "proxyserver=proxy.example\r\n"
                                  "proxyport=9050\r\n"
                                  "verstring=v2.0 BETA 7\r\n"
                                  "globalignore=live remix\r\n"
                                  "nomotd=1\r\n"
                                  "autowrap=false\r\n"
                                  "LastTAB=1\r\n"
                                  "directoryhost=dir.example\r\n"
                                  "directoryport=8080\r\n"
                                  "bannerhost=banner.example\r\n"
                                  "socks5user=proxy user\r\n"
                                  "socks5passwd=pr0xy\xe9\r\n"
                                  "\r\n"
                                  "[SearchHistory]\r\n"
                                  "1=newest\r\n"
                                  "2=\r\n"
                                  "3=third one\r\n"
                                  "4=4\r\n"
                                  "5=5\r\n"
                                  "6=6\r\n"
                                  "7=7\r\n"
                                  "8=8\r\n"
                                  "9=9\r\n"
                                  "0=tenth\r\n"
                                  "\r\n"
                                  "[ColumnHeaders]\r\n"
                                  "1=1500\r\n"
                                  "2=900\r\n"
                                  "3=600\r\n"
                                  "4=650\r\n"
                                  "5=710\r\n"
                                  "6=1300\r\n"
                                  "7=950\r\n"
                                  "8=1700\r\n"
                                  "\r\n"
                                  "[Options]\r\n"
                                  "maxresult=16\r\n"
                                  "compare1=1\r\n"
                                  "compare2=2\r\n"
                                  "compare3=3\r\n"
                                  "speed=11\r\n"
                                  "br=14\r\n"
                                  "fre=9\r\n"
                                  "parallel=7\r\n"
                                  "downloads=12\r\n"
                                  "encoding=2\r\n"
                                  "\r\n"
                                  "[Window]\r\n"
                                  "left=-60\r\n"
                                  "top=300\r\n"
                                  "width=9000\r\n"
                                  "height=7000\r\n"_ba;

// Gives an empty array when the file can't be opened, so a missing file and an empty one look
// alike. Compare the result with non-empty text when the file has to exist.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content. A failure aborts the run, since a failed QVERIFY in a helper would
// only leave the helper and let the test go on without its input.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Permission bits, including the set-id and sticky bits, or -1 when the path can't be examined. As
// -1 equals no real mode, a missing file fails the comparison.
int modeBits(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

// The single [Window] line that starts with `key`.
QByteArray windowLine(const QByteArray& file, const QByteArray& key)
{
    // Searching from the section's header on keeps a key of the same name in an earlier section
    // from being found first.
    const QByteArray window = file.mid(file.indexOf("[Window]\r\n"));
    for (const QByteArray& line : window.split('\n')) {
        // The '=' makes the key match as a whole, not as the start of a longer one. Splitting at
        // LF leaves the CR on each line, which trimmed() removes.
        if (line.startsWith(key + '=')) return line.trimmed();
    }
    // An absent key gives an empty array, which differs from every expected line, even from
    // "left=" for an edge without a value.
    return {};
}

// Puts environment variables back when the test ends, also on a failed check.
class EnvGuard
{
public:
    // Must be created before the test changes a variable, because the values are copied here. Only
    // the pointers to the names are kept, so pass string literals or other text that outlives the
    // guard.
    explicit EnvGuard(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    ~EnvGuard()
    {
        // A variable that was unset is removed again, not set to an empty text, as the two can
        // mean different things to the code that reads them.
        for (const Saved& s : m_saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved
    {
        const char* name;
        QByteArray value;
        // Needed because qgetenv gives an empty array both for an unset variable and for an empty
        // one.
        bool set;
    };
    QList<Saved> m_saved;
};

// Runs the test in another working folder and goes back afterwards.
class CurrentDirGuard
{
public:
    // The old folder is stored before the change. A constructor can't report a failure by a return
    // value, so each test asks ok() before it relies on relative paths.
    explicit CurrentDirGuard(const QString& dir) : m_old(QDir::currentPath())
    {
        m_ok = QDir::setCurrent(dir);
    }
    ~CurrentDirGuard() { QDir::setCurrent(m_old); }
    bool ok() const { return m_ok; }

private:
    QString m_old;
    bool m_ok = false;
};

// Every line a spy on MessageLog::lineAdded caught, as "<kind>|<text>".
QByteArrayList loggedLines(const QSignalSpy& spy)
{
    QByteArrayList lines;
    for (const QList<QVariant>& args : spy) {
        // The spy keeps signal arguments as QVariants, and the first one is the logged line.
        // Putting its kind in front as a number lets one text comparison check both: kind 3 with
        // text "last" becomes "3|last".
        const auto line = args.at(0).value<MessageLog::Line>();
        lines.append(QByteArray::number(line.kind) + '|' + line.text);
    }
    return lines;
}

} // namespace

// Qt Test calls each private slot as a test, on one and the same object. A slot whose name ends in
// _data fills a table, and the slot of the same name without that ending then runs once per row.
class TstConfig : public QObject
{
    Q_OBJECT

private:
    // Parent of all folders made here; it is deleted with its content when the test object goes
    // away.
    QTemporaryDir m_root;
    // Counts up over the whole run and is never reset, so the rows of one test get different
    // folders too: home1, home2 and so on.
    int m_dirs = 0;

    // A fresh, empty data folder for each use.
    QString newAppDir()
    {
        const QString dir = m_root.filePath(QStringLiteral("home%1").arg(++m_dirs));
        // QVERIFY contains a plain return and can't be used in a function with a result, so a
        // failure ends the run here.
        if (!QDir().mkpath(dir)) qFatal("cannot create %s", qPrintable(dir));
        return dir;
    }

private Q_SLOTS:
    // When this check fails, Qt Test runs none of the other tests, so they may take the temporary
    // folder for granted.
    void initTestCase() { QVERIFY(m_root.isValid()); }

    // Without a file, load() must give exactly the defaults. Some are also checked one by one,
    // because the first comparison would still pass if defaults() itself changed.
    void firstStartDefaults()
    {
        const QString appdir = newAppDir();
        const ConfigValues v = ConfigStore::load(appdir);
        QVERIFY(v == ConfigStore::defaults());

        QCOMPARE(v.lasttab, 2);
        QVERIFY(!v.savepath.isEmpty());
        // The path is held as Latin-1 bytes, so it is decoded the same way before the file system
        // is asked.
        QVERIFY(QFileInfo(QString::fromLatin1(v.savepath)).isDir());
        QCOMPARE(v.proxyserver, "127.0.0.1"_ba);
        QCOMPARE(v.proxyport, "1080"_ba);
        QVERIFY(v.sameuser);
        QVERIFY(v.autowrap);
        QVERIFY(!v.closedlwind && !v.useproxy && !v.socksproxy && !v.nomotd);
        // The field holds a position in the list of choices, not the number itself, so the text at
        // that position is compared.
        QCOMPARE(SearchOptions::entry(SearchOptions::maxresult(), v.maxresult), "100"_ba);
        for (int p : {v.compare1, v.compare2, v.compare3, v.speed, v.br, v.fre})
            QCOMPARE(p, 0);
        QCOMPARE(v.verstring, "TRW v0.2 b0023"_ba);
        QCOMPARE(v.columnwidths,
                 (std::array<int, kResultColumns>{1600, 1000, 700, 700, 700, 1400, 1000, 1800}));
        // These test for "no value", which is not the same as 0: an edge of 0 is saved as
        // "left=0", one without a value as "left=".
        QVERIFY(!v.left && !v.top && !v.width && !v.height);
        QVERIFY(v.directoryhost.isEmpty() && v.bannerhost.isEmpty());
        for (const QByteArray& slot : v.searchhistory)
            QVERIFY(slot.isEmpty());
        // Loading must not create the file; only a save does.
        QVERIFY(!QFile::exists(ConfigStore::filePath(appdir)));
    }

    // The download folder stands in for "c:\": the desktop's one when it exists, else
    // the home folder.
    void defaultDownloadFolder()
    {
        // The guard comes before the first qputenv, so the real home folder is back for the tests
        // that follow.
        EnvGuard env({"HOME", "XDG_CONFIG_HOME"});
        const QString home = newAppDir();
        qputenv("HOME", QFile::encodeName(home));
        // On Linux desktops a file in the configuration folder can give the download folder
        // another name. Pointing to a folder without one keeps the settings of whoever runs the
        // test out of the result.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"_L1));

        // Downloads doesn't exist yet, so the home folder is expected. The second comparison, in
        // the same process, shows that defaults() looks at the disk on each call and doesn't keep
        // its first answer.
        QCOMPARE(ConfigStore::defaults().savepath, QDir::toNativeSeparators(home).toLatin1());
        QVERIFY(QDir(home).mkdir(QStringLiteral("Downloads")));
        QCOMPARE(ConfigStore::defaults().savepath,
                 QDir::toNativeSeparators(home + "/Downloads"_L1).toLatin1());
    }

    // The data folder and the file in it: one separator between them whatever the
    // setting ends with, the root included, and created when missing.
    void dataFolder_data()
    {
        QTest::addColumn<QString>("home");     // TRW_HOME; "" leaves it unset
        // An expected value that ends in '/' and is longer than "/" is only the start of the path;
        // the others must match in full.
        QTest::addColumn<QString>("expected"); // relative to the test's folder unless absolute
        QTest::newRow("new folder, trailing slash") << u"made/here/"_s << u"made/here"_s;
        QTest::newRow("root") << u"/"_s << u"/"_s;
        // "made" doesn't exist in this row's fresh folder, yet "made/../rel" has to end up as
        // "rel" directly below it.
        QTest::newRow("relative with dots") << u"made/../rel"_s << u"rel"_s;
        QTest::newRow("unset: the configuration folder") << QString() << u"cfg/"_s;
    }
    void dataFolder()
    {
        QFETCH(QString, home);
        QFETCH(QString, expected);
        EnvGuard env({"TRW_HOME", "XDG_CONFIG_HOME"});
        const QString base = newAppDir();
        // Relative settings are resolved against the working folder, so the test moves into its
        // own folder first.
        CurrentDirGuard cwd(base);
        QVERIFY(cwd.ok());
        // Set in every row, so that the row without TRW_HOME creates its folder below the test
        // folder and not in the user's real configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/cfg"_L1));
        if (home.isEmpty())
            qunsetenv("TRW_HOME");
        else
            qputenv("TRW_HOME", QFile::encodeName(home));

        // Starts with a text so that the next check proves that success clears the message; an
        // empty start would pass even if it was never touched.
        QString error = u"stale"_s;
        const QString dir = ResolveAppDir(&error);
        QCOMPARE(error, QString());
        // The size check sends the root row to the exact comparison. For "cfg/" the path has to
        // begin with the test folder plus "/cfg/", and what follows is left open.
        if (expected.endsWith(u'/') && expected.size() > 1)
            QVERIFY2(dir.startsWith(base + u'/' + expected), qPrintable(dir)); // + app name
        else
            QCOMPARE(dir, expected.startsWith(u'/') ? expected : base + u'/' + expected);
        QVERIFY(QFileInfo(dir).isDir());
        const QString file = ConfigStore::filePath(dir);
        // The root already ends in a separator, so simply appending would give "//TRW.ini".
        QCOMPARE(file, dir == "/"_L1 ? u"/TRW.ini"_s : dir + "/TRW.ini"_L1);
    }

    void dataFolderThatCannotBeMadeIsReported()
    {
        EnvGuard env({"TRW_HOME"});
        const QString base = newAppDir();
        // A plain file stands where a parent folder is needed, so creating "plain/sub" fails for
        // every user. Missing write permission would not stop root.
        writeAll(base + "/plain"_L1, "x"_ba);
        qputenv("TRW_HOME", QFile::encodeName(base + "/plain/sub"_L1));
        QString error;
        // The wanted path is returned even on failure; only the error text tells the caller that
        // the folder isn't there.
        QCOMPARE(ResolveAppDir(&error), base + "/plain/sub"_L1);
        QVERIFY(error.contains(base + "/plain/sub"_L1));
    }

    void saveWritesExactLayout()
    {
        const QString appdir = newAppDir();
        // save() returns the reason for a failure, so an empty string means success. Comparing
        // with one prints the reason when the test fails.
        QCOMPARE(ConfigStore::save(appdir, populated(), kTallScreen), QString());
        QCOMPARE(readAll(ConfigStore::filePath(appdir)), kPopulatedFile);
    }

    // A first start saved at once: the defaults in the same layout; unknown window
    // values are left empty so that the next start keeps the window's own geometry.
    void saveOfDefaults()
    {
        ConfigValues v;
        // A fixed path keeps the expected bytes independent of the home folder of the machine that
        // runs the test.
        v.savepath = "/home/u"_ba;
        const QByteArray bytes = ConfigStore::serialize(v, kTallScreen);
        QVERIFY(bytes.startsWith("[CFG]\r\nclosedlwind=0\r\nsavepath=/home/u\r\ntname=\r\n"
                                 "tpass=\r\ndlname=\r\ndlpass=\r\nsameuser=1\r\n"_ba));
        QVERIFY(
            bytes.contains("\r\nproxyserver=127.0.0.1\r\nproxyport=1080\r\n"
                           "verstring=TRW v0.2 b0023\r\nglobalignore=\r\nnomotd=0\r\n"
                           "autowrap=true\r\nLastTAB=2\r\ndirectoryhost=\r\n"
                           "directoryport=80\r\nbannerhost=\r\nsocks5user=\r\nsocks5passwd=\r\n\r\n"
                           "[SearchHistory]\r\n"_ba));
        QVERIFY(bytes.contains("[ColumnHeaders]\r\n1=1600\r\n2=1000\r\n3=700\r\n4=700\r\n"
                               "5=700\r\n6=1400\r\n7=1000\r\n8=1800\r\n\r\n"_ba));
        // The 6 is the position of the default choice in the list, not a number of results.
        QVERIFY(bytes.contains("[Options]\r\nmaxresult=6\r\ncompare1=0\r\n"_ba));
        QVERIFY(bytes.endsWith("[Window]\r\nleft=\r\ntop=\r\nwidth=\r\nheight=\r\n"_ba));
        // No bare LF anywhere: every line ends in CR LF.
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    }

    // Both edges become 0 when they are below -60. The top edge also becomes 0 from the screen
    // height minus 1000 on, here 11520 - 1000 = 10520.
    void windowEdges_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<QByteArray>("leftLine");
        QTest::addColumn<QByteArray>("topLine");
        QTest::newRow("inside") << 120 << 450 << 11520 << "left=120"_ba
                                << "top=450"_ba;
        QTest::newRow("-60 is still kept") << -60 << -60 << 11520 << "left=-60"_ba
                                           << "top=-60"_ba;
        QTest::newRow("below -60") << -61 << -61 << 11520 << "left=0"_ba
                                   << "top=0"_ba;
        // 10519 is the largest top edge kept on this screen; the next row, one higher, is moved to
        // 0.
        QTest::newRow("top just above the bottom band") << 0 << 10519 << 11520 << "left=0"_ba
                                                        << "top=10519"_ba;
        QTest::newRow("top at screen height - 1000") << 0 << 10520 << 11520 << "left=0"_ba
                                                     << "top=0"_ba;
        // The left edge has no upper limit tied to the screen height, so 5000 stays while the top
        // edge is reset.
        QTest::newRow("top below the screen") << 5000 << 20000 << 11520 << "left=5000"_ba
                                              << "top=0"_ba;
    }
    void windowEdges()
    {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, screenHeight);
        QFETCH(QByteArray, leftLine);
        QFETCH(QByteArray, topLine);
        // Width and height come from here and must stay 9000 and 7000 in every row, since only the
        // edges are corrected.
        ConfigValues v = populated();
        v.left = left;
        v.top = top;
        const QByteArray bytes = ConfigStore::serialize(v, screenHeight);
        QCOMPARE(windowLine(bytes, "left"), leftLine);
        QCOMPARE(windowLine(bytes, "top"), topLine);
        QCOMPARE(windowLine(bytes, "width"), "width=9000"_ba);
        QCOMPARE(windowLine(bytes, "height"), "height=7000"_ba);
    }

    void roundTrip()
    {
        const QString appdir = newAppDir();
        const ConfigValues written = populated();
        QCOMPARE(ConfigStore::save(appdir, written, kTallScreen), QString());
        const ConfigValues read = ConfigStore::load(appdir);
        // Compared as bytes first, because a failure then shows the file text.
        QCOMPARE(ConfigStore::serialize(read, kTallScreen), kPopulatedFile);
        // Needed as well, because serialize() corrects window edges: two different values below
        // -60 would both be written as 0 and look equal in the file form.
        QVERIFY(read == written);
    }

    // A text with a line break must not smuggle a key of its own into the file.
    void lineBreakInTextStaysOneValue()
    {
        const QString appdir = newAppDir();
        ConfigValues v;
        v.savepath = "/tmp"_ba;
        // CR and LF each become one space. The CR LF after "eve" therefore gives two spaces and
        // the single LF before "useproxy" gives one, and all of it is read back as the name.
        v.tname = "eve\r\nclosedlwind=1\nuseproxy=1"_ba;
        QCOMPARE(ConfigStore::save(appdir, v, kTallScreen), QString());
        const ConfigValues read = ConfigStore::load(appdir);
        QCOMPARE(read.tname, "eve  closedlwind=1 useproxy=1"_ba);
        QVERIFY(!read.closedlwind);
        QVERIFY(!read.useproxy);
    }

    // Each row is a file body; everything not named in it must come out as a default.
    void readValues_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ConfigValues>("expected");
        const ConfigValues def = ConfigStore::defaults();
        // Gives a copy of the defaults with one change applied, so that a row names only what its
        // file alters. It refers to def, which is fine as the lambda is used only inside this
        // function.
        auto with = [&def](auto change) {
            ConfigValues v = def;
            change(v);
            return v;
        };

        QTest::newRow("empty file") << QByteArray() << def;
        // The literal carries its own length, so the zero byte at the start doesn't cut the data
        // short.
        QTest::newRow("not an INI file") << "\x00\xff\x01garbage\r\n=\r\n[\r\n"_ba << def;
        // A key without a text counts as absent. This matters for sameuser and autowrap, which are
        // on by default and must not be switched off by an empty value.
        QTest::newRow("empty values") << "[CFG]\r\nsameuser=\r\nautowrap=\r\nproxyport=\r\n"
                                         "savepath=\r\n[Options]\r\nmaxresult=\r\n"_ba
                                      << def;
        // Only the exact texts "0" and "1" count; even "01" is refused. sameuser stays ticked and
        // the others stay clear, as their defaults are.
        QTest::newRow("check boxes other than 0 and 1")
            << "[CFG]\r\nsameuser=yes\r\nclosedlwind=2\r\nuseproxy=-1\r\nnomotd=01\r\n"_ba << def;
        QTest::newRow("check boxes ticked and cleared")
            << "[CFG]\r\nsameuser=0\r\nclosedlwind=1\r\nontop2=1\r\n"_ba << with([](auto& v) {
                   v.sameuser = false;
                   v.closedlwind = true;
                   v.ontop2 = true;
               });
        // This key is stored as a word, "true" or "false", unlike the other boxes with 0 and 1.
        QTest::newRow("autowrap false")
            << "[CFG]\r\nautowrap=false\r\n"_ba << with([](auto& v) { v.autowrap = false; });
        // Compared exactly: other texts leave the box in its design state, clear.
        QTest::newRow("autowrap TRUE")
            << "[CFG]\r\nautowrap=TRUE\r\n"_ba << with([](auto& v) { v.autowrap = false; });
        // Even a 1, which ticks the other boxes, clears this one. Only a missing or empty value
        // falls back to the default, which is on.
        QTest::newRow("autowrap 1")
            << "[CFG]\r\nautowrap=1\r\n"_ba << with([](auto& v) { v.autowrap = false; });
        // Valid tabs are 0 to 2. The default is 2, so 0 shows that the value was really read and
        // not replaced.
        QTest::newRow("LastTAB in range")
            << "[CFG]\r\nLastTAB=0\r\n"_ba << with([](auto& v) { v.lasttab = 0; });
        QTest::newRow("LastTAB outside") << "[CFG]\r\nLastTAB=3\r\n"_ba << def;
        QTest::newRow("LastTAB negative") << "[CFG]\r\nLastTAB=-1\r\n"_ba << def;
        // Positions count from 0, so maxresult=16 is the 17th entry. The next row goes one further
        // in each list and must give the defaults, not the nearest valid position.
        QTest::newRow("last entry of each list")
            << "[Options]\r\nmaxresult=16\r\ncompare1=3\r\ncompare2=3\r\ncompare3=3\r\n"
               "speed=11\r\nbr=14\r\nfre=9\r\n"_ba
            << with([](auto& v) {
                   v.maxresult = 16;
                   v.compare1 = v.compare2 = v.compare3 = 3;
                   v.speed = 11;
                   v.br = 14;
                   v.fre = 9;
               });
        QTest::newRow("one past the end of each list")
            << "[Options]\r\nmaxresult=17\r\ncompare1=4\r\ncompare2=4\r\ncompare3=4\r\n"
               "speed=12\r\nbr=15\r\nfre=10\r\n"_ba
            << def;
        // Servers at once: 1 to 32; anything else is the single walk.
        QTest::newRow("parallel at its bounds")
            << "[Options]\r\nparallel=32\r\n"_ba << with([](auto& v) { v.parallel = 32; });
        // Equal to the defaults because 1 is the default itself, not because the value was
        // refused.
        QTest::newRow("parallel 1") << "[Options]\r\nparallel=1\r\n"_ba << def;
        QTest::newRow("parallel 0") << "[Options]\r\nparallel=0\r\n"_ba << def;
        QTest::newRow("parallel 33") << "[Options]\r\nparallel=33\r\n"_ba << def;
        // The whole text has to be a number; a leading 4 must not be taken from "4x".
        QTest::newRow("parallel no number") << "[Options]\r\nparallel=4x\r\n"_ba << def;
        // The upper bound is 20. Values outside, such as 21 or 0 in the next rows, give the
        // default and are not pulled to the nearest bound.
        QTest::newRow("downloads at its bounds")
            << "[Options]\r\ndownloads=20\r\n"_ba << with([](auto& v) { v.downloads = 20; });
        QTest::newRow("downloads 21") << "[Options]\r\ndownloads=21\r\n"_ba << def;
        QTest::newRow("downloads 0") << "[Options]\r\ndownloads=0\r\n"_ba << def;
        // Names: 0 Automatic, 1 Latin-1, 2 UTF-8; anything else is Automatic.
        QTest::newRow("encoding Latin-1")
            << "[Options]\r\nencoding=1\r\n"_ba << with([](auto& v) { v.encoding = 1; });
        QTest::newRow("encoding 3") << "[Options]\r\nencoding=3\r\n"_ba << def;
        QTest::newRow("encoding name") << "[Options]\r\nencoding=UTF-8\r\n"_ba << def;
        // The last number doesn't fit in 32 bits. It must give the default and not wrap round to
        // some position that happens to be valid.
        QTest::newRow("positions that are no numbers")
            << "[Options]\r\nmaxresult=lots\r\nspeed=-1\r\nbr=2x\r\nfre=99999999999\r\n"_ba << def;
        // Several of these are numbers to a general floating-point parser, such as 1e9, inf and
        // nan, so a successful conversion alone isn't enough to accept a width.
        QTest::newRow("column widths that are no sane numbers")
            << "[ColumnHeaders]\r\n1=wide\r\n2=1e9\r\n3=inf\r\n4=nan\r\n5=-5\r\n"
               "6=99999999999\r\n7=0x20\r\n"_ba
            << def;
        // Older files hold twips written with the locale's decimal separator.
        QTest::newRow("column widths with fractions")
            << "[ColumnHeaders]\r\n1=1234.6\r\n2=987,4\r\n8=0\r\n"_ba << with([](auto& v) {
                   v.columnwidths[0] = 1235;
                   v.columnwidths[1] = 987;
                   v.columnwidths[7] = 0;
               });
        // A width or height must be above 0, while a negative edge is allowed, as the next row
        // shows.
        QTest::newRow("window values unusable")
            << "[Window]\r\nleft=abc\r\ntop=1e5\r\nwidth=0\r\nheight=-20\r\n"_ba << def;
        // Reading keeps -200 although a save would write 0, as the -60 limit is applied only on
        // writing. 9000.5 is rounded up to 9001, and 1 is accepted as a height.
        QTest::newRow("window values usable")
            << "[Window]\r\nleft=-200\r\ntop=15\r\nwidth=9000.5\r\nheight=1\r\n"_ba
            << with([](auto& v) {
                   v.left = -200;
                   v.top = 15;
                   v.width = 9001;
                   v.height = 1;
               });
        // Keys 1 to 9 are slots 1 to 9 and key 0 is the tenth, so "0" fills index 9. The key "10"
        // names no slot and is ignored.
        QTest::newRow("history slot 10 under key 0")
            << "[SearchHistory]\r\n0=oldest\r\n1=newest\r\n10=not a slot\r\n"_ba
            << with([](auto& v) {
                   v.searchhistory[0] = "newest"_ba;
                   v.searchhistory[9] = "oldest"_ba;
               });
        // Besides case and order, this covers blanks around '=' and at the end of a line, which
        // are dropped, and a pair of quotes around a value, which is removed.
        QTest::newRow("sections and keys in other case and order, LF only")
            << "[window]\nWIDTH=500\n[cfg]\nTName = bob \nTPASS=\"x y\"\n"_ba << with([](auto& v) {
                   v.width = 500;
                   v.tname = "bob"_ba;
                   v.tpass = "x y"_ba;
               });
        QTest::newRow("keys of another section are not ours")
            << "[Other]\r\ntname=mallory\r\n[CFG]\r\n"_ba << def;
    }
    void readValues()
    {
        QFETCH(QByteArray, file);
        QFETCH(ConfigValues, expected);
        const QString appdir = newAppDir();
        // Written directly, not through save(), so that load() meets texts that save() would not
        // produce.
        writeAll(ConfigStore::filePath(appdir), file);
        const ConfigValues read = ConfigStore::load(appdir);
        // The file form shows which key differs.
        QCOMPARE(ConfigStore::serialize(read, kTallScreen),
                 ConfigStore::serialize(expected, kTallScreen));
        // Finds what the file form hides: a left edge of -200 is serialized as 0, so a reader that
        // wrongly gave -100 would still pass the check above.
        QVERIFY(read == expected);
    }

    // A file far beyond anything we write is not ours: read as if missing.
    void oversizedFileReadAsMissing()
    {
        const QString appdir = newAppDir();
        QByteArray bytes = "[CFG]\r\ntname=alice\r\n"_ba;
        // The padding alone is as long as the limit, so the 20 bytes in front put the file over
        // it. Those bytes are valid, so an empty name proves that the file is refused as a whole
        // and not read up to the limit.
        bytes += QByteArray(ConfigStore::kMaxFileBytes, ' ');
        writeAll(ConfigStore::filePath(appdir), bytes);
        QCOMPARE(ConfigStore::load(appdir).tname, QByteArray());
    }

    // The file holds passwords, so only its owner may read or write it, both when it is new and
    // when it replaces an older one.
    void permissionsOwnerOnly()
    {
        const QString appdir = newAppDir();
        const QString path = ConfigStore::filePath(appdir);
        QCOMPARE(ConfigStore::save(appdir, populated(), kTallScreen), QString());
        QCOMPARE(modeBits(path), 0600);

        // A file another program left readable by everyone is narrowed on rewrite.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
        // Confirms that the mode really was widened; otherwise the 0600 check after the next save
        // would prove nothing.
        QCOMPARE(modeBits(path), 0644);
        QCOMPARE(ConfigStore::save(appdir, ConfigValues(), kTallScreen), QString());
        QCOMPARE(modeBits(path), 0600);
        // The first save stored "alice". An empty name now shows that the second save replaced the
        // content too, not only the mode.
        QCOMPARE(ConfigStore::load(appdir).tname, QByteArray());
    }

    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("write fails midway") << QStringLiteral("limit");
        QTest::newRow("target is a folder") << QStringLiteral("folder");
        QTest::newRow("data folder missing") << QStringLiteral("missing");
    }
    void failedWriteKeepsOldFile()
    {
        QFETCH(QString, how);
        const QString appdir = newAppDir();
        const QString path = ConfigStore::filePath(appdir);
        ConfigValues next = populated();
        // A text that is easy to recognize, used at the end to check that no error message repeats
        // a password.
        next.tpass = "new-secret-pw"_ba;

        QString reason;
        if (how == "limit"_L1) {
            ConfigValues old;
            old.savepath = "/old"_ba;
            QCOMPARE(ConfigStore::save(appdir, old, kTallScreen), QString());
            const QByteArray oldBytes = readAll(path);
            // The old file has to be longer than the 64 bytes allowed below, so that a partly
            // written replacement can't be mistaken for it.
            QVERIFY(oldBytes.size() > 100);
            {
                // The new content is far longer than 64 bytes, so writing it fails on the way. The
                // inner block ends the limit right after the save, before the files are checked.
                FileSizeLimit limit(64);
                QVERIFY(limit.ok());
                reason = ConfigStore::save(appdir, next, kTallScreen);
            }
            QCOMPARE(readAll(path), oldBytes);
            QCOMPARE(modeBits(path), 0600);
            // No half-written temporary file stays behind.
            QCOMPARE(QDir(appdir).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("TRW.ini")});
        } else if (how == "folder"_L1) {
            // A folder already has the file's name, so the new file can't take its place. The save
            // must report that and leave the folder alone.
            QVERIFY(QDir(appdir).mkdir(QStringLiteral("TRW.ini")));
            reason = ConfigStore::save(appdir, next, kTallScreen);
            QVERIFY(QFileInfo(path).isDir());
        } else {
            // save() must not create the data folder itself; that is done earlier, when
            // ResolveAppDir picks it.
            const QString missing = appdir + "/not/there"_L1;
            reason = ConfigStore::save(missing, next, kTallScreen);
            QVERIFY(!QFileInfo::exists(missing));
        }
        QVERIFY2(!reason.isEmpty(), "a failed write must say why");
        QVERIFY(!reason.contains("new-secret-pw"_L1));
    }

    // The ignore list grows with every word the user adds. Cut at the classic value
    // length it would come back with a fragment ("re" of "remix") that ignores far more
    // than was chosen; the other texts keep the classic length, as the engine reads it.
    void longIgnoreListReadWhole()
    {
        const QString appdir = newAppDir();
        ConfigValues v = ConfigStore::defaults();
        QByteArrayList words;
        // Gives "remix0" to "remix39": 10 words of 6 bytes, 30 of 7 and 39 spaces, 309 bytes in
        // all and so well over 254.
        for (int i = 0; i < 40; ++i)
            words.append("remix" + QByteArray::number(i));
        v.globalignore = words.join(' ');
        QVERIFY(v.globalignore.size() > 254);
        // The same file also holds a name that is too long, which shows that the longer limit
        // belongs to the ignore list and not to every text: 300 bytes go in and 254 come back.
        v.tname = QByteArray(300, 'n');
        QCOMPARE(ConfigStore::save(appdir, v, kTallScreen), QString());

        const ConfigValues read = ConfigStore::load(appdir);
        QCOMPARE(read.globalignore, v.globalignore);
        QCOMPARE(read.tname, QByteArray(254, 'n'));
    }

    // --- start-up steps of the client core -------------------------------------------

    // The windowless search runs on the file's values alone, so the start-up firewall
    // rule must hold there too: no SOCKS5 unless the firewall box is ticked.
    void loadAppliesFirewallRule_data()
    {
        // The expected value for SOCKS5 is true only when the file ticks both boxes. An absent
        // firewall key counts as not ticked.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("firewall");
        QTest::addColumn<bool>("socks");
        QTest::newRow("socks without firewall")
            << "[CFG]\r\nuseproxy=0\r\nsocksproxy=1\r\n"_ba << false << false;
        QTest::newRow("socks, firewall key absent")
            << "[CFG]\r\nsocksproxy=1\r\n"_ba << false << false;
        QTest::newRow("firewall without socks")
            << "[CFG]\r\nuseproxy=1\r\nsocksproxy=0\r\n"_ba << true << false;
        QTest::newRow("firewall and socks")
            << "[CFG]\r\nuseproxy=1\r\nsocksproxy=1\r\n"_ba << true << true;
    }
    void loadAppliesFirewallRule()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, firewall);
        QFETCH(bool, socks);
        const QString appdir = newAppDir();
        // Each row ends inside [CFG] with a line break, so the keys added here land in the same
        // section. The blank before 9050 must not stop the port from being read as a number.
        writeAll(ConfigStore::filePath(appdir),
                 file + "proxyserver=192.0.2.8\r\nproxyport= 9050\r\ntname=ann\r\n"
                        "tpass=pw\r\nverstring=v2.0 BETA 6\r\n"_ba);
        ClientCore core(appdir);
        // Start from the opposite, so that nothing passes because it was already so.
        core.trw1().setUseSocks5(!socks);
        core.trw1().setBehindaFirewall(!firewall);
        // load() corrects the settings, which is checked first; Apply() then hands them to the
        // engine, which is checked after it. Keeping the steps apart shows which one failed.
        core.load();
        QCOMPARE(core.config().useproxy, firewall);
        QCOMPARE(core.config().socksproxy, socks);

        core.Apply();
        const trw& t = core.trw1();
        QCOMPARE(t.BehindaFirewall(), firewall);
        QCOMPARE(t.UseSocks5(), socks);
        QCOMPARE(t.NapsterUsername(), "ann"_ba);
        QCOMPARE(t.NapsterPassword(), "pw"_ba);
        QCOMPARE(t.NapsterVersionString(), "v2.0 BETA 6"_ba);
        QCOMPARE(t.SocksHost(), "192.0.2.8"_ba);
        QCOMPARE(t.SocksPort(), 9050);
    }

    // Each expected line starts with its kind, here 3. The heading and "EOF" frame the content
    // even when the file is empty.
    void showreadme_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArrayList>("lines");
        // Blank lines and leading blanks are kept, and a last line without a break is still
        // listed.
        QTest::newRow("CR LF lines, last without break")
            << "first line\r\n\r\n  indented\r\nlast"_ba
            << QByteArrayList{"3|Listing Public0023.txt...",
                              "3|first line",
                              "3|",
                              "3|  indented",
                              "3|last",
                              "3|EOF"};
        // The break at the end closes the line "b" and doesn't add an empty line after it.
        QTest::newRow("LF lines") << "a\nb\n"_ba
                                  << QByteArrayList{"3|Listing Public0023.txt...", "3|a", "3|b",
                                                    "3|EOF"};
        QTest::newRow("empty file")
            << QByteArray() << QByteArrayList{"3|Listing Public0023.txt...", "3|EOF"};
    }
    void showreadme()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArrayList, lines);
        const QString work = newAppDir();
        writeAll(QDir(work).filePath(QStringLiteral("Public0023.txt")), content);
        // The file is looked up in the working folder, not in the data folder.
        ClientCore core(newAppDir());
        // A spy records only what is emitted after it is created, so it has to come before the
        // call.
        QSignalSpy spy(&core.log(), &MessageLog::lineAdded);
        CurrentDirGuard cwd(work);
        QVERIFY(cwd.ok());
        core.showreadme();
        QCOMPARE(loggedLines(spy), lines);
    }

    // Without a readable plain file nothing is logged: missing, a folder, or a device
    // that would pour out lines without end.
    void showreadmeSkipsWhatIsNoFile()
    {
        // One folder serves as data folder and working folder, so the file would be found
        // whichever of the two was searched.
        const QString work = newAppDir();
        ClientCore core(work);
        QSignalSpy spy(&core.log(), &MessageLog::lineAdded);
        CurrentDirGuard cwd(work);
        QVERIFY(cwd.ok());
        const QString name = QStringLiteral("Public0023.txt");
        core.showreadme();
        QVERIFY(QDir(work).mkdir(name));
        core.showreadme();
        // The folder has to go first, since the link takes the same name.
        QVERIFY(QDir(work).rmdir(name));
        // The link can be opened and read like a file but never ends, so the type of the target
        // has to be checked before reading; otherwise this test would not finish.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QDir(work).filePath(name)));
        core.showreadme();
        // One spy covers all three calls, so a line logged by any of them fails the test.
        QCOMPARE(loggedLines(spy), QByteArrayList());
    }

    // A failed "Save && Apply" keeps the old file and the new values, and says so in the
    // log without the password.
    void failedSaveIsLoggedAndKeepsValues()
    {
        const QString appdir = newAppDir();
        // A folder in the file's place makes the save fail without changing any permissions, so it
        // works for root too.
        QVERIFY(QDir(appdir).mkdir(QStringLiteral("TRW.ini")));
        ClientCore core(appdir);
        QSignalSpy spy(&core.log(), &MessageLog::lineAdded);
        ConfigValues next = populated();
        next.tpass = "new-secret-pw"_ba;
        QVERIFY(!core.savealltoini(next, kTallScreen));
        QVERIFY(core.config() == next);
        const QByteArrayList lines = loggedLines(spy);
        QCOMPARE(lines.size(), 1);
        // The failure is logged as kind 1, not as the kind 3 used for listing a text, and it has
        // to name the file concerned.
        QVERIFY2(lines.first().startsWith("1|") && lines.first().contains("TRW.ini"),
                 lines.first().constData());
        QVERIFY(!lines.first().contains("new-secret-pw"));

        // With the obstacle gone the same object must be able to save. The spy still holds one
        // line, so a successful save logs nothing.
        QVERIFY(QDir(appdir).rmdir(QStringLiteral("TRW.ini")));
        QVERIFY(core.savealltoini(next, kTallScreen));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(readAll(ConfigStore::filePath(appdir)), ConfigStore::serialize(next, kTallScreen));
    }

    // --- the settings object -----------------------------------------------------------

    // Each edit is signalled to the readers it concerns, and only to them; an edit that
    // changes nothing (also one the firewall rule undoes) signals nothing.
    void settingsSignalWhatChanged_data()
    {
        // The four numbers are how often each signal must be sent for one edit. The general one,
        // "changed", accompanies every real change.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("connection");
        QTest::addColumn<int>("search");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("changed");
        QTest::newRow("password") << u"tpass"_s << 1 << 0 << 0 << 1;
        QTest::newRow("directory port") << u"directoryport"_s << 1 << 0 << 0 << 1;
        QTest::newRow("no motd") << u"nomotd"_s << 0 << 1 << 0 << 1;
        QTest::newRow("ignore words") << u"globalignore"_s << 0 << 1 << 0 << 1;
        QTest::newRow("bitrate") << u"br"_s << 0 << 0 << 1 << 1;
        // This value concerns none of the three special signals, so only the general one is sent.
        QTest::newRow("engine only") << u"ontop2"_s << 0 << 0 << 0 << 1;
        QTest::newRow("same values") << u"nothing"_s << 0 << 0 << 0 << 0;
        // The firewall box is clear, so the rule takes the tick away again and the settings end up
        // as they were. That must count as no change.
        QTest::newRow("socks without firewall") << u"socksproxy"_s << 0 << 0 << 0 << 0;
    }
    void settingsSignalWhatChanged()
    {
        QFETCH(QString, edit);
        QFETCH(int, connection);
        QFETCH(int, search);
        QFETCH(int, options);
        QFETCH(int, changed);
        ClientSettings settings;
        ConfigValues v = settings.values();
        // The socksproxy row depends on this: with the firewall box ticked, the edit would be a
        // real change.
        QVERIFY(!v.useproxy);
        QSignalSpy connectionSpy(&settings, &ClientSettings::connectionChanged);
        QSignalSpy searchSpy(&settings, &ClientSettings::searchSettingsChanged);
        QSignalSpy optionsSpy(&settings, &ClientSettings::searchOptionsChanged);
        QSignalSpy changedSpy(&settings, &ClientSettings::changed);
        // At most one of these applies per row; the edit "nothing" matches none, so the same
        // values are set again.
        if (edit == "tpass"_L1) v.tpass = "pw"_ba;
        if (edit == "directoryport"_L1) v.directoryport = "8080"_ba;
        if (edit == "nomotd"_L1) v.nomotd = true;
        if (edit == "globalignore"_L1) v.globalignore = "live"_ba;
        if (edit == "br"_L1) v.br = 3;
        if (edit == "ontop2"_L1) v.ontop2 = true;
        if (edit == "socksproxy"_L1) v.socksproxy = true;
        settings.setValues(v);
        QCOMPARE(connectionSpy.count(), connection);
        QCOMPARE(searchSpy.count(), search);
        QCOMPARE(optionsSpy.count(), options);
        QCOMPARE(changedSpy.count(), changed);
        // Holds in every row, since none of them ticks the firewall box.
        QVERIFY(!settings.values().socksproxy);
    }

    // Clearing the firewall box takes SOCKS5 down in the settings themselves, so every
    // reader (the connectors after "Apply", the saved file) agrees with the page.
    void settingsFirewallRuleOnEdit()
    {
        const QString appdir = newAppDir();
        ClientSettings settings;
        ConfigValues v = settings.values();
        // SOCKS5 has to be on first, or the later check that it went down would prove nothing.
        v.useproxy = v.socksproxy = true;
        settings.setValues(v);
        QVERIFY(settings.values().socksproxy);
        // Only the firewall box is cleared; v still asks for SOCKS5, so it must be setValues()
        // that takes it out.
        v.useproxy = false;
        settings.setValues(v);
        QVERIFY(!settings.values().socksproxy);
        QCOMPARE(settings.save(appdir, kTallScreen), QString());
        const QByteArray file = readAll(ConfigStore::filePath(appdir));
        QVERIFY(file.contains("\r\nuseproxy=0\r\nsocksproxy=0\r\n"));
    }

    // Started in a preset method (trw --search --method wrapster), the search sends the
    // preset, while the settings keep the stored bitrate and frequency as the user's own.
    void presetMethodAtLoadKeepsStoredOptions()
    {
        const QString appdir = newAppDir();
        // The stored positions are not 0, the default, so they can be told from both the defaults
        // and the preset.
        writeAll(ConfigStore::filePath(appdir),
                 "[Options]\r\nmaxresult=3\r\ncompare2=3\r\nbr=3\r\ncompare3=1\r\nfre=2\r\n"_ba);
        ClientCore core(appdir);
        core.load(SearchOptions::WrapsterSearch);
        // Changing the text must neither drop the preset from the form nor carry it over into the
        // settings.
        core.driver().setSearchText("song"_ba); // a form change after the start
        const SearchForm& form = core.driver().form();
        // The preset leaves the number of results alone, so the stored position 3 reaches the
        // form, while the bitrate comes from the preset.
        QCOMPARE(form.maxresult, 3);
        QCOMPARE(SearchOptions::entry(SearchOptions::bitrate(), form.br), "32 KB/s"_ba);
        // These are the positions from the file, unchanged, so a later save would not replace the
        // user's choice with the preset.
        const SearchOptionPositions own = core.config().searchOptions();
        QCOMPARE(own.maxresult, 3);
        QCOMPARE(own.compare2, 3);
        QCOMPARE(own.br, 3);
        QCOMPARE(own.compare3, 1);
        QCOMPARE(own.fre, 2);
    }

    // --- search history ------------------------------------------------------------

    void searchHistory_data()
    {
        QTest::addColumn<QByteArrayList>("searches");
        QTest::addColumn<QByteArrayList>("slots");
        QTest::newRow("newest first")
            << QByteArrayList{"a", "b", "c"} << QByteArrayList{"c", "b", "a"};
        QTest::newRow("same twice in a row kept once")
            << QByteArrayList{"a", "a"} << QByteArrayList{"a"};
        // An older copy further down is neither moved nor removed, so "a" appears twice.
        QTest::newRow("only slot 1 is compared")
            << QByteArrayList{"a", "b", "a"} << QByteArrayList{"a", "b", "a"};
        QTest::newRow("empty text ignored")
            << QByteArrayList{"a", "", "b", ""} << QByteArrayList{"b", "a"};
        // There are ten slots, so "11" goes in at the top and "1" drops out at the end.
        QTest::newRow("eleventh pushes the oldest out")
            << QByteArrayList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}
            << QByteArrayList{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"};
    }
    void searchHistory()
    {
        QFETCH(QByteArrayList, searches);
        QFETCH(QByteArrayList, slots);
        SearchHistorySlots history;
        for (const QByteArray& text : searches) {
            // The copy lets the result be checked at every step: it must be true exactly when the
            // slots changed, and so false for an empty text or a repeat of slot 1.
            const SearchHistorySlots before = history;
            const bool changed = setsearchhistory(history, text);
            QCOMPARE(changed, history != before);
        }
        QByteArrayList expected = slots;
        // The history always has its full number of slots, so the shorter expected list is filled
        // up with empty texts before the comparison.
        while (expected.size() < kSearchHistorySlots)
            expected.append(QByteArray());
        QCOMPARE(QByteArrayList(history.begin(), history.end()), expected);
    }

    // Slots read from a file may have gaps; the drop-down shows only the filled ones.
    void searchHistoryEntriesSkipEmptySlots()
    {
        SearchHistorySlots history;
        // These are slots 2 and 10, with gaps before and between them.
        history[1] = "second"_ba;
        history[9] = "tenth"_ba;
        QCOMPARE(searchHistoryEntries(history), (QByteArrayList{"second", "tenth"}));
        // Each slot moves down by one, the empty ones too. "second" goes from index 1 to 2 and
        // "tenth" drops off the end, although there were free slots; gaps are not closed up.
        QVERIFY(setsearchhistory(history, "new"_ba));
        QCOMPARE(searchHistoryEntries(history), (QByteArrayList{"new", "second"}));
    }
};

// Sets up an application object without a user interface, so the tests run without a display.
QTEST_GUILESS_MAIN(TstConfig)
#include "tst_config.moc"
