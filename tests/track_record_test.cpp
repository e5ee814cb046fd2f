#include <cstring>

#include <gtest/gtest.h>

#include "conversion/track_record.h"

namespace {

struct CoordinateCase {
    std::uint32_t code;
    double degrees;
};

// Expected values are the correctly rounded quotients v * 360 / (2^32 - 1).
const CoordinateCase kCoordinateCases[] = {
    {0x00000000, 0.0},
    {0x80000000, 0.0},                   // bit 31 alone is no value
    {0x00000001, 8.38190317349087e-08},  // the smallest nonzero angle
    {0x40000000, 90.00000002095476},     // the divisor is 2^32 - 1, not 2^32
    {0x7FFFFFFF, 179.99999995809048},    // all value bits
    {0xFFFFFFFF, 179.99999995809048},    // ... with bit 31 too
    {0x0000B60D, 0.003906385974005421},  // multiplying by 360/(2^32-1) instead is one unit off
};

TEST(DecodeCoordinate, MasksBit31ThenMultipliesAndDividesOnce) {
    for (const auto& c : kCoordinateCases) {
        EXPECT_EQ(DecodeCoordinate(c.code), c.degrees) << std::hex << "code 0x" << c.code;
    }
}

TEST(DecodeTrackRecord, SecondWordIsLatitude) {
    const unsigned char bytes[] = {
        0x94, 0x39, 0xC0, 0x1A,  // word 0: longitude code 0x1AC03994
        0x49, 0x34, 0xA5, 0x27,  // word 1: latitude code 0x27A53449
    };
    const TrackRecord record = ReadTrackRecord(bytes);
    EXPECT_EQ(record.word0, 0x1AC03994u);
    EXPECT_EQ(record.word1, 0x27A53449u);
    const TrackPoint point = DecodeTrackRecord(record);
    EXPECT_NEAR(point.latitude, 55.751244, 5e-7);
    EXPECT_NEAR(point.longitude, 37.618423, 5e-7);
}

TEST(HasTracks, JudgesTheWholeFirstWord) {
    EXPECT_FALSE(HasTracks({0x00000000, 0xFFFFFFFF}));  // word 1 of the header is ignored
    EXPECT_TRUE(HasTracks({0x80000000, 0}));            // bit 31 counts here, unmasked
    EXPECT_TRUE(HasTracks({0x00000001, 0}));
}

// Both filters, on the decoded point and on the undecoded values, agree.
TEST(PassesPointFilter, DropsPointsWithAZeroCoordinate) {
    auto passes = [](std::uint32_t word0, std::uint32_t word1) {
        unsigned char bytes[8];
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<unsigned char>(word0 >> (8 * i));
            bytes[4 + i] = static_cast<unsigned char>(word1 >> (8 * i));
        }
        const bool decoded = PassesPointFilter(DecodeTrackRecord({word0, word1}));
        EXPECT_EQ(PassesPointFilter(ReadPointCodes(bytes)), decoded) << std::hex << word0 << " " << word1;
        return decoded;
    };
    EXPECT_TRUE(passes(1, 1));  // tiny angles are not zero
    EXPECT_FALSE(passes(0, 1));
    EXPECT_FALSE(passes(1, 0));
    EXPECT_FALSE(passes(0x80000000, 0x12345678));
    EXPECT_FALSE(passes(0x12345678, 0x80000000));
    EXPECT_TRUE(passes(0x80000001, 0xFFFFFFFF));
}

TEST(ReadPointCodes, ClearsBit31AndPutsTheLatitudeFirst) {
    const unsigned char bytes[] = {0x94, 0x39, 0xC0, 0x9A, 0x49, 0x34, 0xA5, 0xA7};
    const PointCodes point = ReadPointCodes(bytes);
    EXPECT_EQ(point.latitude, 0x27A53449u);
    EXPECT_EQ(point.longitude, 0x1AC03994u);
}

TEST(PointCodes, LatitudesAbove90StartAtTheirFirstValue) {
    EXPECT_GT(DecodeCoordinate(kFirstValueAbove90), 90.0);
    EXPECT_LE(DecodeCoordinate(kFirstValueAbove90 - 1), 90.0);
}

}  // namespace
