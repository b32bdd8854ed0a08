// SPDX-License-Identifier: GPL-3.0-or-later

#include "protocol/payloadfields.h"

#include "common/textfields.h"

QByteArrayView PayloadFields::word()
{
    return TakeField(m_rest, ' ');
}

QByteArrayView PayloadFields::quoted()
{
    if (m_rest.isEmpty()) return {};
    // The opening quote is dropped whatever it is; the field ends at the next quote,
    // and the quote and the separator after it are skipped.
    const QByteArrayView inner = m_rest.sliced(1);
    const qsizetype close = inner.indexOf('"');
    if (close < 0) {
        m_rest = {};
        return inner;
    }
    m_rest = inner.sliced(qMin(inner.size(), close + 2));
    return inner.first(close);
}
