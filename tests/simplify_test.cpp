// Simplifying a track: every point left out lies within the tolerance of the
// line through the points kept, measured here by the navigators' cross-track
// formulas (bearings on the sphere), independently of the simplifier's own
// vectors; the first and last point are kept, and order; kept points are
// written with the very lines they have unsimplified.
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/simplify.h"
#include "conversion/track_stream.h"
#include "test_support.h"

namespace {

constexpr double kEarthRadiusMetres = 6371008.8;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180;

std::uint32_t Code(double degrees) { return static_cast<std::uint32_t>(std::llround(degrees * 4294967295.0 / 360.0)); }

double Latitude(const PointCodes& p) { return DecodeCoordinate(p.latitude) * kRadians; }
double Longitude(const PointCodes& p) { return DecodeCoordinate(p.longitude) * kRadians; }

double AngularDistance(const PointCodes& a, const PointCodes& b) {
    const double dLat = Latitude(b) - Latitude(a), dLon = Longitude(b) - Longitude(a);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(Latitude(a)) * std::cos(Latitude(b)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * std::asin(std::min(1.0, std::sqrt(h)));
}

double Bearing(const PointCodes& a, const PointCodes& b) {
    const double dLon = Longitude(b) - Longitude(a);
    return std::atan2(std::sin(dLon) * std::cos(Latitude(b)),
                      std::cos(Latitude(a)) * std::sin(Latitude(b)) - std::sin(Latitude(a)) * std::cos(Latitude(b)) * std::cos(dLon));
}

// Metres from p to the arc from a to b: its cross-track distance where its
// along-track position falls on the arc, else the distance to the nearer end.
double MetresFromArc(const PointCodes& p, const PointCodes& a, const PointCodes& b) {
    const double ap = AngularDistance(a, p), ab = AngularDistance(a, b);
    const double toEnds = std::min(ap, AngularDistance(b, p)) * kEarthRadiusMetres;
    if (ab < 1e-12) return toEnds;
    const double crossTrack = std::asin(std::sin(ap) * std::sin(Bearing(a, p) - Bearing(a, b)));
    const double alongTrack = std::acos(std::clamp(std::cos(ap) / std::cos(crossTrack), -1.0, 1.0));
    const bool ahead = std::cos(Bearing(a, p) - Bearing(a, b)) >= 0;
    if (!ahead || alongTrack > ab) return toEnds;
    return std::fabs(crossTrack) * kEarthRadiusMetres;
}

struct Walk {
    double latitude, longitude;
};

// A hike: steps of about a metre on a wandering heading, stops where the
// logger's fixes scatter, GPS noise of a metre or two.
std::vector<PointCodes> Hike(std::size_t count, std::uint32_t seed, double latitude = 55.75) {
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.2), turn(0.0, 0.08);
    std::vector<PointCodes> points;
    Walk at{latitude, 37.6};
    double heading = 0.3;
    const double metre = 1.0 / (kEarthRadiusMetres * kRadians);
    for (std::size_t i = 0; i < count; ++i) {
        const bool stopped = (i / 700) % 5 == 4;
        if (!stopped) {
            heading += turn(random);
            at.latitude += std::cos(heading) * metre;
            at.longitude += std::sin(heading) * metre / std::cos(at.latitude * kRadians);
        }
        points.push_back(PointCodes{Code(at.latitude + noise(random) * metre),
                                    Code(at.longitude + noise(random) * metre / std::cos(at.latitude * kRadians))});
    }
    return points;
}

std::vector<PointCodes> Line(std::initializer_list<Walk> walk) {
    std::vector<PointCodes> points;
    for (const Walk& w : walk) points.push_back(PointCodes{Code(w.latitude), Code(w.longitude)});
    return points;
}

std::vector<bool> Simplified(const std::vector<PointCodes>& points, double metres, std::uint64_t& kept) {
    TrackSimplifier simplifier(metres);
    for (const PointCodes& p : points) simplifier.Add(p);
    simplifier.Finish();
    std::vector<bool> keep(points.size(), false);
    std::uint64_t previous = 0;
    simplifier.ForEachKept([&](std::uint64_t i, const PointCodes& p) {
        EXPECT_TRUE(i >= previous && i < points.size());
        EXPECT_TRUE(p.latitude == points[i].latitude && p.longitude == points[i].longitude);
        keep[i] = true;
        previous = i;
    });
    kept = simplifier.KeptCount();
    return keep;
}

TEST(TrackSimplifier, EveryPointLeftOutIsWithinTheToleranceOfTheLineKept) {
    struct Track {
        const char* what;
        std::vector<PointCodes> points;
    };
    std::vector<Track> tracks = {
        {"a hike", Hike(20000, 1)},
        {"a hike far north", Hike(20000, 2, 78.2)},
        {"a loop back to its start", Line({{55.0, 37.0}, {55.001, 37.0}, {55.001, 37.002}, {55.0, 37.002}, {55.0, 37.0}})},
        {"a straight line with spikes",
         Line({{10.0, 10.0}, {10.0001, 10.001}, {10.0, 10.002}, {10.0, 10.003}, {10.0002, 10.004}, {10.0, 10.005}})},
        {"a point many times", Line({{45.0, 45.0}, {45.0, 45.0}, {45.0, 45.0}})},
        {"a long drive", Line({{55.0, 37.0}, {56.0, 38.0}, {57.0, 39.5}, {58.0, 41.0}, {59.0, 43.0}})},
    };
    // Positions on either side of a point above 90 degrees, which is kept.
    std::vector<PointCodes> withAbove90 = Hike(3000, 3);
    withAbove90.insert(withAbove90.begin() + 1500, PointCodes{0x50000000u, Code(37.6)});
    tracks.push_back({"a hike with a point above 90", withAbove90});

    for (const Track& track : tracks) {
        for (const double metres : {0.5, 5.0, 50.0}) {
            SCOPED_TRACE(std::string(track.what) + " at " + std::to_string(metres) + " m");
            std::uint64_t count = 0;
            const std::vector<bool> keep = Simplified(track.points, metres, count);
            std::vector<std::size_t> kept;  // the positions kept
            for (std::size_t i = 0; i < keep.size(); ++i) {
                const bool position = track.points[i].latitude < kFirstValueAbove90;
                if (!position) {
                    EXPECT_TRUE(keep[i]) << "above 90 at " << i;
                }
                if (keep[i] && position) kept.push_back(i);
            }
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(kept.front(), 0u);
            EXPECT_EQ(kept.back(), track.points.size() - 1);
            double farthest = 0;
            for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
                for (std::size_t i = kept[k] + 1; i < kept[k + 1]; ++i) {
                    if (track.points[i].latitude >= kFirstValueAbove90) continue;
                    farthest = std::max(farthest, MetresFromArc(track.points[i], track.points[kept[k]], track.points[kept[k + 1]]));
                }
            }
            EXPECT_LE(farthest, metres);
            if (track.points.size() > 1000 && metres >= 5) {
                EXPECT_LT(count * 4, track.points.size()) << "kept " << count;
            }
        }
    }
}

