// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/nickrule.h"

#include "common/outsidetext.h"

// Looks for the first blank or control character in the nick and builds the refusal around it; an
// empty nick passes.
QByteArray NickRefusal(QByteArrayView nick, QByteArrayView account)
{
    const char* what = nullptr;
    for (const char c : nick) {
        if (c == ' ') {
            what = "a blank";
            break;
        }
        if (quint8(c) < 0x20 || c == 0x7F) {
            what = "a control character";
            break;
        }
    }
    if (!what) return {};
    const QByteArray whose =
        account.isEmpty() ? QByteArray("The") : "The " + account.toByteArray() + " account's";
    // The nick is escaped because control characters may also follow the blank that ended the
    // scan.
    return whose + " Username \"" + escapeControls(nick) + "\" holds " + what +
           ": a nick is one word, without blanks or control characters.";
}
