// SPDX-License-Identifier: GPL-3.0-or-later

#include "download/session/cascadeslot.h"
#include "download/session/enginesession.h"
#include "download/ui/elidedlabel.h"
#include "download/ui/enginewindow.h"
#include "napserver.h"
#include "sharingpeer.h"
#include "testfiles.h"
#include "theme/theme.h"
#include "widgetlookup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// QIcon has no equality operator, so icons are compared by rendering them to a 16 by 16 pixmap and
// turning that into a QImage, whose == compares pixels. A null icon yields a null image, which
// picturesExistAndDiffer() relies on to spot a missing picture.
QImage pictureOf(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

// A data folder with "TRW.ini", a save folder and an info file for one download from a
// sharing peer announced by a scripted server; the session runs with short durations.
struct Rig
{
    // Members are destroyed in reverse order, so the window goes before the session it was built
    // on, and the session before the peer, the server and the folder. Keep this order when adding
    // members.
    QTemporaryDir dir;
    NapServer server;
    SharingPeer peer;
    EngineSession session;
    std::unique_ptr<EngineWindow> form;
    QString infoFile;

    // The constructor prepares everything but does not call session.start(). A test can therefore
    // still change the peer, remove files or attach a signal spy before the download begins. The
    // extra settings are appended inside [CFG], so each one must bring its own line end.
    explicit Rig(const QByteArray& extraSettings = QByteArray(), int fileSize = 5000)
    {
        QByteArray content(fileSize, Qt::Uninitialized);
        // The division by 7 makes the pattern drift, so blocks of 256 bytes do not repeat: byte 0
        // is 0, while byte 256 is 13 * 256 + 36, which is 36 after the cast to char.
        for (int i = 0; i < fileSize; ++i)
            content[i] = char(i * 13 + i / 7);
        peer.content = content;
        peer.dataChunkSize = 700;
        peer.pieceGapMs = 5;
        // The peer must listen before its port is copied into the server's file entry below. In
        // the same way the server listens before its port is written to the info file.
        peer.listen();
        NapServer::SharedFile file;
        file.nick = peer.nick;
        file.path = peer.fileName;
        file.size = fileSize;
        file.dataPort = peer.port();
        server.files = {file};
        server.motdLines.clear();
        server.listen();

        // The folder must exist before the download starts; unwritableFolderEndsWithClose()
        // removes it again to provoke the failure.
        QDir(dir.path()).mkpath(QStringLiteral("save"));
        writeFixture(dir.filePath(QStringLiteral("TRW.ini")),
                     "[CFG]\r\ntname=me\r\ntpass=secret\r\nsavepath=" +
                         QFile::encodeName(dir.filePath(QStringLiteral("save"))) + "\r\n" +
                         extraSettings);
        infoFile = dir.filePath(QStringLiteral("song.TRW"));
        // The filename line holds the peer's path in quotes followed by the size, which is 5000 by
        // default. Nick, path and size are the same as in the server's entry, so the two
        // descriptions of the download agree.
        writeFixture(infoFile, "[TRW Download]\r\nfilename=\"" + peer.fileName + "\" " +
                                   QByteArray::number(fileSize) + "\r\nuser=" + peer.nick +
                                   "\r\nserver=127.0.0.1:" + QByteArray::number(server.port()) +
                                   "\r\n");
        session.setAppDir(dir.path());
        session.setCommandLine(QLatin1Char('"') + infoFile + QLatin1Char('"'));
        session.progressInterval = 40ms;
        session.requestPause = 10ms;
        session.acceptPause = 10ms;
        session.illegalPause = 10ms;
        session.restartDelayFirst = 50ms;
        session.restartDelayMax = 200ms;
        // The window is built and shown before the session starts, so it shows its initial state
        // until a test calls start().
        form = std::make_unique<EngineWindow>(session);
        form->show();
    }

    // The leading :: is needed: inside the struct, this member template hides the helper of the
    // same name, and an unqualified call would find the member instead.
    template <typename T> T* child(const char* name) const { return ::child<T>(form.get(), name); }
    QString text(const char* label) const { return child<QLabel>(label)->text(); }
    // The name must match the last part of the peer's file name, since the download is saved under
    // it inside the save folder.
    QString localFile() const { return dir.filePath(QStringLiteral("save/Artist - Song.mp3")); }
};

} // namespace

