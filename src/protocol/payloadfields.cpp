#include "protocol/payloadfields.h"

#include "common/textfields.h"

QByteArrayView PayloadFields::takeWord()
{
    const qsizetype n = FieldEnd(m_rest, " ");
    const QByteArrayView field = m_rest.first(n);
    // The rest starts after the blank; without one the word ran to the end.
    m_rest = n < m_rest.size() ? m_rest.sliced(n + 1) : QByteArrayView();
    return field;
}

QByteArray PayloadFields::word()
{
    return takeWord().toByteArray();
}

void PayloadFields::skipWord()
{
    takeWord();
}

QByteArray PayloadFields::quoted()
{
    if (m_rest.isEmpty()) return {};
    // The opening quote is dropped whatever it is; the field ends at the next quote,
    // and the quote and the separator after it are skipped.
    const QByteArrayView inner = m_rest.sliced(1);
    const qsizetype close = inner.indexOf('"');
    if (close < 0) {
        m_rest = {};
        return inner.toByteArray();
    }
    const QByteArrayView field = inner.first(close);
    m_rest = inner.sliced(qMin(inner.size(), close + 2));
    return field.toByteArray();
}
