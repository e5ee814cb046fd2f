#include "conversion/fixed6.h"

#include <charconv>

char* FormatFixed6(double value, char* out) {
    return std::to_chars(out, out + kMaxFixed6Length, value, std::chars_format::fixed, 6).ptr;
}
