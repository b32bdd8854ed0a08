// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "languagelib/languagelibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// The language module `LNG_MOD`: asks the optional language library libtrwlng.so for
// its identity and for one text per key, and keeps the texts that other parts of the
// client share (the word-list texts, the result columns, the no-selection text). Every
// call to the library fails on its own: a missing library, a missing entry point or a
// NULL text leaves that one text at its default and the next call still runs.
class LanguageModule
{
public:
    enum SharedText
    {
        WordlistLabel, // "t2s6"
        WordlistHint,  // "t2s7"
        Column1,       // "t2s14" .. "t2s21": the eight result column captions
        Column8 = Column1 + 7,
        NoSelection, // "t2s22"
        SharedTextCount,
    };

    // `candidates` are tried in order until one loads; by default libtrwlng.so beside
    // the program, then the platform's library search.
    explicit LanguageModule(QStringList candidates = defaultCandidates());

    static QStringList defaultCandidates() { return LanguageLibrary::defaultCandidates(); }

    // Runs the calls in their fixed order; `showWindow` runs between the identity and the
    // texts, as the main window is shown there. Call it once.
    void LNG_MOD(const std::function<void()>& showWindow = {});

    // What the library delivered, for code that needs no shared texts.
    const LanguageLibrary& library() const { return m_library; }

    // The library file that loaded, empty when none did.
    QString loadedFile() const { return m_library.loadedFile(); }
    // "v " and the library's version number; empty without the entry point.
    QByteArray version() const { return m_library.version(); }
    QByteArray language() const { return m_library.language(); }
    QByteArray translator() const { return m_library.translator(); }
    // A language library is in use when it names a language.
    bool inUse() const { return m_library.inUse(); }

    // The library's text for a key, when its call succeeded (an empty text counts).
    std::optional<QByteArray> text(const char* key) const { return m_library.text(key); }
    // The text for a control's caption: the library's, else `defaultCaption`.
    QByteArray caption(const char* key, const QByteArray& defaultCaption) const
    {
        return m_library.caption(key, defaultCaption);
    }

    // What to show for `english`, one of the further texts of kTrwlngMoreTexts: the
    // library's text, with what "%1", "%2", ... stood for put back in; `english` itself
    // when it is none of them or the library has no text for it.
    QString translated(const QString& english) const { return m_library.translated(english); }
    // The same, with the parts translated in turn (LanguageLibrary::translatedWithParts).
    QString translatedWithParts(const QString& english) const
    {
        return m_library.translatedWithParts(english);
    }

    QByteArray shared(SharedText which) const { return m_shared[size_t(which)]; }
    QByteArray columnCaption(int column) const; // 0-based, 0..7
    // The caption of search method `index` (from 0) whose English name is `english`: the
    // first three by their keys, the others as further texts.
    QString methodCaption(int index, const QByteArray& english) const;
    static QByteArray sharedDefault(SharedText which);
    static const char* sharedKey(SharedText which);

private:
    LanguageLibrary m_library;
    std::array<QByteArray, SharedTextCount> m_shared;
};
