// Fixed-point printing of coordinates, exactly as printf's "%f" in the "C" locale.
//
// Every point prints two coordinates, so this is the converter's inner loop.
// FormatCoordinate prints the angle a coordinate code decodes to straight from
// the code, in integer arithmetic; FormatFixed6 prints any double. Both print
// millionths with integer digit pairs, and leave to an exact route only the
// values whose rounding their arithmetic cannot settle.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "conversion/track_record.h"

constexpr int kMaxFixed6Length = 16;

namespace fixed6_detail {

// "00" "01" ... "99": the two characters of each number below 100.
extern const char kDigitPairs[201];  // and the NUL of its literal

// The exact route: the standard library, which rounds the double's exact
// binary value as printf does (std::to_chars, or "%.6f" where the C++ library
// has no floating-point to_chars; exact/, picked by the build). Out of line:
// of the 2^31 coordinate codes, 163 take it (the exhaustive test counts them).
char* FormatFixed6Exact(double value, char* out);

// The exact route of FormatCoordinate: FormatFixed6Exact of the decoded angle.
// Of the 2^31 coordinate codes, 135 take it (the exhaustive test counts them).
char* FormatCoordinateExact(std::uint32_t code, char* out);

// FormatFixed6's route for values below kFastLimit, and why it is exact.
//
// Let P be the exact real product value * 10^6; printf prints P rounded to the
// nearest integer, ties to even. scaled, the product in double arithmetic, is
// P rounded once. Below 2^29 (value < 512) doubles lie at most 2^-24 apart, so
// |scaled - P| <= 2^-25. With t = scaled truncated, f = scaled - t is exact and
// in [0, 1):
// - f > 1/2 + 2^-25: t + 1/2 < P < t + 1 + 2^-25, so P rounds to t + 1;
// - f < 1/2 - 2^-25: t - 2^-25 < P < t + 1/2, so P rounds to t.
// Only within kHalfMargin of one half may P round the other way or be a tie,
// and those values take the exact route. Below 512 the integer part also has
// at most three digits. The exhaustive test confirms all this for every code.
constexpr double kFastLimit = 512.0;
constexpr double kHalfMargin = 0x1p-25;

// FormatCoordinate's route, and why it is exact.
//
// A code's value v (bits 0-30) decodes to d, the double nearest to the real
// x = v * 360 / D, D = 2^32 - 1 = kCoordinateDivisor (v * 360 is exact, the division rounds once).
// printf prints d * 10^6 rounded to the nearest integer. In integers,
// n = v * 360 * 10^6 (below 2^60) gives x * 10^6 = n / D = q + r / D.
// As x < 256, |d - x| <= 2^-46, so d * 10^6 lies within 1.5e-8 of x * 10^6:
// it rounds as x * 10^6 does (to q, or to q + 1 when r > D / 2) unless r / D
// is that close to one half. kNearHalf, 128.5 / D away from it at the least
// (3e-8), sends every such code, and every tie, to the exact route.
//
// n / D needs no division: with n = a * 2^32 + b, n = a * D + (a + b), and
// a + b < 2 * D, so q is a or a + 1.
constexpr std::uint32_t kNearHalfFrom = 0x80000000u - 128;  // r in [2^31 - 128, 2^31 + 127]
constexpr std::uint32_t kNearHalfWidth = 256;

// For each integer part the fast routes print, 0 to 512 (a value just below
// 512 can round up to it), a little-endian word: its decimal digits in bytes
// 0 to 2 (as many as it has), their count in byte 3.
extern const std::array<std::uint32_t, 513> kIntegerParts;

// The little-endian 16-bit pattern of the two characters of pair (below 100).
inline std::uint32_t PairBits(std::uint32_t pair) {
    std::uint16_t bits;
    std::memcpy(&bits, kDigitPairs + 2 * pair, 2);
    return bits;
}

// Writes whole / 10^6 (whole at most 512 * 10^6) with six decimals; returns
// the end. The text is at most 10 bytes; the 4 bytes at out are written
// whatever its length.
inline char* PrintMillionths(std::uint32_t whole, char* out) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digits are stored as little-endian words");
    const std::uint32_t units = whole / 1000000;  // 0 to 512
    const std::uint32_t micros = whole - units * 1000000;