// Qt Test runs the private slots in declaration order and calls a test once for each row of its
// _data partner. Some tests drive a bare session's display() directly and need no network; the
// others build a Rig and run a real transfer against the local server and peer. Each test makes
// its own session and window, so no state passes between them.
class TestDlGui : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controlsCarryTheirCaptions_data();
    void controlsCarryTheirCaptions();
    void detailsTogglesTheTwoHeights();
    void logAndStatusFollowTheSession();
    void checkBoxFollowsBothWays();
    void picturesExistAndDiffer();
    void transferEndsWithClose_data();
    void transferEndsWithClose();
    void unwritableFolderEndsWithClose();
    void autoCloseEndsTheProgram();
    void startupErrorBoxHoldsTheEnd();
    void minimizeToTray();
    void longTextsWrapOrElideWithTheirTooltip();
    void escapeClosesOnlyAFinishedWindow();
    void wearsTheMainWindowsTheme();
    void cascadeSlotsAcrossEngines();
    void cascadePositions_data();
    void cascadePositions();
    void ontopSetting_data();
    void ontopSetting();
};

// Each row gives a widget's object name, its caption before the session starts and its designed
// rectangle. Widgets that get their text later, or show none, have an empty caption.
void TestDlGui::controlsCarryTheirCaptions_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("st2") << QByteArray("st2") << "Starting..." << QRect(8, 8, 329, 17);
    QTest::newRow("st1") << QByteArray("st1") << QString() << QRect(8, 24, 329, 17);
    QTest::newRow("pro") << QByteArray("pro") << QString() << QRect(8, 40, 329, 17);
    QTest::newRow("Label5") << QByteArray("Label5")
                            << "Estimated time left:" << QRect(8, 64, 104, 17);
    QTest::newRow("ttimeleft") << QByteArray("ttimeleft") << QString() << QRect(112, 64, 233, 17);
    QTest::newRow("Label2") << QByteArray("Label2") << "Download to:" << QRect(8, 80, 104, 17);
    QTest::newRow("tdldir") << QByteArray("tdldir") << QString() << QRect(112, 80, 233, 17);
    QTest::newRow("Label4") << QByteArray("Label4") << "Transfer rate:" << QRect(8, 96, 104, 17);
    QTest::newRow("tkabs") << QByteArray("tkabs") << QString() << QRect(112, 96, 233, 17);
    // QAbstractButton::text() returns the mnemonic marker too, so the ampersand belongs in the
    // expected caption.
    QTest::newRow("check") << QByteArray("check")
                           << "&Close this dialog box when download completes"
                           << QRect(8, 120, 321, 17);
    QTest::newRow("show_hide_log")
        << QByteArray("show_hide_log") << "Details >>" << QRect(112, 144, 105, 25);
    QTest::newRow("Command1") << QByteArray("Command1") << "Cancel" << QRect(224, 144, 113, 25);
    QTest::newRow("log") << QByteArray("log") << QString() << QRect(8, 176, 337, 121);
}

void TestDlGui::controlsCarryTheirCaptions()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);

    EngineSession session;
    EngineWindow form(session);
    QWidget* w = form.findChild<QWidget*>(QLatin1StringView(name));
    QVERIFY2(w, name.constData());
    QString shown;
    // Labels are tested first because their position is checked loosely, while every other widget
    // must match its rectangle exactly.
    if (auto* l = qobject_cast<QLabel*>(w)) {
        shown = l->text();
        // Captions and values share a row; the value column may move right for a wide font,
        // but never left of its place and never over a clipped caption.
        QCOMPARE(w->y(), geometry.y());
        QVERIFY(w->x() >= geometry.x());
        // An empty label is exempt, as it has no caption that could be clipped.
        QVERIFY(w->sizeHint().width() <= w->width() || shown.isEmpty());
        QVERIFY(w->geometry().right() < form.width());
    } else {
        QCOMPARE(w->geometry(), geometry);
    }
    // The progress bar and the log are neither labels nor buttons, so their text stays empty and
    // matches the empty caption in their rows.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) shown = b->text();
    QCOMPARE(shown, caption);
    QCOMPARE(form.windowTitle(), QStringLiteral("Download"));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean that the collapsed window cannot be resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
}

