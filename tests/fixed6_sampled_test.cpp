// FormatCoordinate and FormatFixed6 against the standard libraries on a
// sample of the coordinate codes, on every build: the i686 build does its double and 64-bit integer
// arithmetic differently from the x86-64 one (the exhaustive check of all
// 2^31 codes runs natively only).
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "fixed6_check.h"

namespace {

// A prime stride: about half a million codes, every low bit pattern among them.
constexpr std::uint32_t kStride = 4099;

struct Sample {
    std::uint64_t checked = 0;
    std::uint64_t mismatches = 0;
    std::string firstMismatch;

    void Check(std::uint32_t code) {
        ++checked;
        if (!PrintsAsTheLibraries(code, true, mismatches == 0 ? &firstMismatch : nullptr)) ++mismatches;
    }
};

TEST(CoordinateFormatters, PrintsASampleOfCodesAsTheLibrariesDo) {
    Sample sample;
    for (std::uint64_t code = 0; code < (std::uint64_t{1} << 31); code += kStride) {
        sample.Check(static_cast<std::uint32_t>(code));
    }
    for (std::uint32_t code : kNearHalfCodes) sample.Check(code);
    // Around each whole degree, where rounding carries through every digit,
    // and the top code, with and without bit 31.
    for (std::uint32_t degree = 0; degree <= 180; ++degree) {
        const auto centre = static_cast<std::int64_t>(degree * 4294967295.0 / 360.0);
        for (std::int64_t code = centre - 3; code <= centre + 3; ++code) {
            if (code >= 0 && code <= 0x7FFFFFFF) sample.Check(static_cast<std::uint32_t>(code));
        }
    }
    sample.Check(0x7FFFFFFF);
    sample.Check(0xFFFFFFFF);
    sample.Check(0x80000001);

    EXPECT_GT(sample.checked, 500000u);
    EXPECT_EQ(sample.mismatches, 0u) << "first: " << sample.firstMismatch;
}

}  // namespace
