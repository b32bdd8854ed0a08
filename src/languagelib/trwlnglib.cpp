// SPDX-License-Identifier: GPL-3.0-or-later

// A language library whose texts come from a table made from a translation text file.
#include "languagelib/trwlng.h"

#include <cstring>

namespace {

struct TableEntry
{
    const char* key;
    const char* text;
};

#include TRWLNG_TABLE

} // namespace

// The texts are static, so they stay valid for longer than the client needs them.
extern "C" {

TRWLNG_EXPORT void TRWLNG_CALL DLLEntryPoint(std::int32_t) {}

TRWLNG_EXPORT std::int32_t TRWLNG_CALL GetDllVersion()
{
    return kVersion;
}

TRWLNG_EXPORT const char* TRWLNG_CALL GetDllLanguage()
{
    return kLanguage;
}

TRWLNG_EXPORT const char* TRWLNG_CALL GetDllTranslator()
{
    return kTranslator;
}

TRWLNG_EXPORT const char* TRWLNG_CALL GetDllString(const char* key)
{
    if (!key) return nullptr;
    for (const TableEntry& entry : kTable)
        if (std::strcmp(entry.key, key) == 0) return entry.text;
    return nullptr;
}
}