void TestDlGui::detailsTogglesTheTwoHeights()
{
    EngineSession session;
    EngineWindow form(session);
    form.show();
    auto* button = form.findChild<QPushButton*>(QStringLiteral("show_hide_log"));
    auto* log = form.findChild<QPlainTextEdit*>(QStringLiteral("log"));
    QCOMPARE(form.height(), EngineWindow::collapsedHeight);
    QVERIFY(!log->isVisible());

    // The second round proves that collapsing restores the starting state, including after the
    // window was enlarged and shrunk in between.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(form.height(), EngineWindow::expandedHeight);
        QCOMPARE(button->text(), QStringLiteral("Details <<"));
        QVERIFY(log->isVisible());
        QVERIFY(log->geometry().bottom() < form.height());
        QVERIFY(log->isReadOnly());
        // Opened, the window can grow and its log with it, and no smaller than designed.
        const QRect designed = log->geometry();
        // The log must take up the whole growth: its designed 337 by 121 becomes 537 by 271.
        form.resize(EngineWindow::windowWidth + 200, EngineWindow::expandedHeight + 150);
        // The window system may apply a resize later, so the width is polled before the log is
        // measured.
        QTRY_COMPARE(form.width(), EngineWindow::windowWidth + 200);
        QCOMPARE(log->width(), designed.width() + 200);
        QCOMPARE(log->height(), designed.height() + 150);
        QVERIFY(log->geometry().right() < form.width());
        // A request far below the minimum must be held at the designed expanded size, not ignored
        // or followed.
        form.resize(100, 100);
        QTRY_COMPARE(form.size(), QSize(EngineWindow::windowWidth, EngineWindow::expandedHeight));
        QCOMPARE(log->geometry(), designed);

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(form.height(), EngineWindow::collapsedHeight);
        QCOMPARE(button->text(), QStringLiteral("Details >>"));
        QVERIFY(!log->isVisible());
    }
    // The collapsed window still shows both buttons whole.
    QVERIFY(button->geometry().bottom() < EngineWindow::collapsedHeight);
}

void TestDlGui::logAndStatusFollowTheSession()
{
    EngineSession session;
    // A line added before the window exists must still appear in it, so the window has to take
    // over the existing log and status when it is built, not just listen for new lines.
    session.display().addtostat("before the window");
    EngineWindow form(session);
    auto* log = form.findChild<QPlainTextEdit*>(QStringLiteral("log"));
    auto* st2 = form.findChild<QLabel*>(QStringLiteral("st2"));
    QCOMPARE(log->toPlainText(), QStringLiteral("before the window"));
    QCOMPARE(st2->text(), QStringLiteral("before the window"));

    session.display().addtostat("Connecting Napster-Server...(1.2.3.4:8888)");
    // The display takes Latin-1 bytes: byte e9 must arrive in the widgets as U+00E9.
    session.display().addtostat("caf\xe9");
    QCOMPARE(log->toPlainText(), QStringLiteral("before the window\n"
                                                "Connecting Napster-Server...(1.2.3.4:8888)\n"
                                                "caf\u00e9"));
    QCOMPARE(st2->text(), QStringLiteral("caf\u00e9"));

    // A server text with a line break stays one line, in the window and in the log text.
    session.display().addtostat("<ERR>bad\r\nDownload Complete");
    // CR and LF are turned into the visible characters \x0d and \x0a. Otherwise the server's words
    // "Download Complete" would stand on a line of their own and read like the engine's verdict.
    QVERIFY(log->toPlainText().endsWith(QStringLiteral("\n<ERR>bad\\x0d\\x0aDownload Complete")));
    QCOMPARE(st2->text(), QStringLiteral("<ERR>bad\\x0d\\x0aDownload Complete"));
    // The session's own log keeps the original bytes and ends every entry with CR LF, while the
    // widget text separates entries with a single line feed.
    QVERIFY(session.display().log().endsWith("caf\xe9\r\n<ERR>bad\\x0d\\x0aDownload Complete\r\n"));
}

