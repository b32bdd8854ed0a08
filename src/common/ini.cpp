// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/ini.h"

#include "common/textfile.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

namespace {

// Nothing of a profile beyond this is read; the largest the programs write is far less.
constexpr qint64 kMaxProfileBytes = 64LL * 1024 * 1024;

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

QByteArrayView trimWhite(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhite(text[begin]))
        ++begin;
    while (end > begin && isWhite(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Windows compares profile names in its single-byte code page without letter case;
// Latin-1 folding covers the accented letters as well as ASCII.
uchar foldCase(uchar c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return uchar(c + 0x20);
    return c;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldCase(uchar(a[i])) != foldCase(uchar(b[i]))) return false;
    }
    return true;
}

struct IniLine
{
    enum Kind
    {
        Other,
        Section,
        Entry
    };
    Kind kind = Other;
    QByteArrayView name;
    QByteArrayView value;
};

// A header is '[' up to the last ']' on the line (anything after it is ignored); an
// entry is a line with '='. Other lines, such as a name without '=', are not keys.
IniLine classify(QByteArrayView raw)
{
    const QByteArrayView line = trimWhite(raw);
    IniLine result;
    if (line.isEmpty()) return result;
    if (line.front() == '[') {
        const qsizetype close = line.lastIndexOf(']');
        if (close > 0) {
            result.kind = IniLine::Section;
            result.name = trimWhite(line.sliced(1, close - 1));
            return result;
        }
    }
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) return result;
    result.kind = IniLine::Entry;
    result.name = trimWhite(line.first(equals));
    result.value = trimWhite(line.sliced(equals + 1));
    return result;
}

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.sliced(1, value.size() - 2);
    return value;
}

// The value as the reader hands it out: cut to the value area, ended at its first NUL,
// trailing blanks dropped (the classic trim removes blanks only, not other white space);
// nothing left gives `def`.
QByteArray finished(QByteArrayView value, qsizetype valueArea, const QByteArray& def)
{
    const QByteArray received =
        value.first(std::clamp(valueArea, qsizetype(0), value.size())).toByteArray();
    if (received.isEmpty()) return def;
    QByteArray text = CutAtNul(received);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    text.truncate(end);
    return text;
}

QByteArray folded(QByteArrayView name)
{
    QByteArray out(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = char(foldCase(uchar(name[i])));
    return out;
}

// The lines of a profile as ReadIni sees them: a UTF-8 mark in front of the first line is
// not part of it, as on Windows.
void forEachProfileLine(QIODevice& in, const std::function<bool(QByteArrayView)>& onLine)
{
    bool first = true;
    // Lines are held up to kIniMaxLine; the rest of a longer line is ignored, so no input
    // can make the reader grow without bound.
    ForEachLine(in, kIniMaxLine, kMaxProfileBytes, [&](QByteArrayView raw) {
        if (first && raw.startsWith("\xEF\xBB\xBF")) raw = raw.sliced(3);
        first = false;
        return onLine(raw);
    });
}

} // namespace

QByteArrayView IniEntryKey(QByteArrayView line)
{
    const IniLine classified = classify(line);
    return classified.kind == IniLine::Entry ? classified.name : QByteArrayView();
}

bool SameIniName(QByteArrayView a, QByteArrayView b)
{
    return sameName(a, b);
}

QByteArray CutAtNul(const QByteArray& text)
{
    const qsizetype nul = text.indexOf('\0');
    return nul < 0 ? text : text.first(nul);
}

QByteArray ReadIni(const QString& file, QByteArrayView section, QByteArrayView key,
                   const QByteArray& def, qsizetype valueArea)
{
    const QByteArrayView wantedSection = trimWhite(section);
    const QByteArrayView wantedKey = trimWhite(key);
    // Keys in front of the first header belong to no section, so no name finds them.
    if (wantedSection.isEmpty()) return def;
    QFile in;
    if (!OpenRegularFile(in, file).isEmpty()) return def;

    bool inSection = false;
    bool found = false;
    QByteArray received;
    forEachProfileLine(in, [&](QByteArrayView raw) {
        const IniLine line = classify(raw);
        if (line.kind == IniLine::Section) {
            // Only the first section of that name counts; its end ends the search.
            if (inSection) return false;
            inSection = sameName(line.name, wantedSection);
        } else if (line.kind == IniLine::Entry && inSection && sameName(line.name, wantedKey)) {
            received = unquoted(line.value).toByteArray();
            found = true;
            return false;
        }
        return true;
    });
    return found ? finished(received, valueArea, def) : def;
}

IniDocument::IniDocument(QByteArrayView bytes)
{
    QByteArray copy = bytes.toByteArray();
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    QHash<QByteArray, QByteArray>* current = nullptr; // null: no section, or a repeated one
    forEachProfileLine(in, [&](QByteArrayView raw) {
        const IniLine line = classify(raw);
        if (line.kind == IniLine::Section) {
            const QByteArray name = folded(line.name);
            current = m_sections.contains(name) ? nullptr : &m_sections[name];
        } else if (line.kind == IniLine::Entry && current) {
            const QByteArray key = folded(line.name);
            if (!current->contains(key)) current->insert(key, unquoted(line.value).toByteArray());
        }
        return true;
    });
}

bool IniDocument::contains(QByteArrayView section, QByteArrayView key) const
{
    const auto keys = m_sections.constFind(folded(trimWhite(section)));
    return keys != m_sections.cend() && keys->contains(folded(trimWhite(key)));
}

QByteArray IniDocument::value(QByteArrayView section, QByteArrayView key, const QByteArray& def,
                              qsizetype valueArea) const
{
    const QByteArrayView wantedSection = trimWhite(section);
    if (wantedSection.isEmpty()) return def;
    const auto keys = m_sections.constFind(folded(wantedSection));
    if (keys == m_sections.cend()) return def;
    const auto found = keys->constFind(folded(trimWhite(key)));
    return found == keys->cend() ? def : finished(*found, valueArea, def);
}

QByteArray IniValueText(const QByteArray& text)
{
    if (text.isEmpty()) return text;
    const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    const bool blank = white(text.front()) || (text.back() != ' ' && white(text.back()));
    const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    return blank || quoted ? '"' + text + '"' : text;
}
