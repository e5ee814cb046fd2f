// The outline the page draws and measures: fed by the stream, the same in
// any pieces, bounded, with the track's first and last point, its drawn line
// true to every point at the track's fitted view, and the great-circle
// length of known distances.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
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

// A point on Web Mercator's plane at the view that spans the larger side of
// bounds with TrackOutline::kFittedPixels pixels (zoomed no closer than 19),
// found here from the degrees alone, as Leaflet projects them.
struct View {
    static double X(double longitude) { return longitude * kPi / 180; }
    static double Y(double latitude) {
        const double limited = std::min(latitude, 85.0511287798) * kPi / 180;
        return std::log(std::tan(kPi / 4 + limited / 2));
    }
    explicit View(const std::vector<std::pair<double, double>>& points) {
        double south = 90, north = 0, west = 180, east = 0;
        for (const auto& [latitude, longitude] : points) {
            south = std::min(south, latitude);
            north = std::max(north, latitude);
            west = std::min(west, longitude);
            east = std::max(east, longitude);
        }
        pixel = std::max({(X(east) - X(west)) / TrackOutline::kFittedPixels,
                          (Y(north) - Y(south)) / TrackOutline::kFittedPixels, 2 * kPi / (256 << 19)});
    }
    // The distance of p from the segment from a to b, in pixels.
    double Pixels(std::pair<double, double> p, std::pair<double, double> a, std::pair<double, double> b) const {
        const double px = X(p.second), py = Y(p.first), ax = X(a.second), ay = Y(a.first);
        const double bx = X(b.second) - ax, by = Y(b.first) - ay, length2 = bx * bx + by * by;
        const double along = length2 > 0 ? std::clamp(((px - ax) * bx + (py - ay) * by) / length2, 0.0, 1.0) : 0.0;
        return std::hypot(px - ax - along * bx, py - ay - along * by) / pixel;
    }
    double pixel;
};

// The degrees a point's codes decode to, as the outline decodes them.
std::pair<double, double> AsWritten(std::pair<double, double> point) {
    const auto decoded = [](double degrees) { return (Code(degrees) & 0x7FFFFFFFu) * 360.0 / 4294967295.0; };
    return {decoded(point.first), decoded(point.second)};
}

// A track of count points, the i-th at at(i).
std::vector<std::pair<double, double>> Made(int count, const std::function<std::pair<double, double>(int)>& at) {
    std::vector<std::pair<double, double>> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i) points.push_back(at(i));
    return points;
}

// A walker's day: a metre or so a step, turning gently, as make_hike.py's.
std::pair<double, double> Hike(int i) {
    const double t = i * 1e-3;
    return {55.70 + 0.02 * std::sin(t) + 0.003 * std::sin(7.3 * t), 37.50 + 0.03 * std::cos(0.8 * t) + 0.002 * std::sin(11.1 * t)};
}

// A far fix among the hike's points at index at: a degree north-east of where the walker is.
std::function<std::pair<double, double>(int)> SpikeAt(int at) {
    return [at](int i) {
        const auto [latitude, longitude] = Hike(i);
        return i == at ? std::pair{latitude + 1.0, longitude + 1.0} : std::pair{latitude, longitude};
    };
}

// SplitMix64, for points that no line simplifies well.
double Random(std::uint64_t i) {
    std::uint64_t z = i * 0x9E3779B97F4A7C15 + 0x5155'4F52;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return static_cast<double>((z ^ (z >> 31)) >> 11) / 9007199254740992.0;
}