void TestDlGui::checkBoxFollowsBothWays()
{
    EngineSession session;
    EngineWindow form(session);
    form.show();
    auto* check = form.findChild<QCheckBox*>(QStringLiteral("check"));
    QCOMPARE(check->checkState(), Qt::Unchecked);

    // The session's numbers differ from Qt's: here 1 is checked and 2 is greyed, whereas
    // Qt::PartiallyChecked is 1 and Qt::Checked is 2. The window must translate in both
    // directions; a plain cast would swap the two states.
    session.display().setCheckState(2); // a greyed box, as "closedlwind=2" gives
    QCOMPARE(check->checkState(), Qt::PartiallyChecked);
    QCOMPARE(session.display().checkState(), 2);

    // The click lands near the left edge, at the box itself. Starting from the greyed state, two
    // clicks take the session's value from 2 to 1 and then to 0.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    QCOMPARE(check->checkState(), Qt::Checked);
    QCOMPARE(session.display().checkState(), 1);
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    QCOMPARE(check->checkState(), Qt::Unchecked);
    QCOMPARE(session.display().checkState(), 0);
}

void TestDlGui::picturesExistAndDiffer()
{
    QVERIFY(!EngineWindow::windowIconPicture().isNull());
    QVERIFY(!pictureOf(EngineWindow::windowIconPicture()).isNull());
    // The first comparison is against a null image, so it passes for any real picture. After that
    // only neighbouring pictures are compared, which is enough to show that each step changes the
    // icon.
    QImage previous;
    for (int i = 0; i <= 10; ++i) {
        const QImage image = pictureOf(EngineWindow::progressPicture(i));
        QVERIFY2(!image.isNull(), qPrintable(QString::number(i)));
        QVERIFY2(image != previous, qPrintable(QString::number(i)));
        previous = image;
    }
    // The valid indexes are 0 to 10, one for each ten percent; anything outside gives a null icon.
    QVERIFY(EngineWindow::progressPicture(11).isNull());
    QVERIFY(EngineWindow::progressPicture(-1).isNull());
}

void TestDlGui::transferEndsWithClose_data()
{
    QTest::addColumn<qint64>("closeAfter");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QString>("st1");

    // A value of -1 lets the peer send everything. In the other row it closes after 2500 of 5000
    // bytes, hence 50%.
    QTest::newRow("complete") << qint64(-1) << "Download Complete"
                              << "100% Complete";
    QTest::newRow("peer closes early") << qint64(2500) << "Transfer Error!"
                                       << "50% Complete";
}

void TestDlGui::transferEndsWithClose()
{
    QFETCH(qint64, closeAfter);
    QFETCH(QString, verdict);
    QFETCH(QString, st1);

    Rig rig;
    rig.peer.closeAfterBytes = closeAfter;
    QSignalSpy ended(rig.form.get(), &EngineWindow::programEnded);
    rig.session.start();

    // The outcome leaves Running on success and on failure alike, so one wait serves both rows.
    // The verdict is then read from the log.
    QTRY_VERIFY_WITH_TIMEOUT(rig.session.outcome() != EngineSession::Outcome::Running, 15000);
    auto* command1 = rig.child<QPushButton>("Command1");
    QCOMPARE(command1->text(), QStringLiteral("Close"));
    QVERIFY(rig.form->isVisible());
    QVERIFY(rig.child<QPlainTextEdit>("log")->toPlainText().contains(verdict));
    // The labels follow the next tick after the last chunk.
    QTRY_COMPARE_WITH_TIMEOUT(rig.text("st1"), st1, 5000);
    auto* pro = rig.child<QProgressBar>("pro");
    // The bar's range is the file size plus one and its value the received bytes plus one: a full
    // transfer gives 5001 of 5001, one cut at 2500 bytes gives 2501.
    QCOMPARE(pro->maximum(), 5001);
    QCOMPARE(pro->value(), int(closeAfter < 0 ? 5001 : closeAfter + 1));
    // The title reuses the first word of the percentage label, so "50% Complete" gives "50% Artist
    // - Song.mp3".
    QCOMPARE(rig.form->windowTitle(),
             st1.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" Artist - Song.mp3"));
    // The icon index is the percentage divided by ten: 10 for the whole file, 5 for half of it.
    QCOMPARE(pictureOf(rig.form->windowIcon()),
             pictureOf(EngineWindow::progressPicture(closeAfter < 0 ? 10 : 5)));
    QVERIFY(rig.text("tkabs").endsWith(QStringLiteral("/sec.")));
    QVERIFY(rig.text("ttimeleft").contains(QStringLiteral(" of ")));
    QCOMPARE(rig.text("tdldir"), rig.session.display().tdldir());
    QVERIFY(!rig.text("tdldir").isEmpty());
    // The shortened path hides the folder; hovering shows the whole path.
    QCOMPARE(rig.child<QLabel>("tdldir")->toolTip(), QDir::toNativeSeparators(rig.localFile()));
    // With the window still open the info file is kept, even after a complete download. Compare
    // autoCloseEndsTheProgram(), where it is gone at the end.
    QVERIFY(QFile::exists(rig.infoFile));
    QCOMPARE(ended.count(), 0);

    // "Close" closes the window, which ends the program.
    QTest::mouseClick(command1, Qt::LeftButton);
    QVERIFY(!rig.form->isVisible());
    QCOMPARE(ended.count(), 1);
}

