#include "conversion/fixed6.h"

#include <charconv>

namespace fixed6_detail {

const char kDigitPairs[201] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* FormatFixed6Exact(double value, char* out) {
    return std::to_chars(out, out + kMaxFixed6Length, value, std::chars_format::fixed, 6).ptr;
}

}  // namespace fixed6_detail