TEST(TrackSimplifier, MeasuresAsTheBearingFormulasDo) {
    const std::vector<PointCodes> p = Line({{55.0, 37.0}, {55.01, 37.02}, {55.0, 37.04}, {55.02, 36.99}, {55.0, 37.0}});
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (std::size_t a = 0; a < p.size(); ++a) {
            for (std::size_t b = 0; b < p.size(); ++b) {
                EXPECT_NEAR(DistanceToArcMetres(p[i], p[a], p[b]), MetresFromArc(p[i], p[a], p[b]), 0.01)
                    << i << " from " << a << "-" << b;
            }
        }
    }
}

// Kept points are written with the lines they have without simplifying, in
// every format; the first and last are there.
TEST(TrackStream, SimplifiedTextIsASubsetOfTheSameLines) {
    Bytes input = {0x01, 0, 0, 0, 0, 0, 0, 0};  // header: tracks present
    for (const PointCodes& p : Hike(5000, 4)) {
        for (const std::uint32_t word : {p.longitude, p.latitude}) {
            for (int i = 0; i < 4; ++i) input.push_back(static_cast<unsigned char>(word >> (8 * i)));
        }
    }
    for (const TrackFormat format : {TrackFormat::plt, TrackFormat::gpx, TrackFormat::kml, TrackFormat::geojson}) {
        std::string full, simplified;
        ConvertTrackBytes(input.data(), input.size(), format, "hike", [&](const char* t, std::size_t n) { full.append(t, n); });
        TrackOptions options;
        options.simplifyMetres = 5;
        const ConversionReport report = ConvertTrackBytes(
            input.data(), input.size(), format, "hike", [&](const char* t, std::size_t n) { simplified.append(t, n); }, options);
        std::vector<std::string> fullLines, simplifiedLines;
        for (auto [text, lines] : {std::pair{&full, &fullLines}, std::pair{&simplified, &simplifiedLines}}) {
            std::istringstream stream(*text);
            for (std::string line; std::getline(stream, line);) lines->push_back(line);
        }
        EXPECT_LT(simplifiedLines.size() * 4, fullLines.size()) << TrackFormatName(format);
        std::size_t at = 0;
        for (const std::string& line : simplifiedLines) {
            while (at < fullLines.size() && fullLines[at] != line) ++at;
            ASSERT_LT(at, fullLines.size()) << TrackFormatName(format) << ": " << line;
        }
        EXPECT_EQ(simplifiedLines.back(), fullLines.back());
        EXPECT_EQ(report.recordsRead, 5000u);
        EXPECT_LT(report.pointsWritten, 1250u);
    }
}

}  // namespace
