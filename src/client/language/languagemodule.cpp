// SPDX-License-Identifier: GPL-3.0-or-later

#include "client/language/languagemodule.h"

#include <iterator>

namespace {

// Indexed by SharedText together with kSharedDefaults: entry 2 pairs "t2s14" with "Filename". A
// new text needs an entry at the same place in both tables and in the enum.
constexpr const char* kSharedKeys[] = {"t2s6",  "t2s7",  "t2s14", "t2s15", "t2s16", "t2s17",
                                       "t2s18", "t2s19", "t2s20", "t2s21", "t2s22"};
constexpr const char* kSharedDefaults[] = {"Wordlist:",
                                           "You must load a TWL File first",
                                           "Filename",
                                           "Filesize",
                                           "Bitrate",
                                           "Freq",
                                           "Time",
                                           "User",
                                           "Linespeed",
                                           "On Server",
                                           "Nothing selected!!"};
// These checks catch a missing or extra entry, but not two entries in the wrong order.
static_assert(std::size(kSharedKeys) == LanguageModule::SharedTextCount);
static_assert(std::size(kSharedDefaults) == LanguageModule::SharedTextCount);

} // namespace

// Fills in the defaults, so the shared texts can be used before LNG_MOD() has loaded anything.
LanguageModule::LanguageModule(QStringList candidates) : m_library(std::move(candidates))
{
    for (int i = 0; i < SharedTextCount; ++i)
        m_shared[size_t(i)] = sharedDefault(SharedText(i));
}

// The shared texts are copied out of the library here, so they change only when this is called
// again.
void LanguageModule::LNG_MOD(const std::function<void()>& showWindow)
{
    m_library.load(showWindow);
    // A shared text without a library text keeps its default; an empty one counts.
    for (int i = 0; i < SharedTextCount; ++i)
        m_shared[size_t(i)] = m_library.caption(kSharedKeys[i], kSharedDefaults[i]);
}

// Columns count from 0 to 7 and follow Column1 in the enum without a gap; any other column gives
// an empty caption.
QByteArray LanguageModule::columnCaption(int column) const
{
    if (column < 0 || column >= 8) return {};
    return m_shared[size_t(Column1) + size_t(column)];
}

// Index 1 looks up "t2s4"; if the library has that text it wins, even when empty. Otherwise, and
// for an index outside 0 to 2, the English caption goes through translated().
QString LanguageModule::methodCaption(int index, const QByteArray& english) const
{
    static const char* const kMethodKeys[] = {"t2s3", "t2s4", "t2s5"};
    if (index >= 0 && index < 3)
        if (const std::optional<QByteArray> own = text(kMethodKeys[index]))
            return QString::fromLatin1(*own);
    return translated(QString::fromLatin1(english));
}

// The value must be below SharedTextCount, as it is used directly as the index.
QByteArray LanguageModule::sharedDefault(SharedText which)
{
    return kSharedDefaults[which];
}

const char* LanguageModule::sharedKey(SharedText which)
{
    return kSharedKeys[which];
}
