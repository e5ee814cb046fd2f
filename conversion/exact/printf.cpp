// The exact route through the C library's "%.6f", for C++ libraries without a
// floating-point std::to_chars (emscripten's). Its C library prints exactly
// and has no locale but "C".
#include <cstdio>

#include "conversion/fixed6.h"

namespace fixed6_detail {

char* FormatFixed6Exact(double value, char* out) {
    char text[kMaxFixed6Length + 1];  // snprintf writes a NUL that out has no room for
    const int length = std::snprintf(text, sizeof text, "%.6f", value);
    for (int i = 0; i < length; ++i) out[i] = text[i];
    return out + length;
}

}  // namespace fixed6_detail