// A download folder that cannot take the file: the window ends in its final state like
// every other failure, and says which folder and why.
void TestDlGui::unwritableFolderEndsWithClose()
{
    Rig rig;
    const QString folder = rig.dir.filePath(QStringLiteral("save"));
    // The folder is removed after the Rig has written its path into the settings, so the session
    // starts with a save path that no longer exists.
    QVERIFY(QDir(folder).removeRecursively());
    QSignalSpy ended(rig.form.get(), &EngineWindow::programEnded);
    rig.session.start();

    QTRY_VERIFY_WITH_TIMEOUT(rig.session.outcome() != EngineSession::Outcome::Running, 15000);
    const QString reason = QStringLiteral("Can not write to \"") + folder +
                           QStringLiteral("\": No such file or directory");
    auto* command1 = rig.child<QPushButton>("Command1");
    QCOMPARE(command1->text(), QStringLiteral("Close"));
    QCOMPARE(rig.text("st2"), reason);
    const QString log = rig.child<QPlainTextEdit>("log")->toPlainText();
    // The verdict is the last line of the log, but the status label keeps the reason, so the user
    // sees the cause without opening the details.
    QVERIFY2(log.endsWith(reason + QStringLiteral("\nTransfer Error!")), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("Internal Error!")));
    QVERIFY(rig.form->isVisible());
    QCOMPARE(ended.count(), 0);
    QTest::mouseClick(command1, Qt::LeftButton);
    QCOMPARE(ended.count(), 1);
}

void TestDlGui::autoCloseEndsTheProgram()
{
    Rig rig("closedlwind=1\r\n");
    QSignalSpy ended(rig.form.get(), &EngineWindow::programEnded);
    QVERIFY(rig.child<QCheckBox>("check")->isChecked() == false); // read at start()
    rig.session.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.child<QCheckBox>("check")->isChecked(), 5000);
    // No button is clicked here: completion with the box ticked must end the program by itself,
    // exactly once.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 15000);
    QVERIFY(!rig.form->isVisible());
    QVERIFY(!QFile::exists(rig.infoFile));
    QCOMPARE(QFileInfo(rig.localFile()).size(), qint64(5000));
}

void TestDlGui::startupErrorBoxHoldsTheEnd()
{
    Rig rig;
    // The command line still names this file, so start() fails when it tries to open it.
    QFile::remove(rig.infoFile);
    QSignalSpy ended(rig.form.get(), &EngineWindow::programEnded);
    rig.session.start();
    QMessageBox* box = nullptr;
    // The macro evaluates its expression again on each poll, so box is assigned as soon as the
    // message box exists. The test needs the pointer afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(
        (box = rig.form->findChild<QMessageBox*>(QStringLiteral("startupErrorBox"))), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 5000);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->text(),
             QStringLiteral("Error can not open \"") + rig.infoFile + QStringLiteral("\"!"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Error starting up!"));
    // The session asked to end, but the message stays readable until it is dismissed.
    QCOMPARE(ended.count(), 0);
    box->button(QMessageBox::Ok)->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 5000);
    QVERIFY(!rig.form->isVisible());
}