    // The integer part from its table entry (its digits, then their count in
    // the fourth byte, which the full stop then overwrites or follows).
    const std::uint32_t integerPart = kIntegerParts[units];
    std::memcpy(out, &integerPart, 4);
    out += integerPart >> 24;
    *out++ = '.';

    // The six decimals as three pairs: micros * (2^32 / 10^4 + 1) holds
    // micros / 10^4 in its upper half and the rest as a binary fraction in the
    // lower half, from which each multiplication by 100 lifts the next pair
    // (exact for every micros below 10^6).
    std::uint64_t digits = std::uint64_t{micros} * 429497u;
    const std::uint32_t high = PairBits(static_cast<std::uint32_t>(digits >> 32));
    digits = std::uint64_t{static_cast<std::uint32_t>(digits)} * 100u;
    const std::uint32_t middle = PairBits(static_cast<std::uint32_t>(digits >> 32));
    digits = std::uint64_t{static_cast<std::uint32_t>(digits)} * 100u;
    const std::uint16_t last = static_cast<std::uint16_t>(PairBits(static_cast<std::uint32_t>(digits >> 32)));
    const std::uint32_t first4 = high | middle << 16;
    std::memcpy(out, &first4, 4);
    std::memcpy(out + 4, &last, 2);
    return out + 6;
}

}  // namespace fixed6_detail

// Writes value with exactly six decimals, rounded as printf("%f") rounds the
// exact binary value (ties to even), a full stop as separator, no sign and no
// padding, whatever the process's locale. value must be in [0, 1e9).
// Returns the end of the text; writes no NUL. The kMaxFixed6Length bytes
// at out must be writable: the bytes after the returned end may be changed.
inline char* FormatFixed6(double value, char* out) {
    using namespace fixed6_detail;
    if (!(value >= 0.0 && value < kFastLimit)) return FormatFixed6Exact(value, out);

    const double scaled = value * 1e6;
    const std::int32_t truncated = static_cast<std::int32_t>(scaled);
    const double offHalf = (scaled - truncated) - 0.5;  // f - 1/2, exact where it matters
    // (Two comparisons rather than fabs, which mingw's i686 headers do on the x87.)
    if (offHalf >= -kHalfMargin && offHalf <= kHalfMargin) return FormatFixed6Exact(value, out);
    // value in millionths, rounded to nearest.
    return PrintMillionths(static_cast<std::uint32_t>(truncated) + (offHalf > 0.0 ? 1 : 0), out);
}

// Writes the angle that the coordinate code decodes to (DecodeCoordinate,
// bit 31 ignored) as FormatFixed6 writes it, the same text to the byte, from
// the code alone: the converter prints every coordinate through here. Returns
// the end; the kMaxFixed6Length bytes at out must be writable.
inline char* FormatCoordinate(std::uint32_t code, char* out) {
    using namespace fixed6_detail;
    const std::uint64_t n = std::uint64_t{code & kCoordinateValueMask} * 360000000u;
    const std::uint32_t a = static_cast<std::uint32_t>(n >> 32);
    std::uint64_t r = std::uint64_t{a} + static_cast<std::uint32_t>(n);
    std::uint32_t q = a;
    if (r >= kCoordinateDivisor) {
        ++q;
        r -= kCoordinateDivisor;
    }
    const auto rest = static_cast<std::uint32_t>(r);  // below D now
    if (rest - kNearHalfFrom < kNearHalfWidth) return FormatCoordinateExact(code, out);
    // x in millionths, rounded to nearest: up when r >= 2^31, that is r > D / 2.
    return PrintMillionths(q + (rest >> 31), out);
}
