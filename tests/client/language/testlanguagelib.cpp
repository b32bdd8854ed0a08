// SPDX-License-Identifier: GPL-3.0-or-later

// Language libraries for the tests, one per variant, chosen by the defines of the build:
// TESTLNG_LANGUAGE, TESTLNG_NO_TRANSLATOR, TESTLNG_NULL_KEY, TESTLNG_LONG_KEY.
// Every text is "<key>-x"; "t2s12" is an empty text. Each call is recorded, so a test
// that holds the library loaded can read back the order of calls with TestCallLog.
#include "languagelib/trwlng.h"

#include <cstring>
#include <string>

namespace {

std::string g_log;
std::string g_text;

void record(const std::string& what)
{
    g_log += what;
    g_log += ' ';
}

} // namespace

extern "C" {

TRWLNG_EXPORT const char* TestCallLog()
{
    return g_log.c_str();
}

TRWLNG_EXPORT void TestResetLog()
{
    g_log.clear();
}

TRWLNG_EXPORT void TRWLNG_CALL DLLEntryPoint(std::int32_t reason)
{
    // Appended rather than "E" + to_string(): GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    std::string entry = "E";
    entry += std::to_string(reason);
    record(entry);
}

TRWLNG_EXPORT std::int32_t TRWLNG_CALL GetDllVersion()
{
    record("V");
    return 7;
}

TRWLNG_EXPORT const char* TRWLNG_CALL GetDllLanguage()
{
    record("L");
    return TESTLNG_LANGUAGE;
}

#ifndef TESTLNG_NO_TRANSLATOR
TRWLNG_EXPORT const char* TRWLNG_CALL GetDllTranslator()
{
    record("T");
    return "Tester";
}
#endif

// The text lives in one buffer that the next call overwrites, as the interface allows.
TRWLNG_EXPORT const char* TRWLNG_CALL GetDllString(const char* key)
{
    record(key);
#ifdef TESTLNG_NULL_KEY
    if (std::strcmp(key, TESTLNG_NULL_KEY) == 0) return nullptr;
#endif
#ifdef TESTLNG_LONG_KEY
    if (std::strcmp(key, TESTLNG_LONG_KEY) == 0) {
        g_text.assign(100 * 1024, 'L');
        return g_text.c_str();
    }
#endif
    if (std::strcmp(key, "t2s12") == 0) return "";
    g_text = std::string(key) + "-x";
    return g_text.c_str();
}
}
