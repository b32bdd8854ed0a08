#include "client/search/resultintake.h"

#include "common/formatting.h"
#include "common/names.h"
#include "client/search/resultbuffer.h"

#include "client/search/latin1fold.h"

bool checkignore(QByteArrayView ignorewords, QByteArrayView filename)
{
    if (ignorewords.endsWith(' ')) ignorewords.chop(1);
    if (ignorewords.isEmpty()) return false;

    const QByteArray name = latin1Folded(filename);
    qsizetype start = 0;
    while (start <= ignorewords.size()) {
        qsizetype end = ignorewords.indexOf(' ', start);
        if (end < 0) end = ignorewords.size();
        const QByteArrayView word = ignorewords.sliced(start, end - start);
        if (!word.isEmpty() && name.contains(latin1Folded(word))) return true;
        start = end + 1;
    }
    return false;
}

QByteArray makecomas(QByteArrayView digits)
{
    if (digits.size() <= 3) return digits.toByteArray();
    QByteArray out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype head = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out += digits.first(head);
    for (qsizetype i = head; i < digits.size(); i += 3) {
        out += ',';
        out += digits.sliced(i, 3);
    }
    return out;
}

QByteArray resultKey(QByteArrayView filename, QByteArrayView tsize)
{
    QByteArray key;
    key.reserve(filename.size() + tsize.size() + 3);
    key += '"';
    key += filename;
    key += "\" ";
    key += tsize;
    return key;
}

bool takeSearchRespond(ResultBuffer& buffer, QByteArrayView ignorewords,
                       const SearchRespondFields& result, const QByteArray& serverRow)
{
    if (checkignore(ignorewords, result.filename)) return true;
    // The buffer turns the file name into the display name itself.
    buffer.AddToResultBuffer(resultKey(result.filename, result.tsize),
                             FileNameOfPath(result.filename, false), result.tsize, result.bitrate,
                             result.freq, TimeText(result.tlength, false), result.nick,
                             LinkSpeedText(result.speed), serverRow);
    return false;
}
