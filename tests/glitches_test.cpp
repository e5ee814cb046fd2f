// Spikes and jumps: found in tracks of every kind of glitch, at the start,
// in the middle and at the end, and not in clean tracks of every pace.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/constants.h"
#include "conversion/glitches.h"
#include "conversion/track_stream.h"
#include "test_support.h"

namespace {

// Tracks are drawn in metres east and north of a point near Moscow.
struct Metres {
    double east, north;
};

// The inverse of decoding: degrees become a share of the full circle, 360 degrees standing for
// kCoordinateDivisor. Parallels shrink with latitude, so a metre east takes 1 / cos(55.75°), about
// 1.78, times the degrees of a metre north. The cosine is that of the origin, not of each point,
// which is close enough for tracks of some tens of kilometres.
PointCodes Codes(const Metres& at) {
    constexpr double kLatitude = 55.75, kLongitude = 37.6;
    constexpr double kDegreesPerMetre = 180.0 / (kPi * kEarthRadiusMetres);
    const double latitude = kLatitude + at.north * kDegreesPerMetre;
    const double longitude = kLongitude + at.east * kDegreesPerMetre / std::cos(kLatitude * kPi / 180.0);
    auto value = [](double degrees) {
        return static_cast<std::uint32_t>(std::llround(degrees / 360.0 * static_cast<double>(kCoordinateDivisor)));
    };
    // Latitude comes first here, while the file holds longitude first (see TrackBin).
    return PointCodes{value(latitude), value(longitude)};
}

using Track = std::vector<Metres>;

// A walk of count steps of about step metres, turning slowly.
Track Walk(std::size_t count, double step, Metres from = {0, 0}, double heading = 0.3) {
    // The start is itself a point, so the track has count points and count - 1 steps: Walk(3000,
    // 2) ends at index 2999.
    Track track{from};
    for (std::size_t i = 1; i < count; ++i) {
        // The turns add up to about 0.4 * (1 - cos(0.05 * i)), so the heading swings between 0.3
        // and 1.1 radians from east. A walk thus keeps moving north-east, and a point moved far
        // off is its only oddity.
        heading += 0.02 * std::sin(i * 0.05);
        from = {from.east + step * std::cos(heading), from.north + step * std::sin(heading)};
        track.push_back(from);
    }
    return track;
}

Track Then(Track track, const Track& more) {
    track.insert(track.end(), more.begin(), more.end());
    return track;
}

// The next leg from where track ends.
Track Leg(const Track& track, std::size_t count, double step, double heading = 1.0) {
    // The walk starts on the track's last point, which is then erased, so that joining the two
    // with Then does not repeat it. The track must not be empty.
    Track leg = Walk(count + 1, step, track.back(), heading);
    leg.erase(leg.begin());
    return leg;
}

// points moved by offset.
Track Moved(Track track, std::size_t first, std::size_t count, Metres offset) {
    // A range past the end is cut short. That decides the kind of glitch: if points remain after
    // the range, the track comes back and the move is a spike; if the range reaches the end, it is
    // a jump.
    for (std::size_t i = first; i < first + count && i < track.size(); ++i) {
        track[i].east += offset.east;
        track[i].north += offset.north;
    }
    return track;
}

GlitchReport Found(const Track& track) {
    std::vector<PointCodes> points;
    for (const Metres& at : track) points.push_back(Codes(at));
    GlitchFinder finder;
    // In blocks of an odd size, so that steps are judged across them.
    for (std::size_t at = 0; at < points.size(); at += 997) {
        finder.Add(points.data() + at, std::min<std::size_t>(997, points.size() - at));
    }
    // Finish must come before Report: a far fix among the last points has no later points to judge
    // it by.
    finder.Finish();
    return finder.Report();
}

struct Case {
    const char* name;
    std::function<Track()> track;
    // A run of neighbouring points moved together is one spike: the case with three moved points
    // expects 1.
    std::uint64_t spikes, jumps;
    // A spike is named by its first moved point, a jump by the last point before it. Moving from
    // index 9000 gives 9001 for a spike, but moving from index 6000 gives 6000 for a jump.
    std::uint64_t firstPoint;  // of the first glitch named (1 = the first point), 0: none
    double kmAbout;            // how far the first glitch goes, within 10 %
};

const Metres kFar{30000, 25000};  // 39 km off

// Runs of one to three moved points are expected as spikes; with six points on the shorter side of
// the move, at either end, it is already a jump.
const Case kCases[] = {
    // Glitches.
    {"a spike of one point in the middle", [] { return Moved(Walk(20000, 2), 9000, 1, kFar); }, 1, 0, 9001, 39},
    {"a spike of three points in the middle", [] { return Moved(Walk(20000, 2), 500, 3, kFar); }, 1, 0, 501, 39},
    {"a first fix far off", [] { return Moved(Walk(3000, 2), 0, 1, kFar); }, 1, 0, 1, 39},
    {"the first two fixes far off", [] { return Moved(Walk(3000, 2), 0, 2, kFar); }, 1, 0, 1, 39},
    {"a last fix far off", [] { return Moved(Walk(3000, 2), 2999, 1, kFar); }, 1, 0, 3000, 39},
    {"a spike on the second point", [] { return Moved(Walk(3000, 2), 1, 1, kFar); }, 1, 0, 2, 39},
    {"a spike on the last but one", [] { return Moved(Walk(3000, 2), 2998, 1, kFar); }, 1, 0, 2999, 39},
    {"a jump in the middle", [] { return Moved(Walk(12000, 2), 6000, 6000, {30000, 0}); }, 0, 1, 6000, 30},
    {"a jump near the start", [] { return Moved(Walk(3000, 2), 6, 3000, {30000, 0}); }, 0, 1, 6, 30},
    {"a jump near the end", [] { return Moved(Walk(3000, 2), 2994, 10, {30000, 0}); }, 0, 1, 2994, 30},
    {"a jump in a drive", [] { return Moved(Walk(3000, 30), 1500, 3000, {0, 45000}); }, 0, 1, 1500, 45},
    {"a spike and a jump",
     [] { return Moved(Moved(Walk(9000, 2), 2000, 1, kFar), 6000, 3000, {-20000, 0}); }, 1, 1, 2001, 39},
    // Clean tracks.
    {"a walk", [] { return Walk(20000, 2); }, 0, 0, 0, 0},
    {"a walk, then a drive", [] { auto w = Walk(2000, 1.5); return Then(w, Leg(w, 2000, 30)); }, 0, 0, 0, 0},
    {"a walk, then a train at a fix a kilometre",
     [] { auto w = Walk(2000, 1.5); return Then(w, Leg(w, 200, 1000)); }, 0, 0, 0, 0},
    {"a walk, a ferry's long straight steps, a walk",
     [] {
         auto t = Walk(1000, 1.5);
         // Steps over a thousand times longer than the walk's, but twenty in a row, and the track
         // goes on from where they end.
         t = Then(t, Leg(t, 20, 2000, 0.2));
         return Then(t, Leg(t, 1000, 1.5));
     },
     0, 0, 0, 0},
    {"out and back",
     [] {
         auto out = Walk(2000, 2);
         // The turning point is in the track twice, which also gives a step of zero length.
         Track back(out.rbegin(), out.rend());
         return Then(out, back);
     },
     0, 0, 0, 0},
    {"hairpins",
     [] {
         Track t{{0, 0}};
         for (int i = 1; i < 6000; ++i) {
             // The direction flips at every hundredth point, with steps of about 25 m throughout.
             const int leg = (i / 100) % 2;
             t.push_back({t.back().east + (leg ? -25.0 : 25.0), t.back().north + 3.0});
         }
         return t;
     },
     0, 0, 0, 0},
    {"a rest's jitter",
     [] {
         auto t = Walk(1000, 2);
         // A copy, because t.back() changes with each point added. The jitter stays within 15 m of
         // it on each axis, yet single steps can reach some 40 m after steps of 2 m.
         const Metres rest = t.back();
         for (int i = 0; i < 2000; ++i) t.push_back({rest.east + 15 * std::sin(i * 7.1), rest.north + 15 * std::cos(i * 3.3)});
         return Then(t, Leg(t, 1000, 2));
     },
     0, 0, 0, 0},
    {"a logger at rest, then a train", [] { Track t(500, Metres{0, 0}); return Then(t, Leg(t, 300, 900)); }, 0, 0, 0, 0},
};

TEST(GlitchFinder, FindsEachKindOfGlitchAndNoneInCleanTracks) {
    for (const Case& c : kCases) {
        const GlitchReport report = Found(c.track());
        EXPECT_EQ(report.spikes, c.spikes) << c.name;
        EXPECT_EQ(report.jumps, c.jumps) << c.name;
        if (c.firstPoint == 0) continue;
        // Where a case has both kinds, its spike is the one checked.
        const std::vector<Glitch>& named = report.firstSpikes.empty() ? report.firstJumps : report.firstSpikes;
        ASSERT_FALSE(named.empty()) << c.name;
        EXPECT_EQ(named[0].point, c.firstPoint) << c.name;
        EXPECT_NEAR(named[0].metres / 1000, c.kmAbout, c.kmAbout / 10) << c.name;
    }
}

// The offset is sqrt(30² + 25²) = 39.05 km, and twice that is 78.1. The tolerances cover the 2 m
// steps that the long ones replace.
TEST(GlitchFinder, TellsWhatTheGlitchesAddToTheLength) {
    // A spike of 39 km out and back adds about 78 km; a jump of 30 km adds 30.
    EXPECT_NEAR(Found(Moved(Walk(5000, 2), 2500, 1, kFar)).addedMetres / 1000, 78.1, 0.5);
    EXPECT_NEAR(Found(Moved(Walk(5000, 2), 2500, 2500, {30000, 0})).addedMetres / 1000, 30.0, 0.1);
}

TEST(GlitchFinder, NamesTheFirstFewAndCountsTheRest) {
    Track track = Walk(20000, 2);
    // Indexes 1000 to 19000 give 19 spikes; the third is at index 3000, which is point 3001.
    for (std::size_t at = 1000; at < 20000; at += 1000) track = Moved(track, at, 1, kFar);
    const GlitchReport report = Found(track);
    EXPECT_EQ(report.spikes, 19u);
    EXPECT_EQ(report.spikePositions, 19u);
    ASSERT_EQ(report.firstSpikes.size(), GlitchReport::kNamed);
    EXPECT_EQ(report.firstSpikes[2].point, 3001u);
}

// The stream's mending, in every format: by default every point is written.
Bytes TrackBin(const Track& track) {
    Bytes bytes = {1, 0, 0, 0, 0, 0, 0, 0};
    for (const Metres& at : track) {
        const PointCodes codes = Codes(at);
        for (const std::uint32_t word : {codes.longitude, codes.latitude}) {
            // Lowest byte first: 0x1AC03994 is written as 94 39 C0 1A.
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
        }
    }
    return bytes;
}

std::string Converted(const Bytes& input, TrackFormat format, const TrackOptions& options, ConversionReport* report = nullptr) {
    std::string text;
    const ConversionReport made = ConvertTrackBytes(input.data(), input.size(), format, "day",
                                                    [&text](const char* bytes, std::size_t size) { text.append(bytes, size); },
                                                    options);
    if (report) *report = made;
    return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(TrackStream, LeavesOutSpikesOnlyWhenAsked) {
    const Track clean = Walk(30000, 2);
    const Track spiky = Moved(Moved(clean, 12000, 2, kFar), 20000, 1, kFar);
    Track without = clean;
    // The later point goes first; erasing at 12000 before it would shift it to index 19998.
    without.erase(without.begin() + 20000);
    without.erase(without.begin() + 12000, without.begin() + 12002);
    TrackOptions drop;
    drop.dropSpikes = true;
    for (const TrackFormat format : {TrackFormat::plt, TrackFormat::gpx, TrackFormat::kml, TrackFormat::geojson}) {
        ConversionReport report;
        EXPECT_EQ(Converted(TrackBin(spiky), format, drop, &report), Converted(TrackBin(without), format, {}))
            << TrackFormatName(format);
        EXPECT_EQ(report.glitches.spikes, 2u);
        EXPECT_EQ(report.pointsWritten, 29997u);
        // This call fills report anew, so the next check sees the default run and not the dropping
        // one.
        EXPECT_EQ(Converted(TrackBin(spiky), format, {}, &report).size(), Converted(TrackBin(spiky), format, {}).size());
        EXPECT_EQ(report.pointsWritten, 30000u) << "every point by default";
    }
    // Simplifying runs on the track without its spikes.
    TrackOptions simplified = drop;
    simplified.simplifyMetres = 5;
    TrackOptions alone;
    alone.simplifyMetres = 5;
    EXPECT_EQ(Converted(TrackBin(spiky), TrackFormat::plt, simplified), Converted(TrackBin(without), TrackFormat::plt, alone));
}

TEST(TrackStream, BreaksAtJumpsOnlyWhenAsked) {
    // Both ranges run to the end, so the track has two jumps and three segments of 3000 points.
    const Track jumpy = Moved(Moved(Walk(9000, 2), 3000, 9000, {30000, 0}), 6000, 9000, {0, -30000});
    TrackOptions breaks;
    breaks.breakAtJumps = true;
    const Bytes input = TrackBin(jumpy);
    // PLT: the break code on the first point after each jump.
    const std::string plt = Converted(input, TrackFormat::plt, breaks);
    EXPECT_EQ(Count(plt, ",1,  ,"), 2u);
    EXPECT_EQ(Count(Converted(input, TrackFormat::plt, {}), ",1,  ,"), 0u);
    // Skips the 6 header lines and 3000 points, to the first character of point 3001's line.
    const std::size_t line3001 = [&] {
        std::size_t at = 0;
        for (int line = 0; line < 6 + 3000; ++line) at = plt.find('\n', at) + 1;
        return at;
    }();
    // The break code follows latitude and longitude, so the first match must begin at that line's
    // second comma.
    EXPECT_EQ(plt.find(",1,  ,"), plt.find(',', plt.find(',', line3001) + 1)) << "on point 3001";
    EXPECT_EQ(Count(Converted(input, TrackFormat::gpx, breaks), "<trkseg>"), 3u);
    EXPECT_EQ(Count(Converted(input, TrackFormat::gpx, {}), "<trkseg>"), 1u);
    const std::string kml = Converted(input, TrackFormat::kml, breaks);
    EXPECT_EQ(Count(kml, "<MultiGeometry>"), 1u);
    EXPECT_EQ(Count(kml, "<LineString>"), 3u);
    const std::string geojson = Converted(input, TrackFormat::geojson, breaks);
    EXPECT_EQ(Count(geojson, "\"MultiLineString\""), 1u);
    // Two seams between three lines; the points within a line must be separated differently, or
    // there would be thousands.
    EXPECT_EQ(Count(geojson, "],["), 2u);
    // The opening quote keeps "MultiLineString" from matching.
    EXPECT_EQ(Count(Converted(input, TrackFormat::geojson, {}), "\"LineString\""), 1u);
    // Simplified, each segment keeps its ends.
    breaks.simplifyMetres = 5;
    EXPECT_EQ(Count(Converted(input, TrackFormat::gpx, breaks), "<trkseg>"), 3u);
}

}  // namespace
