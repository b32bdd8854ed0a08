// SPDX-License-Identifier: GPL-3.0-or-later

// The Search tab's own controls apart from the main window: the result list's context
// menu as a mouse opens it, the word-list "Go" and the walk's buttons, against the
// scriptable Napster server on 127.0.0.1.
#include "client/app/clientcore.h"
#include "client/search/resultbuffer.h"
#include "client/search/resultlistmodel.h"
#include "client/search/searchdriver.h"
#include "client/servers/serverlist.h"
#include "client/settings/clientsettings.h"
#include "client/settings/configvalues.h"
#include "client/settings/searchencoding.h"
#include "client/settings/searchoptions.h"
#include "client/ui/frame/pictures.h"
#include "client/ui/frame/twips.h"
#include "client/ui/search/resultview.h"
#include "client/ui/search/searchpage.h"
#include "client/ui/search/wordlistpanel.h"
#include "napserver.h"
#include "testfiles.h"
#include "widgetlookup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWalkTimeoutMs = 10000;

NapServer::SharedFile shared(const QByteArray& path)
{
    NapServer::SharedFile file;
    file.nick = "sharer"_ba;
    file.path = path;
    file.size = 1000;
    return file;
}

QByteArrayList searchPayloads(const NapServer& server)
{
    QByteArrayList payloads;
    for (const NapServer::Received& r : server.receivedOfType(200))
        payloads << r.payload;
    return payloads;
}

// Keys as a keyboard layout sends them: each with its text, beyond ASCII as well.
void typeText(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

QImage look(const QIcon& icon)
{
    return icon.pixmap(QSize(20, 20)).toImage();
}

} // namespace