void TestDlGui::minimizeToTray()
{
    // The peer goes quiet at 40 %, so the window shows a transfer under way meanwhile.
    Rig rig("mindltotray=1\r\n");
    // 2000 of 5000 bytes is the 40% that the label, the tooltip and picture 4 are checked against
    // below.
    rig.peer.pauseAfterBytes = 2000;
    rig.session.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.text("st1"), QStringLiteral("40% Complete"), 10000);
    QVERIFY(rig.session.mindltotrayOn());
    QSystemTrayIcon* ico = rig.form->trayIcon();
    QVERIFY(ico);

    // Without a notification area the window minimizes as usual and stays reachable.
    rig.form->trayAvailable = false;
    rig.form->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(rig.form->isMinimized(), 5000);
    // A zero-timer queued now runs after anything the minimize queued.
    bool turned = false;
    QTimer::singleShot(0, rig.form.get(), [&turned] { turned = true; });
    QTRY_VERIFY_WITH_TIMEOUT(turned, 5000);
    QVERIFY(rig.form->isVisible());
    QVERIFY(!ico->isVisible());
    rig.form->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(!rig.form->isMinimized(), 5000);

    rig.form->trayAvailable = true;
    rig.form->showMinimized();
    // With a tray the window is hidden altogether, not just minimized, so the icon must be visible
    // or the user could not get it back.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.form->isVisible(), 5000);
    QVERIFY(ico->isVisible());
    QCOMPARE(ico->toolTip(), QStringLiteral("40% Artist - Song.mp3"));
    QCOMPARE(pictureOf(ico->icon()), pictureOf(EngineWindow::progressPicture(4)));

    // While hidden, the icon and its tooltip follow the progress.
    rig.peer.resumeSending();
    QTRY_COMPARE_WITH_TIMEOUT(ico->toolTip(), QStringLiteral("100% Artist - Song.mp3"), 10000);
    QCOMPARE(pictureOf(ico->icon()), pictureOf(EngineWindow::progressPicture(10)));
    QVERIFY(!rig.form->isVisible());

    // The signal is emitted directly in place of a real double click on the desktop's tray. It
    // must show the window, end the minimized state and remove the icon.
    Q_EMIT ico->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(rig.form->isVisible());
    QVERIFY(!rig.form->isMinimized());
    QVERIFY(!ico->isVisible());
}

// A status line or figure wider than its label wraps where there is room and is cut in
// the middle otherwise; cut or not, nothing is lost: the whole text is the tooltip.
void TestDlGui::longTextsWrapOrElideWithTheirTooltip()
{
    EngineSession session;
    EngineWindow form(session);
    form.show();
    auto* st2 = form.findChild<ElidedLabel*>(QStringLiteral("st2"));
    auto* st1 = form.findChild<ElidedLabel*>(QStringLiteral("st1"));
    auto* pro = form.findChild<QProgressBar*>(QStringLiteral("pro"));
    auto* ttimeleft = form.findChild<ElidedLabel*>(QStringLiteral("ttimeleft"));
    QVERIFY(st2 && st1 && ttimeleft);

    // Before any transfer the reason may take the percentage's row as well.
    const QByteArray reason = "Sorry other Side is behind a Firewall, You behind a Firewall "
                              "so you can't Download this File from this User!";
    session.display().holdStatus(reason);
    QCOMPARE(st2->fullText(), QString::fromLatin1(reason));
    // This confirms that the text is really too wide for one row in the current font; without that
    // the wrapping checks would prove nothing.
    QVERIFY(st2->fontMetrics().horizontalAdvance(st2->fullText()) > st2->width());
    QVERIFY(st2->wordWrap());
    QCOMPARE(st2->text(), st2->fullText());
    QVERIFY(st2->heightForWidth(st2->width()) <= st2->height());
    QVERIFY(st2->geometry().bottom() < pro->y());

    // With the percentage shown, the status line has one row: cut in the middle.
    ProgressDisplay tick;
    tick.st1 = "40% Complete";
    tick.ttimeleft = "99 hours 59 min. 59 sec. ( 1023.99 mb of 4095.99 mb ) and more";
    tick.tkabs = "1.5 kb/sec.";
    // Showing a percentage makes st1 visible, which takes back the row that the wrapped status had
    // borrowed. The status text itself is unchanged, so it now has to be elided.
    session.display().showTick(tick);
    QVERIFY(st1->isVisible());
    QVERIFY(!st2->wordWrap());
    QCOMPARE(st2->geometry(), QRect(8, 8, 329, 17)); // its designed row
    for (ElidedLabel* label : {st2, ttimeleft}) {
        QVERIFY2(label->isElided(), qPrintable(label->objectName()));
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        // Five characters at each end must survive, which shows that the cut is in the middle and
        // not at either end.
        QVERIFY(label->text().startsWith(label->fullText().left(5)));
        QVERIFY(label->text().endsWith(label->fullText().right(5)));
        QCOMPARE(label->toolTip(), label->fullText());
    }
    QCOMPARE(ttimeleft->fullText(), QString::fromLatin1(tick.ttimeleft));

    // A text that fits is shown whole and needs no tooltip.
    session.display().setStatus("Downloading...");
    QCOMPARE(st2->text(), QStringLiteral("Downloading..."));
    // The tooltip of the earlier long text has to be cleared, or hovering would show an outdated
    // message.
    QVERIFY(st2->toolTip().isEmpty());
}

