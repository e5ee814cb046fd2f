// One coordinate code printed by FormatCoordinate, by FormatFixed6 and by the
// standard libraries, for the formatters' checks (all codes natively, a sample
// on every build).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/fixed6.h"
#include "conversion/track_record.h"

// True when FormatCoordinate prints code, and FormatFixed6 its decoded value,
// as std::to_chars prints that value and, with alsoPrintf, as snprintf("%f")
// does. A C++ library without a floating-point to_chars (emscripten's) is
// compared with printf alone. Otherwise *mismatch (when given) says which code
// and texts differ.
inline bool PrintsAsTheLibraries(std::uint32_t code, bool alsoPrintf, std::string* mismatch = nullptr) {
    const double value = DecodeCoordinate(code);
    char fromCode[kMaxFixed6Length + 1];
    *FormatCoordinate(code, fromCode) = '\0';
    char fromDouble[kMaxFixed6Length + 1];
    *FormatFixed6(value, fromDouble) = '\0';
    const char* ours[][2] = {{"FormatCoordinate", fromCode}, {"FormatFixed6", fromDouble}};
    const char* theirs[2][2];
    int theirCount = 0;
#if defined(__cpp_lib_to_chars)
    char exact[32];
    *std::to_chars(exact, exact + sizeof exact - 1, value, std::chars_format::fixed, 6).ptr = '\0';
    theirs[theirCount][0] = "std::to_chars";
    theirs[theirCount++][1] = exact;
#else
    alsoPrintf = true;
#endif
    char printed[32] = "";
    if (alsoPrintf) {
        std::snprintf(printed, sizeof printed, "%f", value);
        theirs[theirCount][0] = "printf";
        theirs[theirCount++][1] = printed;
    }
    for (const auto& our : ours) {
        for (int i = 0; i < theirCount; ++i) {
            if (std::strcmp(our[1], theirs[i][1]) == 0) continue;
            if (mismatch) {
                char text[160];
                std::snprintf(text, sizeof text, "code 0x%08X (%.17g): %s gives \"%s\", %s gives \"%s\"",
                              static_cast<unsigned>(code), value, our[0], our[1], theirs[i][0], theirs[i][1]);
                *mismatch = text;
            }
            return false;
        }
    }
    return true;
}