class TstSearchTab : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClientCore> m_core;

    void useAccount()
    {
        ConfigValues v;
        v.tname = "tester"_ba;
        v.tpass = "secret"_ba;
        m_core->settings().setValues(v);
        m_core->Apply();
    }

    // Rows as the end of a server's turn puts them into the list.
    void addRows(const QByteArrayList& names)
    {
        ResultBuffer& buffer = m_core->buffer();
        for (const QByteArray& name : names)
            buffer.AddToResultBuffer("\"C:\\" + name + "\" 100", name, "100", "128", "44100",
                                     "3:00", "ann", "Cable", "127.0.0.1:8888");
        m_core->results().addrespondtolist(buffer, false);
    }

    // A result list alone in a shown window.
    ResultView* showList(QWidget& holder, int width = 700)
    {
        auto* list = new ResultView(m_core->results(), &holder);
        (new QVBoxLayout(&holder))->addWidget(list);
        holder.resize(width, 300);
        holder.show();
        if (!QTest::qWaitForWindowExposed(&holder)) qFatal("window not shown");
        return list;
    }

    static QPoint rowCentre(const ResultView* list, int row)
    {
        return list->visualRect(list->model()->index(row, 0)).center();
    }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        return writeFixture(m_dir->filePath(name), content);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_core = std::make_unique<ClientCore>(m_dir->path());
    }

    void cleanup()
    {
        m_core.reset();
        m_dir.reset();
    }

    // The menu names the row the click was on, whichever way it was opened, also when a
    // Ctrl+click lands on the row that is already selected.
    void menuNamesTheClickedRow_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("clickedRow");
        QTest::newRow("Ctrl+left on the selected row") << int(Qt::LeftButton) << 1;
        QTest::newRow("Ctrl+left on another row") << int(Qt::LeftButton) << 0;
        QTest::newRow("right on the selected row") << int(Qt::RightButton) << 1;
        QTest::newRow("right on another row") << int(Qt::RightButton) << 2;
    }
    void menuNamesTheClickedRow()
    {
        QFETCH(int, button);
        QFETCH(int, clickedRow);
        ResultBuffer& buffer = m_core->buffer();
        for (const char* name : {"first.mp3", "second.mp3", "third.mp3"})
            buffer.AddToResultBuffer("\"C:\\"_ba + name + "\" 100", name, "100", "128", "44100",
                                     "3:00", "ann", "Cable", "127.0.0.1:8888");
        m_core->results().addrespondtolist(buffer, false);

        QWidget holder;
        auto* list = new ResultView(m_core->results(), &holder);
        (new QVBoxLayout(&holder))->addWidget(list);
        holder.resize(600, 300);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        list->setCurrentIndex(m_core->results().index(1, 0));
        QCOMPARE(list->selectedRow(), 1);

        const auto mouse = Qt::MouseButton(button);
        const Qt::KeyboardModifiers modifiers =
            mouse == Qt::LeftButton ? Qt::ControlModifier : Qt::NoModifier;
        const QPoint at = list->visualRect(m_core->results().index(clickedRow, 0)).center();
        QTest::mousePress(list->viewport(), mouse, modifiers, at);
        QVERIFY(list->menu()->isVisible());
        const QString name = QString::fromLatin1(m_core->results().displayNameAt(clickedRow));
        QCOMPARE(list->menu()->defaultAction()->text(), "-= "_L1 + name + " =-"_L1);
        for (const char* entry : {"mnu_download_filename", "mnu_copy_filename", "clearsearch",
                                  "brwfiles", "mnu_addtoquery", "whoisuser_mnu"})
            QVERIFY2(list->menuAction(QLatin1String(entry))->isEnabled(), entry);
        // The release belongs to the open menu; the entries then act on the clicked row.
        list->menu()->close();
        QCOMPARE(list->selectedRow(), clickedRow);
        QSignalSpy download(list, &ResultView::downloadSelectedFile);
        list->menuAction(u"mnu_download_filename"_s)->trigger();
        QCOMPARE(download.size(), 1);
        QCOMPARE(download.first().first().toInt(), clickedRow);
    }

    // "Copy Selected Rows" puts every selected row on the clipboard as `trw --search` prints
    // them, the header first and the rows in list order. A menu opened on a row of the
    // selection keeps all of it; one opened on another row selects that row alone.
    void copyOfSelectedRows()
    {
        ResultBuffer& buffer = m_core->buffer();
        const auto add = [&](const QByteArray& name, const QByteArray& nick) {
            buffer.AddToResultBuffer("\"C:\\" + name + "\" 100", name, "100", "128", "44100",
                                     "3:00", nick, "Cable", "127.0.0.1:8888");
        };
        add("one.mp3", "ann");
        add("two\tparts.mp3", "ann");
        add("three.mp3", "ann");
        add("two\tparts.mp3", "bob"); // a second source of the same row
        m_core->results().addrespondtolist(buffer, true);
        QCOMPARE(m_core->results().rowCount(), 3);
        QWidget holder;
        ResultView* list = showList(holder);
        QAction* copyRows = list->menuAction(u"mnu_copy_rows"_s);
        QVERIFY(copyRows);
        QCOMPARE(copyRows->text(), u"Copy Selected Rows"_s);

        const QString header = u"Filename\tFilesize\tBitrate\tFreq\tTime\tUser\tLinespeed\t"
                               u"On Server\tSources\tKey\n"_s;
        const QString one = u"one.mp3\t100 bytes\t128\t44100\t3:00\tann\tCable\t"
                            u"127.0.0.1:8888\t1\t\"C:\\one.mp3\" 100\n"_s;
        // A tab inside a field is written out, so the columns stay where they are.
        const QString two = u"two\\x09parts.mp3\t100 bytes\t128\t44100\t3:00\tann\tCable\t"
                            u"127.0.0.1:8888\t2\t\"C:\\two%09parts.mp3\" 100\n"_s;
        const QString three = u"three.mp3\t100 bytes\t128\t44100\t3:00\tann\tCable\t"
                              u"127.0.0.1:8888\t1\t\"C:\\three.mp3\" 100\n"_s;

        // Without a selection the entry is off and copies nothing.
        QApplication::clipboard()->setText(u"untouched"_s);
        list->prepareMenu();
        QVERIFY(!copyRows->isEnabled());
        copyRows->trigger();
        QCOMPARE(QApplication::clipboard()->text(), u"untouched"_s);

        // The last row, then up to the second with Shift: both, in list order.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(list, 1));
        QCOMPARE(list->selectionModel()->selectedRows().size(), 2);
        for (const auto& [button, modifiers] :
             {std::pair{Qt::RightButton, Qt::KeyboardModifiers()},
              std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
            QTest::mousePress(list->viewport(), button, modifiers, rowCentre(list, 2));
            QVERIFY(list->menu()->isVisible());
            QCOMPARE(list->menu()->defaultAction()->text(), u"-= three.mp3 =-"_s);
            QVERIFY(copyRows->isEnabled());
            list->menu()->close();
            QTest::mouseRelease(list->viewport(), button, modifiers, rowCentre(list, 2));
            QCOMPARE(list->selectionModel()->selectedRows().size(), 2);
            copyRows->trigger();
            QCOMPARE(QApplication::clipboard()->text(), header + two + three);
        }
        // "Copy Filename" stays the one row the menu names.
        list->menuAction(u"mnu_copy_filename"_s)->trigger();
        QCOMPARE(QApplication::clipboard()->text(), u"three.mp3"_s);

        // A menu on a row outside the selection: that row alone.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, rowCentre(list, 0));
        QVERIFY(list->menu()->isVisible());
        list->menu()->close();
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, rowCentre(list, 0));
        copyRows->trigger();
        QCOMPARE(QApplication::clipboard()->text(), header + one);
    }

    // "Go" in the word-list panel is a word-list search whatever method the drop-down
    // showed when the panel was opened: the entries are searched, not the free text, and
    // the free text is kept for the way back.
    void goSearchesTheEntriesFromAnyMethod_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("Normal Search") << int(SearchOptions::NormalSearch);
        QTest::newRow("Wordlist Search") << int(SearchOptions::WordlistSearch);
        QTest::newRow("Wrapster Search") << int(SearchOptions::WrapsterSearch);
        QTest::newRow("Video/Picture Search") << int(SearchOptions::VideoSearch);
    }
    void goSearchesTheEntriesFromAnyMethod()
    {
        QFETCH(int, method);
        NapServer server;
        QVERIFY(server.listen());
        server.files = {shared("C:\\alpha one.mp3"), shared("C:\\beta two.mp3")};
        m_core->servers().setRows({{"127.0.0.1:" + QByteArray::number(server.port()), {}}});
        useAccount();
        SearchDriver& driver = m_core->driver();
        driver.setSearchText("free text"_ba);
        driver.setMethod(method);

        WordListPanel panel(m_core->driver(), m_core->appdir());
        panel.show();
        QVERIFY(panel.loadFile(writeFile(u"two.twl"_s, "TRW wordlist v1\r\nalpha\r\nbeta\r\n"_ba)));
        QSignalSpy complete(&driver, &SearchDriver::searchComplete);
        child<QPushButton>(&panel, "Command10")->click();
        QVERIFY(panel.isHidden());
        QCOMPARE(driver.form().method, int(SearchOptions::WordlistSearch));
        QVERIFY(!driver.form().searchBoxEnabled);
        QVERIFY(driver.form().bitrateFrequencyEnabled);
        QVERIFY(complete.wait(kWalkTimeoutMs));

        QCOMPARE(searchPayloads(server),
                 (QByteArrayList{"FILENAME CONTAINS \"alpha\" MAX_RESULTS 100",
                                 "FILENAME CONTAINS \"beta\" MAX_RESULTS 100"}));
        QCOMPARE(m_core->results().rowCount(), 2);
        QCOMPARE(m_core->searchHistoryEntries(), QByteArrayList{});
        driver.setMethod(SearchOptions::NormalSearch);
        QCOMPARE(driver.form().searchText, "free text"_ba);
    }

    // Enter and a double-click on a row start its download; the menu key and Shift+F10
    // open the menu at the selected row, as a right click opens it at the pointer.
    void keyboardDownloadsAndOpensTheMenu()
    {
        addRows({"first.mp3", "second.mp3", "third.mp3"});
        QWidget holder;
        ResultView* list = showList(holder);
        QSignalSpy download(list, &ResultView::downloadSelectedFile);
        QTest::keyClick(list, Qt::Key_Return); // nothing selected yet
        QCOMPARE(download.size(), 0);

        list->setCurrentIndex(m_core->results().index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(download.size(), 2);
        QCOMPARE(download.at(1).first().toInt(), 1);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 2));
        QCOMPARE(download.size(), 3);
        QCOMPARE(download.at(2).first().toInt(), 2);
        // Below the last row there is nothing to download.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           QPoint(20, list->viewport()->height() - 4));
        QCOMPARE(download.size(), 3);

        list->setCurrentIndex(m_core->results().index(2, 0));
        const QRect row = list->visualRect(m_core->results().index(2, 0));
        const QPoint at = list->viewport()->mapToGlobal(QPoint(row.left() + 8, row.bottom()));
        const std::pair<int, Qt::KeyboardModifiers> menuKeys[] = {{Qt::Key_Menu, Qt::NoModifier},
                                                                  {Qt::Key_F10, Qt::ShiftModifier}};
        for (const auto& [key, modifiers] : menuKeys) {
            QTest::keyClick(list, Qt::Key(key), modifiers);
            QMenu* menu = list->menu();
            QVERIFY(menu->isVisible());
            QCOMPARE(menu->defaultAction()->text(), u"-= third.mp3 =-"_s);
            QVERIFY2(
                menu->geometry().contains(at + QPoint(2, 2)),
                qPrintable(
                    u"menu at %1,%2, row at %3,%4"_s.arg(menu->x()).arg(menu->y()).arg(at.x()).arg(
                        at.y())));
            menu->close();
        }
        QTest::keyClick(list, Qt::Key_F10);
        QVERIFY(!list->menu()->isVisible());
        QCOMPARE(download.size(), 3);
    }

    // The list's hint shows over the rows, not only over its border.
    void rowsShowTheListsTip()
    {
        addRows({"first.mp3", "second.mp3"});
        QWidget holder;
        ResultView* list = showList(holder);
        const QPoint at = rowCentre(list, 1);
        QHelpEvent tip(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &tip);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), u"RightClick to Download"_s);
        QToolTip::hideText();
    }

    // With the default widths "Filename" takes what the other columns leave free, on
    // every resize, and the free width is never saved as a width. Once the user sizes a
    // column the layout leaves the widths alone; they are saved as shown.
    void filenameTakesTheFreeWidth()
    {
        addRows({"first.mp3"});
        QWidget holder;
        ResultView* list = showList(holder, 900);
        list->setlistsize(ConfigValues().columnwidths);
        QHeaderView* head = list->header();
        const auto freeWidth = [&] {
            int others = 0;
            for (int column = 1; column < head->count(); ++column)
                others += head->sectionSize(column);
            return list->viewport()->width() - others;
        };
        QCOMPARE(head->sectionSize(0), freeWidth());
        QVERIFY(head->sectionSize(0) > Twips::toPixelsX(1600, list));
        holder.resize(1100, 300);
        QTRY_COMPARE(head->sectionSize(0), freeWidth());
        QCOMPARE(list->columnWidthsTwips(), ConfigValues().columnwidths);
        // "Clear All" and new rows keep the layout's hold on the widths.
        const int filled = head->sectionSize(0);
        m_core->results().clearAll();
        addRows({"again.mp3"});
        QCOMPARE(head->sectionSize(0), filled);
        holder.resize(1000, 300);
        QTRY_COMPARE(head->sectionSize(0), freeWidth());
        QCOMPARE(list->columnWidthsTwips(), ConfigValues().columnwidths);

        const int user = ResultListModel::UserColumn;
        head->resizeSection(user, head->sectionSize(user) + 40);
        const int shown = head->sectionSize(0);
        const int viewport = list->viewport()->width();
        holder.resize(1300, 300);
        QTRY_VERIFY(list->viewport()->width() > viewport);
        QCOMPARE(head->sectionSize(0), shown);
        const std::array<int, kResultColumns> saved = list->columnWidthsTwips();
        QCOMPARE(saved[0], Twips::fromPixelsX(shown, list));
        QCOMPARE(saved[size_t(user)], Twips::fromPixelsX(head->sectionSize(user), list));
        QCOMPARE(saved[1], 1000);
    }

    // Widths the user stored earlier win over the free width.
    void storedWidthsStay()
    {
        addRows({"first.mp3"});
        QWidget holder;
        ResultView* list = showList(holder, 900);
        std::array<int, kResultColumns> stored = ConfigValues().columnwidths;
        stored[0] = 2500;
        list->setlistsize(stored);
        holder.resize(1200, 300);
        QTRY_VERIFY(list->viewport()->width() > 1000);
        QCOMPARE(list->header()->sectionSize(0), Twips::toPixelsX(2500, list));
        QCOMPARE(list->columnWidthsTwips(), stored);
    }

    // With the default widths every caption is shown whole, also a longer translated one;
    // a width the user stored is kept however narrow, and the defaults are saved as read.
    void defaultWidthsShowWholeCaptions()
    {
        QWidget holder;
        ResultView* list = showList(holder, 900);
        m_core->results().setCaption(ResultListModel::BitrateColumn, "Bitrate (kbit/s)");
        list->setlistsize(ConfigValues().columnwidths);
        QHeaderView* head = list->header();
        for (int column = 1; column < kResultColumns; ++column)
            QVERIFY2(head->sectionSize(column) >= head->sectionSizeHint(column),
                     qPrintable(QString::number(column)));
        QCOMPARE(list->columnWidthsTwips(), ConfigValues().columnwidths);

        std::array<int, kResultColumns> stored = ConfigValues().columnwidths;
        stored[ResultListModel::LinespeedColumn] = 450; // narrower than its caption
        list->setlistsize(stored);
        QCOMPARE(head->sectionSize(ResultListModel::LinespeedColumn), Twips::toPixelsX(450, list));
        QVERIFY(head->sectionSize(ResultListModel::LinespeedColumn) <
                head->sectionSizeHint(ResultListModel::LinespeedColumn));
        QCOMPARE(list->columnWidthsTwips(), stored);
    }

    // Header clicks and resizes keep the widths the defaults or the user set: no column
    // grows by the sort mark, "Filename" keeps the free width, and every default width
    // holds its caption and the mark side by side.
    void sortingAndResizingKeepTheWidths()
    {
        addRows({"b.mp3", "a.mp3", "c.mp3"});
        QWidget holder;
        ResultView* list = showList(holder, 900);
        list->setlistsize(ConfigValues().columnwidths);
        QHeaderView* head = list->header();
        const auto widths = [&] {
            QList<int> shown;
            for (int column = 0; column < head->count(); ++column)
                shown << head->sectionSize(column);
            return shown;
        };
        const auto clickHeader = [&](int column) {
            QTest::mouseClick(
                head->viewport(), Qt::LeftButton, {},
                QPoint(head->sectionViewportPosition(column) + 4, head->height() / 2));
        };
        const QList<int> defaults = widths();
        const int markRoom = head->height();
        for (int column = 1; column < head->count(); ++column) {
            const QString caption = m_core->results().headerData(column, Qt::Horizontal).toString();
            QVERIFY2(defaults[column] >= head->fontMetrics().horizontalAdvance(caption) + markRoom,
                     qPrintable(caption));
        }
        for (const int column :
             {int(ResultListModel::FilesizeColumn), 0, int(ResultListModel::UserColumn), 0}) {
            clickHeader(column);
            QCOMPARE(head->sortIndicatorSection(), column);
            QCOMPARE(widths(), defaults);
        }
        holder.resize(1100, 300);
        QTRY_VERIFY(head->sectionSize(0) > defaults[0]);
        QCOMPARE(widths().mid(1), defaults.mid(1));
        holder.resize(900, 300);
        QTRY_COMPARE(widths(), defaults);
        QCOMPARE(list->columnWidthsTwips(), ConfigValues().columnwidths);

        // Once the user sized a column, sorts and resizes change no width at all.
        head->resizeSection(ResultListModel::TimeColumn, defaults[4] + 30);
        const QList<int> arranged = widths();
        clickHeader(ResultListModel::TimeColumn);
        holder.resize(1200, 300);
        QTRY_VERIFY(list->viewport()->width() > 1000);
        QCOMPARE(widths(), arranged);
    }

    // Sizes in bytes arriving in a list of default widths are shown whole.
    void byteSizesAreNotCut()
    {
        QWidget holder;
        ResultView* list = showList(holder, 900);
        list->setlistsize(ConfigValues().columnwidths);
        ResultBuffer& buffer = m_core->buffer();
        for (const QByteArray& size : {"8000"_ba, "8000000000"_ba})
            buffer.AddToResultBuffer("\"C:\\a.mp3\" " + size, "a.mp3", size, "128", "44100", "3:00",
                                     "ann", "Cable", "127.0.0.1:8888");
        m_core->results().addrespondtolist(buffer, true);
        const QString longest =
            m_core->results().index(1, ResultListModel::FilesizeColumn).data().toString();
        QCOMPARE(longest, u"8,000,000,000 bytes"_s);
        const int needed = list->fontMetrics().horizontalAdvance(longest) + 6;
        QVERIFY2(list->header()->sectionSize(ResultListModel::FilesizeColumn) >= needed,
                 qPrintable(QString::number(list->header()->sectionSize(1))));
    }

    // The wire carries single bytes: what the servers cannot receive is taken out of the
    // box again and named in one line, rather than turned into "?" as the user types.
    void unsendableTextIsRefusedWithANote_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursorAfter");
        QTest::addColumn<QString>("note"); // empty: none
        QTest::newRow("Latin-1 letters pass") << u"caf"_s << 3 << u"\u00e9 \u00fc\u00df"_s
                                              << u"caf\u00e9 \u00fc\u00df"_s << 7 << QString();
        QTest::newRow("Windows-1252 signs pass")
            << u"a"_s << 1 << u"\u20ac\u201c"_s << u"a\u20ac\u201c"_s << 3 << QString();
        QTest::newRow("typed at the end")
            << u"song "_s << 5 << u"\u65e5"_s << u"song "_s << 5 << u"\u65e5"_s;
        QTest::newRow("pasted in the middle, mixed")
            << u"ab"_s << 1 << u"x\u0416y"_s << u"axyb"_s << 3 << u"\u0416"_s;
        QTest::newRow("outside the basic plane")
            << u"a"_s << 1 << u"\U0001F600b"_s << u"ab"_s << 2 << u"\U0001F600"_s;
        QTest::newRow("a long paste is cut in the note")
            << QString() << 0 << QString(20, QChar(0x4e2d)) << QString() << 0
            << QString(12, QChar(0x4e2d)) + u"..."_s;
    }
    void unsendableTextIsRefusedWithANote()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, inserted);
        QFETCH(QString, after);
        QFETCH(int, cursorAfter);
        QFETCH(QString, note);
        // Only a search set to Latin-1 cannot send every character.
        m_core->driver().setEncoding(SearchEncoding::Latin1);
        SearchPage page(m_core->driver(), m_core->results(), m_core->settings(), m_core->appdir());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QLineEdit* edit = page.searchField()->lineEdit();
        edit->setText(before);
        edit->setCursorPosition(cursor);
        QSignalSpy refused(&page, &SearchPage::searchTextRefused);
        edit->insert(inserted);

        QCOMPARE(edit->text(), after);
        QCOMPARE(edit->cursorPosition(), cursorAfter);
        // The search text is kept as typed, in UTF-8; the turn encodes it when it sends.
        QCOMPARE(m_core->driver().form().searchText, after.toUtf8());
        if (note.isEmpty()) {
            QCOMPARE(refused.size(), 0);
            return;
        }
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().first().toString(),
                 "Left out \""_L1 + note +
                     "\": the servers only take Western European (Latin-1) characters."_L1);
    }

    // Keys reach the box one by one as well.
    void typedUnsendableKeyIsRefused()
    {
        m_core->driver().setEncoding(SearchEncoding::Latin1);
        SearchPage page(m_core->driver(), m_core->results(), m_core->settings(), m_core->appdir());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy refused(&page, &SearchPage::searchTextRefused);
        QLineEdit* edit = page.searchField()->lineEdit();
        typeText(edit, u"m\u00fcsic \u0436"_s);
        QCOMPARE(edit->text(), u"m\u00fcsic "_s);
        QCOMPARE(m_core->driver().form().searchText, "m\xC3\xBCsic "_ba);
        QCOMPARE(refused.size(), 1);

        // Automatic and UTF-8 send every character: nothing is left out.
        for (const int encoding : {int(SearchEncoding::Automatic), int(SearchEncoding::Utf8)}) {
            m_core->driver().setEncoding(encoding);
            edit->clear();
            typeText(edit, u"\u0436\u4e2d"_s);
            QCOMPARE(edit->text(), u"\u0436\u4e2d"_s);
            QCOMPARE(m_core->driver().form().searchText, "\xD0\xB6\xE4\xB8\xAD"_ba);
        }
        QCOMPARE(refused.size(), 1);
    }

    // The walk's buttons follow the walk through pause, resume and stop, and the pause
    // button swaps its picture.
    void walkButtonsThroughPauseResumeStop()
    {
        NapServer server;
        QVERIFY(server.listen());
        server.searchMode = NapServer::SearchMode::Silent;
        m_core->servers().setRows({{"127.0.0.1:" + QByteArray::number(server.port()), {}}});
        useAccount();
        SearchDriver& driver = m_core->driver();
        driver.turnTicks = 600; // the silent server must not time out meanwhile

        SearchPage page(m_core->driver(), m_core->results(), m_core->settings(), m_core->appdir());
        page.resize(800, 500);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto* start = child<QToolButton>(&page, "startsearch");
        auto* stop = child<QToolButton>(&page, "stopsearch1");
        auto* next = child<QToolButton>(&page, "nextserver");
        auto* pause = child<QToolButton>(&page, "search_pause");
        auto* method = child<QComboBox>(&page, "search_method_switch");
        auto* wordlist = child<QToolButton>(&page, "wordlistcmd");
        const auto states = [&] {
            QByteArray s;
            for (QWidget* w : {static_cast<QWidget*>(start), static_cast<QWidget*>(stop),
                               static_cast<QWidget*>(next), static_cast<QWidget*>(pause),
                               static_cast<QWidget*>(method), static_cast<QWidget*>(wordlist)})
                s += w->isEnabled() ? '1' : '0';
            return s;
        };
        // start, stop, next, pause, method, "..."
        QCOMPARE(states(), "100010"_ba);
        QCOMPARE(look(pause->icon()), look(Pictures::pause1Icon()));

        QTest::keyClicks(page.searchField()->lineEdit(), u"song"_s);
        QTest::mouseClick(start, Qt::LeftButton);
        QCOMPARE(states(), "111100"_ba);
        QTRY_COMPARE_WITH_TIMEOUT(searchPayloads(server).size(), 1, kWalkTimeoutMs);

        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(driver.status1(), "Search Paused"_ba);
        QCOMPARE(states(), "100110"_ba);
        QCOMPARE(look(pause->icon()), look(Pictures::pause2Icon()));
        QVERIFY(look(Pictures::pause1Icon()) != look(Pictures::pause2Icon()));

        QTest::mouseClick(pause, Qt::LeftButton); // resume: the same server again
        QCOMPARE(states(), "111100"_ba);
        QCOMPARE(look(pause->icon()), look(Pictures::pause1Icon()));
        QTRY_COMPARE_WITH_TIMEOUT(searchPayloads(server).size(), 2, kWalkTimeoutMs);
        QCOMPARE(server.connectionCount(), 2);

        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(driver.status1(), "Search Stopped!"_ba);
        QVERIFY(!driver.searching());
        QCOMPARE(states(), "100010"_ba);
    }
};

QTEST_MAIN(TstSearchTab)
#include "tst_searchtab.moc"
