// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The optional language library libtrwlng.so as both programs use it: finds and loads it,
// calls its five entry points in their fixed order and keeps what it delivered, the texts
// by key and the further texts by the English they replace. Every call fails on its own:
// a missing library, a missing entry point or a NULL text leaves that one text out and
// the next call still runs.
class LanguageLibrary
{
public:
    // `candidates` are tried in order until one loads; by default libtrwlng.so beside
    // the program, then the platform's library search.
    explicit LanguageLibrary(QStringList candidates = defaultCandidates());

    static QStringList defaultCandidates();

    // DLLEntryPoint(1), the version, the language, the translator, then `between`, then
    // one GetDllString per key (the caption keys, then the further texts) and
    // DLLEntryPoint(0). Call it once.
    void load(const std::function<void()>& between = {});

    // The library file that loaded, empty when none did.
    QString loadedFile() const { return m_loadedFile; }
    // "v " and the library's version number; empty without the entry point.
    QByteArray version() const { return m_version; }
    QByteArray language() const { return m_language; }
    QByteArray translator() const { return m_translator; }
    // A language library is in use when it names a language.
    bool inUse() const { return !m_language.isEmpty(); }

    // The library's text for a key, when its call succeeded (an empty text counts).
    std::optional<QByteArray> text(const char* key) const;
    // The text for a control's caption: the library's, else `defaultCaption`.
    QByteArray caption(const char* key, const QByteArray& defaultCaption) const;

    // What to show for `english`, one of the further texts of kTrwlngMoreTexts: the
    // library's text, with what "%1", "%2", ... stood for put back in; `english` itself
    // when it is none of them or the library has no text for it.
    QString translated(const QString& english) const { return translatedWithParts(english, 0); }
    // The same, with what the parts stood for translated in turn, for texts made of other
    // texts (a reason inside a state, a time inside a line); `depth` bounds how far down.
    QString translatedWithParts(const QString& english, int depth = 3) const;

private:
    QStringList m_candidates;
    QString m_loadedFile;
    QByteArray m_version;
    QByteArray m_language;
    QByteArray m_translator;
    QHash<QByteArray, QByteArray> m_texts;
    // The further texts the library delivered: whole texts, and those with parts.
    QHash<QString, QString> m_wholeTexts;
    struct PartedText
    {
        QRegularExpression english; // one group per part, in the order of the English
        QList<int> parts;           // the part number ("%N", 1 to 9) of each group
        QString translation;
    };
    QList<PartedText> m_partedTexts;
    void takeFurtherText(const char* english, const QByteArray& text);
};
