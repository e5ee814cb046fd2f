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

// The codes whose product value * 10^6 lies within 2^-25 of a half, so that
// FormatFixed6 takes its exact route: all 163 of them, in order, as the
// exhaustive check finds them (and asserts). The 135 codes for which
// FormatCoordinate takes its exact route are among them.
inline constexpr std::uint32_t kNearHalfCodes[] = {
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
