// The exact route through std::to_chars, which rounds the double's exact
// binary value as printf does, without printf's locale.
#include <charconv>

#include "conversion/fixed6.h"

namespace fixed6_detail {

char* FormatFixed6Exact(double value, char* out) {
    return std::to_chars(out, out + kMaxFixed6Length, value, std::chars_format::fixed, 6).ptr;
}

}  // namespace fixed6_detail
