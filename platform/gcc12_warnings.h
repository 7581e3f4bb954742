// Silences one warning of GCC 12 for the statements between the two macros,
// where that compiler reports a fault that cannot happen, and nowhere else.
//
// GCC 12 optimising at -O3 (the Release build) inlines std::string's own
// replace into short assignments and concatenations and then warns inside the
// library's code: copies of "9223372036854775810 or more bytes" that overlap
// (-Wrestrict) or overflow (-Wstringop-overflow), the short-string buffer of
// a string default-constructed a line before "used uninitialized"
// (-Wmaybe-uninitialized), or a pointer to a local string still "dangling"
// when its scope ends (-Wdangling-pointer). Those paths need a string longer
// than memory; GCC 13 no longer reports them. Every use names its warning.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define NV_GCC12_PRAGMA(text) _Pragma(#text)
#define NV_GCC12_IGNORE_BEGIN(warning) \
    _Pragma("GCC diagnostic push") NV_GCC12_PRAGMA(GCC diagnostic ignored warning)
#define NV_GCC12_IGNORE_END _Pragma("GCC diagnostic pop")
#else
#define NV_GCC12_IGNORE_BEGIN(warning)
#define NV_GCC12_IGNORE_END
#endif