void TestDlGui::escapeClosesOnlyAFinishedWindow()
{
    // The peer goes quiet at 40 %: the download runs, and Escape must not cancel it.
    Rig rig;
    rig.peer.pauseAfterBytes = 2000;
    QSignalSpy ended(rig.form.get(), &EngineWindow::programEnded);
    rig.session.start();
    rig.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.form.get()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.text("st1"), QStringLiteral("40% Complete"), 10000);
    QTest::keyClick(rig.form.get(), Qt::Key_Escape);
    QVERIFY(rig.form->isVisible());
    QCOMPARE(ended.count(), 0);

    rig.peer.resumeSending();
    QTRY_VERIFY_WITH_TIMEOUT(rig.session.outcome() == EngineSession::Outcome::Complete, 10000);
    // The key goes to a button this time. A push button does not use Escape, so the event passes
    // up to the window, which must close whichever child has the focus.
    QTest::keyClick(rig.child<QPushButton>("show_hide_log"), Qt::Key_Escape);
    QVERIFY(!rig.form->isVisible());
    QCOMPARE(ended.count(), 1);
}

void TestDlGui::wearsTheMainWindowsTheme()
{
    EngineSession session;
    EngineWindow form(session);
    form.show();
    QCOMPARE(form.palette().color(QPalette::Window), Theme::kSurface);
    QCOMPARE(form.palette().color(QPalette::Highlight), Theme::kTeal);
    // A full bar puts the filled part under the centre pixel that is sampled next.
    session.display().setProgress(1000, 1000);
    auto* pro = form.findChild<QProgressBar*>(QStringLiteral("pro"));
    const QImage bar = pro->grab().toImage();
    QCOMPARE(bar.pixelColor(bar.rect().center()), Theme::kTeal);
    // The log is hidden while the window is collapsed, so it is opened before its viewport is
    // grabbed. It holds no text here, so the centre pixel shows plain background.
    form.toggleDetails();
    auto* log = form.findChild<QPlainTextEdit*>(QStringLiteral("log"));
    const QImage view = log->viewport()->grab().toImage();
    QCOMPARE(view.pixelColor(view.rect().center()), Theme::kLogBackground);
}

