// SPDX-License-Identifier: GPL-3.0-or-later

// The rule every form applies to a nick before it logs in with it.
#include "common/nickrule.h"

#include <QTest>

class TstNickRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nicksTheLoginLineCarries_data();
    void nicksTheLoginLineCarries();
};

void TstNickRule::nicksTheLoginLineCarries_data()
{
    QTest::addColumn<QByteArray>("nick");
    QTest::addColumn<QByteArray>("account");
    QTest::addColumn<QByteArray>("refusal");
    const QByteArray rule = ": a nick is one word, without blanks or control characters.";
    QTest::newRow("plain") << QByteArray("demo_user") << QByteArray("search") << QByteArray();
    // Bytes above 127 are a name's letters in the single-byte text of the wire.
    QTest::newRow("letters above 127")
        << QByteArray("M\xfcller") << QByteArray("search") << QByteArray();
    QTest::newRow("empty is the missing account's matter")
        << QByteArray() << QByteArray("search") << QByteArray();
    QTest::newRow("inner blank") << QByteArray("demo user") << QByteArray("search")
                                 << "The search account's Username \"demo user\" holds a blank" +
                                        rule;
    QTest::newRow("trailing blank")
        << QByteArray("demo ") << QByteArray("download")
        << "The download account's Username \"demo \" holds a blank" + rule;
    // Shown escaped, so the message cannot carry the byte to a terminal either.
    QTest::newRow("tab") << QByteArray("a\tb") << QByteArray("search")
                         << "The search account's Username \"a\\x09b\" holds a control character" +
                                rule;
    QTest::newRow("DEL, no account named")
        << QByteArray("a\x7f") << QByteArray()
        << "The Username \"a\\x7f\" holds a control character" + rule;
    QTest::newRow("0x1f") << QByteArray("\x1f") << QByteArray("search")
                          << "The search account's Username \"\\x1f\" holds a control character" +
                                 rule;
}

void TstNickRule::nicksTheLoginLineCarries()
{
    QFETCH(QByteArray, nick);
    QFETCH(QByteArray, account);
    QFETCH(QByteArray, refusal);
    QCOMPARE(NickRefusal(nick, account), refusal);
}

QTEST_GUILESS_MAIN(TstNickRule)
#include "tst_nickrule.moc"
