// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/hunts/hunt.h"

#include "client/settings/searchoptions.h"
#include "common/ini.h"

namespace {

// Decides whether a hunt can be kept and run, and answers with a sentence for the user or with an
// empty text. problem() asks nameProblem() first, so the later messages can quote a name already
// known to be printable. The first failing check is the answer.
bool hasLineBreakOrNul(const QByteArray& text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

} // namespace

QByteArray Hunt::nameProblem(const QByteArray& name)
{
    if (name.isEmpty()) return "A hunt needs a name.";
    if (name.size() > kMaxNameBytes)
        return "A hunt's name has at most " + QByteArray::number(kMaxNameBytes) + " bytes.";
    // The cast matters where char is signed: the bytes of a UTF-8 name from 0x80 up would be
    // negative, count as below 0x20 and be refused.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "A hunt's name holds no control characters.";
    // front() and back() need a non-empty name, which the first check ensures.
    if (isWhite(name.front()) || isWhite(name.back()))
        return "A hunt's name neither starts nor ends with a blank.";
    return {};
}

QByteArray Hunt::problem() const
{
    if (QByteArray p = nameProblem(name); !p.isEmpty()) return p;
    for (const QByteArray* field : {&text, &wordlist, &category})
        if (hasLineBreakOrNul(*field)) return "The hunt " + name + " holds a line break.";
    // The file keeps the classic value length; a longer text would come back cut.
    if (text.size() > kIniValueArea || category.size() > kIniValueArea)
        return "The hunt " + name + " has a text longer than " + QByteArray::number(kIniValueArea) +
               " bytes.";
    if (method == SearchOptions::WordlistSearch) {
        if (wordlist.isEmpty()) return "The word-list hunt " + name + " needs a word list.";
    } else if (text.trimmed().isEmpty()) {
        return "The hunt " + name + " has nothing to search for.";
    }
    return {};
}
