// The outline the page draws and measures: fed by the stream, the same in
// any pieces, bounded, with the track's first and last point, and the
// great-circle length of known distances.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/track_outline.h"
#include "conversion/track_stream.h"
#include "test_support.h"

namespace {

constexpr double kEarthRadiusKm = 6371.0088;
constexpr double kPi = 3.14159265358979323846;

std::uint32_t Code(double degrees) { return static_cast<std::uint32_t>(std::llround(degrees * 4294967295.0 / 360.0)); }

void PutPoint(Bytes& bytes, double latitude, double longitude) {
    for (const std::uint32_t word : {Code(longitude), Code(latitude)}) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
    }
}

Bytes Track(const std::vector<std::pair<double, double>>& points) {
    Bytes bytes = {0x01, 0, 0, 0, 0, 0, 0, 0};  // header: tracks present
    for (const auto& [latitude, longitude] : points) PutPoint(bytes, latitude, longitude);
    return bytes;
}

void Outline(const Bytes& input, std::size_t piece, TrackOutline& outline, double simplifyMetres = 0.0) {
    TrackOptions options;
    options.outline = &outline;
    options.simplifyMetres = simplifyMetres;
    TrackStream stream(options);
    for (std::size_t at = 0; at < input.size(); at += piece) stream.Feed(input.data() + at, std::min(piece, input.size() - at));
    stream.Finish();
}

// count steps of step (latitude, longitude) from start, start included.
std::vector<std::pair<double, double>> Steps(std::pair<double, double> start, std::pair<double, double> step, int count) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= count; ++i) points.emplace_back(start.first + i * step.first, start.second + i * step.second);
    return points;
}

TEST(TrackOutline, MeasuresKnownDistances) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        double km;
    } const cases[] = {
        {"a degree along a meridian", {{55.0, 37.0}, {56.0, 37.0}}, kEarthRadiusKm * kPi / 180},
        {"a degree along the equator, in two steps", {{1e-6, 10.0}, {1e-6, 10.5}, {1e-6, 11.0}}, kEarthRadiusKm * kPi / 180},
        {"89 degrees, to the equator", {{89.0, 20.0}, {1e-6, 20.0}}, kEarthRadiusKm * kPi / 180 * (89.0 - 1e-6)},
        {"there and back", {{55.0, 37.0}, {55.5, 37.0}, {55.0, 37.0}}, kEarthRadiusKm * kPi / 180},
        {"a degree along a meridian in 2,000 steps", Steps({55.0, 37.0}, {0.0005, 0.0}, 2000), kEarthRadiusKm * kPi / 180},
        {"a degree along the 60th parallel in 2,000 steps", Steps({60.0, 37.0}, {0.0, 0.0005}, 2000),
         kEarthRadiusKm * std::cos(60 * kPi / 180) * kPi / 180},
        {"a degree along the 88th parallel in 2,000 steps", Steps({88.0, 37.0}, {0.0, 0.0005}, 2000),
         kEarthRadiusKm * std::cos(88 * kPi / 180) * kPi / 180},
    };
    for (const Case& c : cases) {
        TrackOutline outline(100);
        Outline(Track(c.points), 8, outline);
        // Codes round the degrees by about 5 cm, and a step along a parallel is
        // a little longer than its great circle.
        EXPECT_NEAR(outline.LengthKm(), c.km, 1e-4 + c.km * 1e-6) << c.what;
        EXPECT_EQ(outline.Positions(), c.points.size()) << c.what;
    }
}

TEST(TrackOutline, IsTheSameInAnyPiecesBoundedAndKeepsTheEnds) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 100003; ++i) points.emplace_back(50.0 + i * 1e-5, 30.0 + std::sin(i * 1e-3));
    Bytes input = Track(points);
    PutPoint(input, 95.0, 30.0);  // above 90: no position, neither measured nor drawn
    input.insert(input.end(), {0x01, 0x02});
    TrackOutline whole(50);
    Outline(input, input.size(), whole);
    EXPECT_EQ(whole.Positions(), points.size());
    EXPECT_LE(whole.Drawn().size(), 2u * 2 * 50);
    EXPECT_GE(whole.Drawn().size(), 2u * 50);
    EXPECT_NEAR(whole.Drawn().front(), 50.0, 1e-6);
    EXPECT_NEAR(whole.Drawn()[whole.Drawn().size() - 2], points.back().first, 1e-6);
    EXPECT_NEAR(whole.South(), 50.0, 1e-6);
    EXPECT_NEAR(whole.North(), points.back().first, 1e-6);
    EXPECT_NEAR(whole.West(), 29.0, 1e-4);
    EXPECT_NEAR(whole.East(), 31.0, 1e-4);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{4099}}) {
        TrackOutline pieces(50);
        Outline(input, piece, pieces);
        EXPECT_EQ(pieces.Drawn(), whole.Drawn()) << piece;
        EXPECT_EQ(pieces.LengthKm(), whole.LengthKm()) << piece;
        EXPECT_EQ(pieces.South(), whole.South()) << piece;
    }
}

// A zigzag of 1 km legs, its corners a few metres off a straight line:
// simplifying to 10 m keeps the line from end to end, shorter than the track.
TEST(TrackOutline, MeasuresTheLineSimplifyingKept) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 20; ++i) points.emplace_back(55.0 + i * 0.009, 37.0 + (i % 2) * 0.0001);
    TrackOutline whole(100);
    Outline(Track(points), 8, whole);
    EXPECT_EQ(whole.KeptLengthKm(), whole.LengthKm());
    TrackOutline simplified(100);
    Outline(Track(points), 8, simplified, 10.0);
    EXPECT_EQ(simplified.LengthKm(), whole.LengthKm());
    ASSERT_EQ(simplified.Drawn().size(), 4u);  // the two ends
    TrackOutline ends(100);
    Outline(Track({points.front(), points.back()}), 8, ends);
    EXPECT_NEAR(simplified.KeptLengthKm(), ends.LengthKm(), 1e-9);
    EXPECT_LT(simplified.KeptLengthKm(), whole.LengthKm() - 2e-4);
}

}  // namespace
