// FormatCoordinate and FormatFixed6 against the standard libraries on a
// sample of the coordinate codes, on every build: the i686 build does its double and 64-bit integer
// arithmetic differently from the x86-64 one (the exhaustive check of all
// 2^31 codes runs natively only).
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "fixed6_check.h"

namespace {

// The codes whose product value * 10^6 lies within 2^-25 of a half, so that
// FormatFixed6 takes its exact route: all of them, as the exhaustive check
// finds them. The 135 codes for which FormatCoordinate takes its exact route
// are among them.
const std::uint32_t kNearHalfCodes[] = {
    0x00FD2AD4, 0x0115A8A9, 0x03287C26, 0x0340F9FB, 0x053B4FA3, 0x0553CD78, 0x056C4B4D,
    0x0766A0F5, 0x077F1ECA, 0x0991F247, 0x09AA701C, 0x0BA4C5C4, 0x0BBD4399, 0x0BD5C16E,
    0x0DD01716, 0x0DE894EB, 0x0FFB6868, 0x1013E63D, 0x120E3BE5, 0x1226B9BA, 0x14398D37,
    0x14520B0C, 0x164C60B4, 0x1664DE89, 0x167D5C5E, 0x1877B206, 0x18902FDB, 0x1AA30358,
    0x1ABB812D, 0x1CB5D6D5, 0x1CCE54AA, 0x1CE6D27F, 0x1EE12827, 0x1EF9A5FC, 0x210C7979,
    0x2124F74E, 0x231F4CF6, 0x2337CACB, 0x254A9E48, 0x25631C1D, 0x275D71C5, 0x2775EF9A,
    0x278E6D6F, 0x2988C317, 0x29A140EC, 0x2BB41469, 0x2BCC923E, 0x2DC6E7E6, 0x2DDF65BB,
    0x2DF7E390, 0x2FF23938, 0x300AB70D, 0x302334E2, 0x32050CB5, 0x321D8A8A, 0x3236085F,
    0x34305E07, 0x3448DBDC, 0x346159B1, 0x36433184, 0x365BAF59, 0x36742D2E, 0x386E82D6,
    0x388700AB, 0x389F7E80, 0x3A99D428, 0x3AB251FD, 0x3CC5257A, 0x3CDDA34F, 0x3ED7F8F7,
    0x3EF076CC, 0x3F08F4A1, 0x41034A49, 0x411BC81E, 0x413445F3, 0x43161DC6, 0x432E9B9B,
    0x43471970, 0x45416F18, 0x4559ECED, 0x45726AC2, 0x47544295, 0x476CC06A, 0x47853E3F,
    0x497F93E7, 0x499811BC, 0x49B08F91, 0x4BAAE539, 0x4BC3630E, 0x4DD6368B, 0x4DEEB460,
    0x4FE90A08, 0x500187DD, 0x501A05B2, 0x52145B5A, 0x522CD92F, 0x52455704, 0x54272ED7,
    0x543FACAC, 0x54582A81, 0x56528029, 0x566AFDFE, 0x56837BD3, 0x586553A6, 0x587DD17B,
    0x58964F50, 0x5A90A4F8, 0x5AA922CD, 0x5AC1A0A2, 0x5CBBF64A, 0x5CD4741F, 0x5CECF1F4,
    0x5ECEC9C7, 0x5EE7479C, 0x5EFFC571, 0x60FA1B19, 0x611298EE, 0x612B16C3, 0x63256C6B,
    0x633DEA40, 0x65383FE8, 0x6550BDBD, 0x65693B92, 0x6581B967, 0x674B1365, 0x6763913A,
    0x677C0F0F, 0x67948CE4, 0x698EE28C, 0x69A76061, 0x6BA1B609, 0x6BBA33DE, 0x6BD2B1B3,
    0x6DB48986, 0x6DCD075B, 0x6DE58530, 0x6DFE0305, 0x6FDFDAD8, 0x6FF858AD, 0x7010D682,
    0x70295457, 0x720B2C2A, 0x7223A9FF, 0x723C27D4, 0x74367D7C, 0x744EFB51, 0x764950F9,
    0x7661CECE, 0x767A4CA3, 0x7692CA78, 0x785C2476, 0x7874A24B, 0x788D2020, 0x78A59DF5,
    0x7A9FF39D, 0x7AB87172, 0x7CB2C71A, 0x7CCB44EF, 0x7CE3C2C4, 0x7EC59A97, 0x7EDE186C,
    0x7EF69641, 0x7F0F1416
};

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
