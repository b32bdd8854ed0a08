#pragma once

// The interface of a Trawler language library, libtrwlng.so.
//
// Trawler looks for libtrwlng.so first in the folder of the trw program, then along the
// platform's usual library search, and calls these five functions once at start-up. A
// library that is missing, that lacks some of them, or that is no shared library at all
// leaves the English captions in place, each text on its own.
//
// Texts are single-byte (Latin-1) and NUL-terminated, in both directions.
//
// Who owns a returned text: the library. Trawler copies it at once, before it makes the
// next call, so the library only has to keep it valid until its next call or until
// DLLEntryPoint(0); a static buffer that each call overwrites is enough. NULL means
// "no text for this", and the caption keeps its default. Texts longer than 64 KiB are
// cut to 64 KiB.
//
// Trawler cannot protect itself against a library that crashes or hangs inside a call:
// it runs in the same process, so such a library takes the program down with it.
//
// Order of calls: DLLEntryPoint(1); GetDllVersion; GetDllLanguage; GetDllTranslator;
// GetDllString once for each key of kTrwlngKeys, in that order; DLLEntryPoint(0).

#include <cstdint>

#if defined(_WIN32)
#define TRWLNG_CALL __stdcall
#define TRWLNG_EXPORT __declspec(dllexport)
#else
#define TRWLNG_CALL
#define TRWLNG_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// 1 before every other call, 0 after the last one.
TRWLNG_EXPORT void TRWLNG_CALL DLLEntryPoint(std::int32_t reason);
// The library's version number; Trawler shows it as "v " and the number.
TRWLNG_EXPORT std::int32_t TRWLNG_CALL GetDllVersion();
// The language's name, for example "Deutsch"; an empty name means no language is in use
// (the texts still apply, but the start-up log does not mention the library).
TRWLNG_EXPORT const char* TRWLNG_CALL GetDllLanguage();
// The translator's name.
TRWLNG_EXPORT const char* TRWLNG_CALL GetDllTranslator();
// The text for `key`, one of kTrwlngKeys; an empty text makes an empty caption.
TRWLNG_EXPORT const char* TRWLNG_CALL GetDllString(const char* key);
}

// Every key Trawler asks for, in the order it asks. "&&" in a caption stands for one
// literal ampersand.
inline constexpr const char* kTrwlngKeys[] = {
    "t1s1",  "t1s2",  "t2s1",  "t2s2",  "t2s3",  "t2s4",  "t2s5",  "t2s6",  "t2s7",  "t2s8",
    "t2s9",  "t2s10", "t2s11", "t2s12", "t2s13", "t2s14", "t2s15", "t2s16", "t2s17", "t2s18",
    "t2s19", "t2s20", "t2s21", "t2s22", "t2s23", "t2s24", "t2s25", "t2s26", "t2s27", "t2s28",
    "t2s29", "t2s30", "t2s31", "t2s32", "t2s33", "t2s34", "t3s1",  "t3s2",  "t3s3",  "t3s4",
    "t3s5",  "t3s6",  "t3s7",  "t3s8",  "t3s9",  "t3s10", "t3s11", "t3s12", "t3s13", "t3s14",
    "t3s15", "t3s16", "t3s17", "t3s18", "t3s19", "t3s20", "t3s21", "t3s22", "t3s23",
};
inline constexpr int kTrwlngKeyCount = int(sizeof(kTrwlngKeys) / sizeof(kTrwlngKeys[0]));

// The longest text Trawler takes from the library; longer ones are cut.
inline constexpr int kTrwlngMaxText = 64 * 1024;
