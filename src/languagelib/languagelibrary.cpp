// SPDX-License-Identifier: GPL-3.0-or-later

#include "languagelib/languagelibrary.h"

#include "languagelib/trwlng.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <cstring>

namespace {

using EntryPointFn = void (*)(std::int32_t);
using VersionFn = std::int32_t (*)();
using TextFn = const char* (*)();
using StringFn = const char* (*)(const char*);

// The text belongs to the library and lives only until its next call, so it is copied
// here at once; an unterminated or huge text is cut instead of read without end.
std::optional<QByteArray> copyText(const char* text)
{
    // NULL stays distinct from an empty text: the first leaves the default in place, the second
    // replaces it.
    if (!text) return std::nullopt;
    const size_t length = strnlen(text, size_t(kTrwlngMaxText));
    return QByteArray(text, qsizetype(length));
}

// Null when the library or the function is missing, so callers test the result. The cast checks
// nothing: `Fn` must match the declaration in trwlng.h.
template <typename Fn> Fn entry(QLibrary& library, const char* name)
{
    // Needed because QLibrary::resolve() would otherwise try to load the library itself.
    if (!library.isLoaded()) return nullptr;
    return reinterpret_cast<Fn>(library.resolve(name));
}

} // namespace

LanguageLibrary::LanguageLibrary(QStringList candidates) : m_candidates(std::move(candidates)) {}

QStringList LanguageLibrary::defaultCandidates()
{
    QStringList candidates;
    // applicationDirPath() needs an application object; without one only the platform's search is
    // left.
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath())
                          .filePath(QStringLiteral("libtrwlng.so"));
    candidates << QStringLiteral("trwlng");
    return candidates;
}

void LanguageLibrary::load(const std::function<void()>& between)
{
    QLibrary library;
    for (const QString& candidate : std::as_const(m_candidates)) {
        // A bare name goes through the platform's search; a path must exist as it is,
        // so that the search does not quietly pick another file of that name.
        if (candidate.contains(QLatin1Char('/')) && !QFile::exists(candidate)) continue;
        library.setFileName(candidate);
        // The first file that loads ends the search, even if it lacks some or all of the entry
        // points.
        if (library.load()) {
            m_loadedFile = library.fileName();
            break;
        }
    }

    const auto entryPoint = entry<EntryPointFn>(library, "DLLEntryPoint");
    if (entryPoint) entryPoint(1);
    if (const auto getVersion = entry<VersionFn>(library, "GetDllVersion"))
        m_version = "v " + QByteArray::number(getVersion());
    if (const auto getLanguage = entry<TextFn>(library, "GetDllLanguage"))
        m_language = copyText(getLanguage()).value_or(QByteArray());
    if (const auto getTranslator = entry<TextFn>(library, "GetDllTranslator"))
        m_translator = copyText(getTranslator()).value_or(QByteArray());

    // The callback can already read the version, language and translator, but no texts have been
    // fetched yet.
    if (between) between();

    if (const auto getString = entry<StringFn>(library, "GetDllString")) {
        for (const char* key : kTrwlngKeys)
            if (const std::optional<QByteArray> text = copyText(getString(key)))
                m_texts.insert(QByteArray(key), *text);
        for (const TrwlngText& more : kTrwlngMoreTexts) {
            const std::optional<QByteArray> text = copyText(getString(more.key));
            if (!text) continue;
            m_texts.insert(QByteArray(more.key), *text);
            // These texts are kept twice: by key for text(), and by their English for
            // translatedWithParts().
            takeFurtherText(more.english, *text);
        }
    }

    // The pointer is valid only while the library is loaded, so this call comes before unload().
    // The texts were copied and outlive both.
    if (entryPoint) entryPoint(0);
    if (library.isLoaded()) library.unload();
}

std::optional<QByteArray> LanguageLibrary::text(const char* key) const
{
    const auto it = m_texts.constFind(QByteArray(key));
    if (it == m_texts.constEnd()) return std::nullopt;
    return *it;
}

QByteArray LanguageLibrary::caption(const char* key, const QByteArray& defaultCaption) const
{
    // An empty text from the library wins over the default; only a missing one falls back.
    return text(key).value_or(defaultCaption);
}

// Turns the English into a pattern with one group per "%N". "Hunt %1: %2." becomes "Hunt ", a
// group, ": ", a group and ".", with parts 1 and 2.
void LanguageLibrary::takeFurtherText(const char* english, const QByteArray& text)
{
    const QString from = QString::fromLatin1(english);
    const QString to = QString::fromLatin1(text);
    static const QRegularExpression part(QStringLiteral("%([1-9])"));
    QString pattern;
    QList<int> parts;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = part.globalMatch(from); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The fixed words are escaped because they hold characters such as "(" and "." that mean
        // something else in a pattern.
        pattern += QRegularExpression::escape(from.mid(last, m.capturedStart() - last)) +
                   QStringLiteral("(.*)");
        parts << m.captured(1).toInt();
        last = m.capturedEnd();
    }
    // A text without parts needs no pattern and is found by exact lookup.
    if (parts.isEmpty()) {
        m_wholeTexts.insert(from, to);
        return;
    }
    pattern += QRegularExpression::escape(from.mid(last));
    // Anchored, so the whole text must match and not just a piece of it; a part may hold line
    // breaks. Appending keeps the table's order, on which the choice between overlapping patterns
    // rests.
    m_partedTexts.append({QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                             QRegularExpression::DotMatchesEverythingOption),
                          parts, to});
}

// An exact text wins over the patterns, and among those the first match. With "%2: %1" as
// translation of "%1 new files for %2", "5 new files for abc" becomes "abc: 5".
QString LanguageLibrary::translatedWithParts(const QString& english, int depth) const
{
    if (const auto it = m_wholeTexts.constFind(english); it != m_wholeTexts.constEnd()) return *it;
    for (const PartedText& text : m_partedTexts) {
        const QRegularExpressionMatch m = text.english.match(english);
        if (!m.hasMatch()) continue;
        // Filled in one pass, so a part that itself holds "%2" stays as it came.
        QString out;
        const QString& to = text.translation;
        for (qsizetype i = 0; i < to.size(); ++i) {
            // A "%" at the end or before anything but a digit from 1 to 9 is copied as it stands.
            const int number = i + 1 < to.size() ? to[i + 1].digitValue() : -1;
            if (to[i] == QLatin1Char('%') && number >= 1) {
                // Groups are numbered from 1 in the order of the English, so the translation may
                // reorder or repeat parts. A number the English lacks gives group 0 and an empty
                // part.
                const int group = int(text.parts.indexOf(number)) + 1;
                const QString part = group > 0 ? m.captured(group) : QString();
                // Each level down uses up one of `depth`; at 0 the part goes in untranslated. This
                // is how "Remote queue full" inside "Retry at 10:30: Remote queue full" gets its
                // own translation.
                out += depth > 0 ? translatedWithParts(part, depth - 1) : part;
                ++i;
            } else {
                out += to[i];
            }
        }
        return out;
    }
    return english;
}
