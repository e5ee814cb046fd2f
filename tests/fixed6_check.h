// One coordinate code printed by FormatFixed6 and by the standard libraries,
// for the formatter's checks (all codes natively, a sample on every build).
#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "conversion/fixed6.h"
#include "conversion/track_record.h"

// True when FormatFixed6 prints code's decoded value as std::to_chars does
// and, with alsoPrintf, as snprintf("%f") does. Otherwise *mismatch (when
// given) says which code and texts differ.
inline bool PrintsAsTheLibraries(std::uint32_t code, bool alsoPrintf, std::string* mismatch = nullptr) {
    const double value = DecodeCoordinate(code);
    char fast[kMaxFixed6Length + 1];
    *FormatFixed6(value, fast) = '\0';
    char exact[32];
    *std::to_chars(exact, exact + sizeof exact - 1, value, std::chars_format::fixed, 6).ptr = '\0';
    const char* what = "std::to_chars";
    const char* want = exact;
    char printed[32];
    if (std::strcmp(fast, exact) == 0) {
        if (!alsoPrintf) return true;
        std::snprintf(printed, sizeof printed, "%f", value);
        if (std::strcmp(fast, printed) == 0) return true;
        what = "printf";
        want = printed;
    }
    if (mismatch) {
        char text[160];
        std::snprintf(text, sizeof text, "code 0x%08X (%.17g): FormatFixed6 gives \"%s\", %s gives \"%s\"",
                      static_cast<unsigned>(code), value, fast, what, want);
        *mismatch = text;
    }
    return false;
}
