// SPDX-License-Identifier: GPL-3.0-or-later

// Searches in the encodings sharers announce in: what each server is asked, how the
// answers of one search in two encodings merge, and a server that knows only Latin-1.
#include "client/settings/searchencoding.h"
#include "client/settings/searchoptions.h"
#include "walkrig.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The words of a search request, as the server received them.
QByteArray wordsOf(const QByteArray& payload)
{
    const QByteArray clause = "FILENAME CONTAINS \"";
    const qsizetype start = payload.indexOf(clause);
    if (start < 0) return {};
    const qsizetype from = start + clause.size();
    return payload.mid(from, payload.indexOf('"', from) - from);
}

QByteArrayList searchedWords(const NapServer& server)
{
    QByteArrayList words;
    for (const NapServer::Received& r : server.receivedOfType(200))
        words.append(wordsOf(r.payload));
    return words;
}

QStringList shownNames(const ResultListModel& list)
{
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row)
        names.append(list.data(list.index(row, ResultListModel::FilenameColumn)).toString());
    return names;
}

const QByteArray kBjorkUtf8 = "bj\xC3\xB6rk"_ba;
const QByteArray kBjork1252 = "bj\xF6rk"_ba;

} // namespace

class TestEncoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wordFormsFollowTheSetting_data();
    void wordFormsFollowTheSetting();
    void automaticSearchesBothEncodingsOnOneLogin();
    void wordListWordsGoOutInBothEncodings();
    void latin1OnlyServerIgnoringTheUtf8SearchKeepsItsAnswers();
};

void TestEncoding::wordFormsFollowTheSetting_data()
{
    QTest::addColumn<QByteArray>("text"); // the search text as kept (typed: UTF-8)
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArrayList>("forms");
    using E = SearchEncoding::Encoding;
    QTest::newRow("ASCII, Automatic: once as it is")
        << "Song Title"_ba << int(E::Automatic) << QByteArrayList{"Song Title"};
    QTest::newRow("ASCII, UTF-8") << "song"_ba << int(E::Utf8) << QByteArrayList{"song"};
    QTest::newRow("accented, Automatic: code page then UTF-8")
        << kBjorkUtf8 << int(E::Automatic) << QByteArrayList{kBjork1252, kBjorkUtf8};
    QTest::newRow("accented, Latin-1")
        << kBjorkUtf8 << int(E::Latin1) << QByteArrayList{kBjork1252};
    QTest::newRow("accented, UTF-8") << kBjorkUtf8 << int(E::Utf8) << QByteArrayList{kBjorkUtf8};
    QTest::newRow("0x80-0x9F sign, Automatic") << "\xE2\x82\xAC 5"_ba << int(E::Automatic)
                                               << QByteArrayList{"\x80 5"_ba, "\xE2\x82\xAC 5"_ba};
    // A search history written in the code page reads back as the same words.
    QTest::newRow("kept in the code page, UTF-8")
        << kBjork1252 << int(E::Utf8) << QByteArrayList{kBjorkUtf8};
    QTest::newRow("kept in the code page, Automatic")
        << kBjork1252 << int(E::Automatic) << QByteArrayList{kBjork1252, kBjorkUtf8};
    QTest::newRow("beyond the code page, Automatic: UTF-8 alone")
        << "\xE6\x97\xA5\xE6\x9C\xAC"_ba << int(E::Automatic)
        << QByteArrayList{"\xE6\x97\xA5\xE6\x9C\xAC"_ba};
    QTest::newRow("beyond the code page, Latin-1: marked")
        << "a\xE6\x97\xA5"_ba << int(E::Latin1) << QByteArrayList{"a?"_ba};
}

void TestEncoding::wordFormsFollowTheSetting()
{
    QFETCH(QByteArray, text);
    QFETCH(int, encoding);
    QFETCH(QByteArrayList, forms);
    QCOMPARE(SearchEncoding::wordForms(text, encoding), forms);

    // And the turn asks every server exactly these, in this order, on one login each.
    Server first;
    Server second;
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    Rig rig;
    rig.add(first);
    rig.add(second);
    rig.driver.setEncoding(encoding);
    QVERIFY(rig.search(text));
    QVERIFY(rig.waitForCompletion());
    for (const Server* server : {&first, &second}) {
        QCOMPARE(searchedWords(server->nap), forms);
        QCOMPARE(server->nap.connectionCount(), 1);
        QCOMPARE(server->nap.receivedOfType(2).size(), 1); // one login
    }
    QCOMPARE(rig.linesStartingWith("<STAT>Searching for: ").size(), 2);
}

