// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/hunts/huntbook.h"

#include "client/settings/searchoptions.h"
#include "common/atomicwrite.h"
#include "common/ini.h"
#include "common/textfile.h"

#include <QDir>

namespace {

// Turns the hunts into the text of their settings file and back, and keeps the list in memory
// between the two. load() comes first: it sets the path and the loaded state that save() relies
// on, while put() and remove() change the list in memory only. parse() and put() both judge an
// entry with Hunt::problem(). serialize() numbers the hunts from 1 without gaps, which parse()
// needs because it stops at the first missing number.
constexpr QByteArrayView kIndex = "Hunts";
const QByteArray kEnd = QByteArrayLiteral("<>"); // the reader's answer for "no such key"

QByteArray sectionOf(int n)
{
    return "Hunt " + QByteArray::number(n);
}

// A whole number in [least, most]; `def` for anything else.
int number(const QByteArray& text, int least, int most, int def)
{
    bool ok = false;
    // Empty text, stray characters and a value too large for int all leave ok false, so the
    // default is used for them too.
    const int n = text.toInt(&ok);
    return ok && n >= least && n <= most ? n : def;
}

int position(const IniDocument& file, const QByteArray& section, const char* key,
             const QByteArrayList& list, int def)
{
    // The stored number is an index into list: with five entries 0 to 4 are taken and 5 gives def.
    // An empty list makes the upper bound -1, so def is the only answer.
    return number(file.value(section, key, {}), 0, int(list.size()) - 1, def);
}

void line(QByteArray& out, const char* key, const QByteArray& value)
{
    out += key;
    out += '=';
    out += IniValueText(value);
    out += "\r\n";
}

void line(QByteArray& out, const char* key, int value)
{
    line(out, key, QByteArray::number(value));
}

} // namespace

QString HuntBook::filePath(const QString& appdir)
{
    return QDir(appdir).filePath(QStringLiteral("hunts.ini"));
}

HuntBook::Parsed HuntBook::parse(QByteArrayView bytes)
{
    using namespace SearchOptions;
    const IniDocument file(bytes);
    Parsed parsed;
    for (int n = 1; n <= kMaxHunts; ++n) {
        const QByteArray name = file.value(kIndex, QByteArray::number(n), kEnd);
        // A missing name ends the reading, while an entry left out further down only moves on to
        // the next number.
        if (name == kEnd || name.isEmpty()) break;
        const QByteArray section = sectionOf(n);
        Hunt hunt;
        hunt.name = name;
        hunt.text = file.value(section, "text", {});
        hunt.method = position(file, section, "method", methods(), 0);
        hunt.wordlist = file.value(section, "wordlist", {}, kPathArea);
        const int every =
            number(file.value(section, "every", {}), 0, Hunt::kMaxEvery, Hunt::kDefaultEvery);
        // The range check starts at 0 rather than at the least interval, so that a small number is
        // raised instead of replaced: 5 becomes 10, but -5, 20000 or no number becomes 60.
        hunt.every = qMax(every, Hunt::kMinEvery);
        // Only a plain "0" switches a hunt off; a missing key leaves it on.
        hunt.on = file.value(section, "on", "1") != "0";
        hunt.category = file.value(section, "category", {});
        const SearchOptionPositions defaults;
        SearchOptionPositions& o = hunt.options;
        o.maxresult = position(file, section, "maxresult", maxresult(), defaults.maxresult);
        o.compare1 = position(file, section, "compare1", compare(), 0);
        o.speed = position(file, section, "speed", speed(), 0);
        o.compare2 = position(file, section, "compare2", compare(), 0);
        o.br = position(file, section, "br", bitrate(), 0);
        o.compare3 = position(file, section, "compare3", compare(), 0);
        o.fre = position(file, section, "fre", frequency(), 0);

        // The name is compared with the accepted hunts only, so an entry may reuse the name of one
        // that was left out. For a repeated name the note gives that reason, even if the entry has
        // another problem.
        QByteArray problem = hunt.problem();
        for (const Hunt& earlier : parsed.hunts)
            if (earlier.name == hunt.name) problem = "A hunt of this name came before.";
        if (!problem.isEmpty()) {
            parsed.notes.append("hunts.ini, hunt " + QByteArray::number(n) + " (" + name +
                                ") is left out: " + problem);
            continue;
        }
        parsed.hunts.append(hunt);
    }
    return parsed;
}

QByteArray HuntBook::serialize(const QList<Hunt>& hunts)
{
    QByteArray out = "[Hunts]\r\n";
    for (int n = 1; n <= int(hunts.size()); ++n)
        line(out, QByteArray::number(n).constData(), hunts[n - 1].name);
    for (int n = 1; n <= int(hunts.size()); ++n) {
        const Hunt& h = hunts[n - 1];
        out += "\r\n[" + sectionOf(n) + "]\r\n";
        line(out, "text", h.text);
        line(out, "method", h.method);
        line(out, "wordlist", h.wordlist);
        line(out, "every", h.every);
        line(out, "on", h.on ? 1 : 0);
        line(out, "category", h.category);
        line(out, "maxresult", h.options.maxresult);
        line(out, "compare1", h.options.compare1);
        line(out, "speed", h.options.speed);
        line(out, "compare2", h.options.compare2);
        line(out, "br", h.options.br);
        line(out, "compare3", h.options.compare3);
        line(out, "fre", h.options.fre);
    }
    return out;
}

QString HuntBook::load(const QString& appdir)
{
    // The path is set and the old content dropped before reading, so a failed load never leaves
    // the hunts of an earlier folder in the book.
    m_path = filePath(appdir);
    m_hunts.clear();
    m_notes.clear();
    const RegularFileRead read = ReadRegularFile(m_path, kMaxFileBytes);
    // A missing file counts as loaded, which lets the first save() create it.
    m_loaded = read.status == RegularFileRead::Ok || read.missing;
    if (!m_loaded) return read.reason;
    Parsed parsed = parse(read.bytes);
    m_hunts = std::move(parsed.hunts);
    m_notes = std::move(parsed.notes);
    return {};
}

QString HuntBook::save() const
{
    // The path stays empty until load() has run.
    if (m_path.isEmpty()) return QStringLiteral("no data folder was read");
    // What was there is unknown; writing over it could lose every hunt in it.
    if (!m_loaded) return QStringLiteral("the file could not be read, so it is left as it is");
    return writeFileAtomically(m_path, serialize(m_hunts));
}

const Hunt* HuntBook::find(const QByteArray& name) const
{
    // The pointer leads into the book's own list, so it must not be kept across put(), remove() or
    // load().
    for (const Hunt& hunt : m_hunts)
        if (hunt.name == name) return &hunt;
    return nullptr;
}

QByteArray HuntBook::put(const Hunt& hunt, bool replace)
{
    if (QByteArray problem = hunt.problem(); !problem.isEmpty()) return problem;
    for (Hunt& existing : m_hunts) {
        if (existing.name != hunt.name) continue;
        if (!replace) return "A hunt named " + hunt.name + " exists already.";
        // Replacing returns before the size check, so a hunt can still be edited when the book
        // holds all 200.
        existing = hunt;
        return {};
    }
    if (m_hunts.size() >= kMaxHunts)
        return "There are " + QByteArray::number(kMaxHunts) + " hunts already.";
    m_hunts.append(hunt);
    return {};
}

bool HuntBook::remove(const QByteArray& name)
{
    return m_hunts.removeIf([&](const Hunt& h) { return h.name == name; }) > 0;
}