// The drawn line keeps the track's shape: every point written lies within
// the bound the outline gives of the drawn segment between the drawn points
// around it (the drawn points are points written, in order), and within
// about a pixel but where the budget cannot hold the track so; the track's
// ends are drawn and the budget kept.
TEST(TrackOutline, DrawsEveryPointWithinAPixelOfItsLine) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> points;
        std::size_t maxDrawn;
        bool withinAPixel;
        std::vector<std::size_t> drawn;  // of the points, some that must be drawn
    } const cases[] = {
        // Straight in degrees, a curve on the map.
        {"a straight line of 60,000 points", Made(60000, [](int i) { return std::pair{50.0 + i * 1e-5, 20.0 + i * 2e-5}; }),
         5000, true, {}},
        {"a zigzag of 60,000 points, 150 legs",
         Made(60000, [](int i) { return std::pair{55.0 + i * 1e-6, 37.0 + 1e-3 * std::abs(i % 400 - 200)}; }), 5000, true, {}},
        {"there and back along a meridian, 60,000 points",
         Made(60000, [](int i) { return std::pair{50.0 + 1e-5 * (30000 - std::abs(i - 30000)), 20.0}; }), 5000, true,
         {}},
        {"a far fix first among 60,000 points", Made(60000, SpikeAt(0)), 5000, true, {0}},
        {"a far fix among 60,000 points", Made(60000, SpikeAt(31234)), 5000, true, {31234}},
        {"a far fix last among 60,000 points", Made(60000, SpikeAt(59999)), 5000, true, {59999}},
        {"a meander of 1,000,000 points over a budget of 1,000", Made(1000000, [](int i) {
             return std::pair{50.0 + i * 6e-6 + 0.05 * std::sin(i * 3e-4), 30.0 + i * 4e-6 + 0.04 * std::cos(i * 2e-4)};
         }), 1000, true, {}},
        {"a walk too rough for its budget at a pixel",
         Made(300000, [](int i) { return std::pair{40.0 + 0.5 * Random(2 * i), 40.0 + 0.5 * Random(2 * i + 1)}; }), 500, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrackOutline outline(c.maxDrawn);
        Outline(Track(c.points), 4096, outline);
        std::vector<std::pair<double, double>> drawn;
        for (std::size_t i = 0; i < outline.Drawn().size(); i += 2) drawn.emplace_back(outline.Drawn()[i], outline.Drawn()[i + 1]);
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_LE(drawn.size(), 2 * c.maxDrawn);
        std::vector<std::pair<double, double>> written;
        for (const auto& point : c.points) written.push_back(AsWritten(point));
        EXPECT_EQ(drawn.front(), written.front());
        EXPECT_EQ(drawn.back(), written.back());
        for (const std::size_t i : c.drawn) EXPECT_NE(std::find(drawn.begin(), drawn.end(), written[i]), drawn.end()) << i;

        const View view(written);
        const double bound = outline.MaxDeviationPixels();
        if (c.withinAPixel) {
            EXPECT_LE(bound, 1.0);
        } else {
            EXPECT_GT(bound, 1.0);
        }
        std::size_t next = 1;  // the drawn point after the point at hand
        double farthest = 0;
        for (std::size_t i = 1; i + 1 < written.size() && next < drawn.size(); ++i) {
            if (written[i] == drawn[next]) {
                ++next;
                continue;
            }
            farthest = std::max(farthest, view.Pixels(written[i], drawn[next - 1], drawn[next]));
        }
        EXPECT_EQ(next, drawn.size() - 1) << "the drawn points are points written, in order";
        // The outline finds the map's plane to a part in 10^6 of a pixel's.
        EXPECT_LE(farthest, bound + 1e-3);
    }
}

// Every point drawn is on the map's square where Leaflet's Web Mercator puts
// its latitude and longitude, within a twentieth of a pixel at zoom 19: at
// every latitude, on a line simplified to its budget, and beyond the map's
// limit at its edge (within a pixel: the limit is a whole coordinate value).
TEST(TrackOutline, PutsItsDrawnPointsOnTheMapsSquare) {
    const double kLimit = 85.0511287798;
    const double kPixel = 1.0 / (256 << 19);
    std::vector<std::pair<double, double>> far;
    for (const double latitude : {1e-6, 0.3, 30.0, 45.0, 55.75, 70.0, 80.0, 84.9, 85.05, kLimit, 85.2, 89.0, 89.99}) {
        for (const double longitude : {1e-6, 37.6, 120.0, 179.99}) far.emplace_back(latitude, longitude);
    }
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> points;
        std::size_t maxDrawn;
    } cases[] = {
        {"far points at every latitude", far, 100},
        {"a meander of 200,000 points over a budget of 1,000", Made(200000, [](int i) {
             return std::pair{60.0 + i * 6e-5 + 0.05 * std::sin(i * 3e-4), 30.0 + i * 4e-5 + 0.04 * std::cos(i * 2e-4)};
         }), 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrackOutline outline(c.maxDrawn);
        Outline(Track(c.points), 4096, outline);
        const std::vector<double>& drawn = outline.Drawn();
        const std::vector<double>& mercator = outline.Mercator();
        ASSERT_EQ(mercator.size(), drawn.size());
        if (c.points.size() <= 2 * c.maxDrawn) {
            EXPECT_EQ(drawn.size(), 2 * c.points.size());
        }
        for (std::size_t i = 0; i < drawn.size(); i += 2) {
            const double sine = std::sin(std::min(drawn[i], kLimit) * kPi / 180);
            EXPECT_NEAR(mercator[i], 0.5 + drawn[i + 1] / 360, kPixel / 20) << drawn[i] << ", " << drawn[i + 1];
            EXPECT_NEAR(mercator[i + 1], 0.5 - std::atanh(sine) / (2 * kPi), drawn[i] < 85.05 ? kPixel / 20 : kPixel)
                << drawn[i] << ", " << drawn[i + 1];
        }
    }
}

}  // namespace
