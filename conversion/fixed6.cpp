#include "conversion/fixed6.h"

#include <array>

#include "conversion/track_record.h"

namespace fixed6_detail {

const char kDigitPairs[201] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

namespace {

constexpr std::array<std::uint32_t, 513> MakeIntegerParts() {
    std::array<std::uint32_t, 513> parts{};
    for (std::uint32_t n = 0; n < parts.size(); ++n) {
        const std::uint32_t count = n < 10 ? 1 : n < 100 ? 2 : 3;
        std::uint32_t word = count << 24;
        std::uint32_t rest = n;
        for (std::uint32_t i = count; i-- > 0; rest /= 10) word |= ('0' + rest % 10) << (8 * i);
        parts[n] = word;
    }
    return parts;
}

}  // namespace

const std::array<std::uint32_t, 513> kIntegerParts = MakeIntegerParts();

char* FormatCoordinateExact(std::uint32_t code, char* out) { return FormatFixed6Exact(DecodeCoordinate(code), out); }

}  // namespace fixed6_detail
