#pragma once

#include <QByteArray>
#include <QByteArrayView>

class ResultBuffer;

// True when `filename` (the full remote path) contains one of the blank-separated
// `ignorewords`, without regard to letter case (Latin-1 letters included). One trailing
// blank of `ignorewords` is dropped; empty words never match.
bool checkignore(QByteArrayView ignorewords, QByteArrayView filename);

// "1234567" -> "1,234,567": groups of three from the right joined with ",", whatever
// the system's number format; three characters or fewer come back unchanged.
QByteArray makecomas(QByteArrayView digits);

// The fields of one search answer as the protocol client reports them.
struct SearchRespondFields
{
    QByteArray filename; // full remote path
    QByteArray tsize;    // decimal digits
    QByteArray bitrate;
    QByteArray freq;
    QByteArray tlength; // playing time in seconds
    QByteArray nick;
    QByteArray speed; // link speed code
};

// The row key: the remote path in double quotes, a blank and the size, both exactly as
// the server sent them.
QByteArray resultKey(QByteArrayView filename, QByteArrayView tsize);

// One answer into the staging table: the ignore test first, then the entry with its
// display name, short playing time and link-speed name. Returns true when the ignore
// test dropped the result. A full buffer drops it too, silently, and returns false:
// the search counts only ignored results.
bool takeSearchRespond(ResultBuffer& buffer, QByteArrayView ignorewords,
                       const SearchRespondFields& result, const QByteArray& serverRow);