// Sharers announce the same artist in both encodings; one file is found by both
// requests and is listed once.
void TestEncoding::automaticSearchesBothEncodingsOnOneLogin()
{
    Server server;
    server.nap.files =
        sharedFiles({"C:\\mp3\\Bj\xC3\xB6rk - J\xC3\xB3ga.mp3"_ba,
                     "C:\\mp3\\Bj\xF6rk - Hyper\x96"
                     "ballad.mp3"_ba,
                     "C:\\bj\xF6rk\\bj\xC3\xB6rk live.mp3"_ba, "C:\\mp3\\Bjork - plain.mp3"_ba});
    QVERIFY(server.listen());
    Rig rig;
    rig.add(server);
    QVERIFY(rig.search("Bj\xC3\xB6rk"_ba));
    QVERIFY(rig.waitForCompletion());

    QCOMPARE(searchedWords(server.nap), (QByteArrayList{"Bj\xF6rk"_ba, "Bj\xC3\xB6rk"_ba}));
    QCOMPARE(server.nap.connectionCount(), 1);
    QCOMPARE(shownNames(rig.results), (QStringList{u"Björk - Hyper–ballad.mp3"_s,
                                                   u"björk live.mp3"_s, u"Björk - Jóga.mp3"_s}));
    // The rows keep the bytes each sharer announced.
    QCOMPARE(rig.results.pathAt(0), "C:\\mp3\\Bj\xF6rk - Hyper\x96"
                                    "ballad.mp3"_ba);
    QCOMPARE(rig.results.pathAt(2), "C:\\mp3\\Bj\xC3\xB6rk - J\xC3\xB3ga.mp3"_ba);
    // Both answers count for the one search: two from each request.
    QCOMPARE(rig.linesStartingWith("<STAT>Finished. "),
             QByteArrayList{"<STAT>Finished. 4 Files Recieved!"});
    QCOMPARE(rig.linesStartingWith("<STAT>Searching for: ").size(), 1);
}

void TestEncoding::wordListWordsGoOutInBothEncodings()
{
    Server server;
    QVERIFY(server.listen());
    Rig rig;
    rig.add(server);
    rig.driver.setMethod(SearchOptions::WordlistSearch);
    rig.driver.setWordList({"caf\xC3\xA9"_ba, "tea"_ba});
    QVERIFY(rig.driver.go());
    QVERIFY(rig.waitForCompletion());
    QCOMPARE(searchedWords(server.nap), (QByteArrayList{"caf\xE9"_ba, "caf\xC3\xA9"_ba, "tea"_ba}));
    QCOMPARE(server.nap.connectionCount(), 1);
}

// A server that knows only Latin-1 never answers the UTF-8 request: its countdown ends
// the turn, the code-page answers stay listed and the walk goes on to the next server.
void TestEncoding::latin1OnlyServerIgnoringTheUtf8SearchKeepsItsAnswers()
{
    Server old;
    old.nap.utf8SearchMode = NapServer::SearchMode::Silent;
    old.nap.files = sharedFiles({"C:\\mp3\\Bj\xF6rk - Army.mp3"_ba});
    Server next;
    next.nap.files = sharedFiles({"C:\\mp3\\Bj\xC3\xB6rk - Joga.mp3"_ba});
    QVERIFY(old.listen());
    QVERIFY(next.listen());
    Rig rig;
    rig.driver.turnTicks = 6;
    rig.add(old);
    rig.add(next);
    QVERIFY(rig.search("bj\xC3\xB6rk"_ba));
    QVERIFY(rig.waitForCompletion());

    QCOMPARE(searchedWords(old.nap), (QByteArrayList{kBjork1252, kBjorkUtf8}));
    QCOMPARE(rig.linesStartingWith("<STAT>Timeout reached. Switching to next Server.").size(), 1);
    QCOMPARE(searchedWords(next.nap), (QByteArrayList{kBjork1252, kBjorkUtf8}));
    QCOMPARE(shownNames(rig.results), (QStringList{u"Björk - Army.mp3"_s, u"Björk - Joga.mp3"_s}));
}

QTEST_GUILESS_MAIN(TestEncoding)
#include "tst_encoding.moc"