// Each engine is a process of its own; a slot another process holds stays taken, and
// one freed by an ending engine is taken again first.
void TestDlGui::cascadeSlotsAcrossEngines()
{
    QTemporaryDir dir;
    // The test does not create this folder; the first slot has to make it in order to get index 0.
    const QString folder = dir.filePath(QStringLiteral("runtime"));
    {
        CascadeSlot first(folder);
        QCOMPARE(first.index(), 0);
        {
            // The inner scope releases slot 1 while slot 0 stays held, so the next claim must get
            // 1 again and not move on to 2.
            CascadeSlot second(folder);
            QCOMPARE(second.index(), 1);
        }
        CascadeSlot again(folder);
        QCOMPARE(again.index(), 1);
    }
    // Another process holds slot 0 for a while.
    QProcess holder;
    // The shell opens the lock file, passed as $0, on descriptor 9 and locks it. The final exec
    // replaces the shell with sleep, so the process that kill() ends is the one holding the lock.
    // A child process would outlive the shell and keep the descriptor open.
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec 9>\"$0\" && flock 9 && echo held && exec sleep 30"),
                  QDir(folder).filePath(QStringLiteral("engine-window-0.lock"))});
    QVERIFY(holder.waitForStarted(5000));
    QVERIFY(holder.waitForReadyRead(5000)); // "held" comes once the lock is taken
    {
        CascadeSlot mine(folder);
        QCOMPARE(mine.index(), 1);
    }
    holder.kill();
    QVERIFY(holder.waitForFinished(5000));
    // Its end frees the slot, whatever way it ended.
    CascadeSlot next(folder);
    QCOMPARE(next.index(), 0);

    // The second argument limits the number of slots to one. Slot 0 is still held by the object
    // above, so none is left and the index is -1.
    CascadeSlot full(folder, 1);
    QCOMPARE(full.index(), -1);
    // A regular file now stands where a parent folder would be needed, so the slot folder cannot
    // be made. That too must give -1 and not an error.
    QVERIFY(QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
    CascadeSlot belowAFile(dir.filePath(QStringLiteral("file/below")));
    QCOMPARE(belowAFile.index(), -1);
}

// The first place is (363, 304) and each slot moves 28 pixels right and down. After ten slots the
// row starts again at the top, 56 pixels further right: slot 10 is at (419, 304). Without a
// claimed slot, -1, the first place is used.
void TestDlGui::cascadePositions_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("position");
    const QRect screen(0, 0, 1280, 900);
    QTest::newRow("first") << 0 << screen << QPoint(363, 304);
    QTest::newRow("none claimed") << -1 << screen << QPoint(363, 304);
    QTest::newRow("second") << 1 << screen << QPoint(391, 332);
    QTest::newRow("tenth") << 9 << screen << QPoint(363 + 9 * 28, 304 + 9 * 28);
    QTest::newRow("eleventh starts further right") << 10 << screen << QPoint(419, 304);
    // On a small screen the places wrap round instead of leaving it.
    QTest::newRow("small screen") << 5 << QRect(0, 0, 800, 600)
                                  << QPoint(503 - (800 - 353), 444 - (600 - 305));
}

void TestDlGui::cascadePositions()
{
    QFETCH(int, slot);
    QFETCH(QRect, available);
    QFETCH(QPoint, position);
    const QPoint p = EngineWindow::cascadePosition(slot, available);
    QCOMPARE(p, position);
    // The expanded size is used here, so opening the details later does not push the window off
    // the screen.
    QVERIFY(available.contains(
        QRect(p, QSize(EngineWindow::windowWidth, EngineWindow::expandedHeight))));
}

void TestDlGui::ontopSetting_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("off") << QByteArray() << false;
    QTest::newRow("engine's own") << QByteArray("ontop2=1\r\n") << true;
    // Below an always-on-top main window the engine's window would open hidden.
    QTest::newRow("main window's") << QByteArray("ontop=1\r\n") << true;
}

void TestDlGui::ontopSetting()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, onTop);
    Rig rig(settings);
    rig.session.start();
    // The settings are read during start-up, so the test waits for the login before it looks at
    // the flags.
    QTRY_VERIFY_WITH_TIMEOUT(rig.session.successlogin(), 10000);
    QCOMPARE(rig.session.ontopOn(), onTop);
    QCOMPARE(bool(rig.form->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
    // Qt hides a visible window when its flags are changed, so the window must have been shown
    // again after the on-top flag was set.
    QVERIFY(rig.form->isVisible());
}

// This creates the QApplication that the widgets need and runs the tests. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDlGui)
#include "tst_dlgui.moc"
