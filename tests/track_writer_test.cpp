// GPX, KML and GeoJSON as ConvertTrackFileTo writes them: whole documents,
// the shape of the geometry by number of points, and the track's name.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "conversion/convert.h"
#include "conversion/track_record.h"
#include "test_support.h"

namespace {

// Every kind of record: kept, dropped by the point filter, left out of these
// formats for its latitude, at the edge of the longitudes, and a piece.
const Bytes kGoldenTrack = {
    0x01, 0x00, 0x00, 0x00,  // header word 0: tracks present
    0x00, 0x00, 0x00, 0x00,  // header word 1: ignored
    0x94, 0x39, 0xC0, 0x1A,  // longitude code -> 37.618423
    0x49, 0x34, 0xA5, 0x27,  // latitude code  -> 55.751244
    0x00, 0x00, 0x00, 0x80,  // longitude code with bit 31 alone: zero, the point is dropped
    0x49, 0x34, 0xA5, 0x27,  // latitude code  -> 55.751244
    0x94, 0x39, 0xC0, 0x1A,  // longitude code -> 37.618423
    0x00, 0x00, 0x00, 0x40,  // latitude code 2^30 -> 90.00000002: beyond the pole, left out
    0xFF, 0xFF, 0xFF, 0xFF,  // longitude code, all bits -> 180.000000 (GPX: -180.000000)
    0x01, 0x00, 0x00, 0x00,  // latitude code 1 -> 0.000000, nonzero so written
    0x11, 0x22, 0x33,        // a piece shorter than a record: no point
};

// A path with every character XML escapes, a quote for JSON, and Cyrillic,
// which the Windows build holds in Windows-1251 and writes as UTF-8.
const char kGoldenName[] = "D:\\Треки\\\"Север\" & <юг>'s.bin";

const TrackFormat kFormats[] = {TrackFormat::gpx, TrackFormat::kml, TrackFormat::geojson};

struct Written {
    ConversionReport report;
    std::string text;
};

// Converts input, stored as tracks.bin in a scratch folder, into format.
Written Convert(const Bytes& input, TrackFormat format, const char* name = "tracks.bin") {
    ScratchFolder folder;
    WriteFileBytes(folder / "tracks.bin", input);
    const std::string output = folder / "track.out";
    Written written;
    written.report =
        ConvertTrackFileTo((folder / "tracks.bin").c_str(), TrackTarget{output.c_str(), name, false, format});
    written.text = ReadFileText(output);
    return written;
}

TEST(TrackFormats, MatchTheGoldenFilesByteForByte) {
    for (const TrackFormat format : kFormats) {
        const Written run = Convert(kGoldenTrack, format, kGoldenName);
        const std::string golden =
            std::string("two_points_one_dropped_one_beyond_a_pole_bin.") + TrackFormatName(format);
        EXPECT_EQ(run.report.status, ConversionStatus::converted) << golden;
        EXPECT_EQ(run.report.pointsWritten, 2u) << golden;
        EXPECT_EQ(run.report.pointsLeftOut, 1u) << golden;
        EXPECT_EQ(run.text, ReadFileText(GoldenPath(golden))) << golden;
    }
}

const Bytes kHeaderOnly = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
// One point written and one left out: still a single point's geometry.
const Bytes kOnePointAndOneLeftOut = [] {
    const Bytes leftOut = {
        0x94, 0x39, 0xC0, 0x1A,  // longitude code -> 37.618423
        0xFF, 0xFF, 0xFF, 0xFF,  // latitude code, all bits -> 180.000000: left out
    };
    Bytes bytes = kOnePoint;
    bytes.insert(bytes.end(), leftOut.begin(), leftOut.end());
    return bytes;
}();

constexpr char kGpxStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"Quorvane tracks2plt\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
constexpr char kKmlStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
    "<Document>\n";
constexpr char kGeoJsonStart[] = "{\"type\":\"FeatureCollection\",\"features\":[";

struct ShapeCase {
    TrackFormat format;
    const Bytes* input;
    std::string document;
};

// A file without tracks is an empty document; a track without points has
// its name and no geometry; a single point is the format's point (in GPX a
// waypoint, which every reader shows).
const ShapeCase kShapeCases[] = {
    {TrackFormat::gpx, &kNoTracks, std::string(kGpxStart) + "</gpx>\n"},
    {TrackFormat::gpx, &kHeaderOnly, std::string(kGpxStart) + "<trk>\n<name>tracks.bin</name>\n</trk>\n</gpx>\n"},
    {TrackFormat::gpx, &kOnePointAndOneLeftOut,
     std::string(kGpxStart) +
         "<wpt lat=\"55.751244\" lon=\"37.618423\">\n<name>tracks.bin</name>\n</wpt>\n</gpx>\n"},
    {TrackFormat::kml, &kNoTracks, std::string(kKmlStart) + "</Document>\n</kml>\n"},
    {TrackFormat::kml, &kHeaderOnly,
     std::string(kKmlStart) + "<Placemark>\n<name>tracks.bin</name>\n</Placemark>\n</Document>\n</kml>\n"},
    {TrackFormat::kml, &kOnePointAndOneLeftOut,
     std::string(kKmlStart) +
         "<Placemark>\n<name>tracks.bin</name>\n<Point>\n<coordinates>37.618423,55.751244</coordinates>\n"
         "</Point>\n</Placemark>\n</Document>\n</kml>\n"},
    {TrackFormat::geojson, &kNoTracks, std::string(kGeoJsonStart) + "\n]}\n"},
    {TrackFormat::geojson, &kHeaderOnly,
     std::string(kGeoJsonStart) +
         "\n{\"type\":\"Feature\",\"properties\":{\"name\":\"tracks.bin\"},\"geometry\":null}\n]}\n"},
    {TrackFormat::geojson, &kOnePointAndOneLeftOut,
     std::string(kGeoJsonStart) +
         "\n{\"type\":\"Feature\",\"properties\":{\"name\":\"tracks.bin\"},"
         "\"geometry\":{\"type\":\"Point\",\"coordinates\":[37.618423,55.751244]}}\n]}\n"},
};

TEST(TrackFormats, GeometryFollowsTheNumberOfPoints) {
    for (const auto& c : kShapeCases) {
        const Written run = Convert(*c.input, c.format);
        const bool noTracks = c.input == &kNoTracks;
        const std::string what = std::string(TrackFormatName(c.format)) + " of " + std::to_string(c.input->size()) + " bytes";
        EXPECT_EQ(run.text, c.document) << what;
        EXPECT_EQ(run.report.status, noTracks ? ConversionStatus::noTracks : ConversionStatus::converted) << what;
        EXPECT_EQ(run.report.pointsWritten, c.input == &kOnePointAndOneLeftOut ? 1u : 0u) << what;
        EXPECT_EQ(run.report.pointsLeftOut, c.input == &kOnePointAndOneLeftOut ? 1u : 0u) << what;
    }
}

// The first point waits for the second to decide the geometry, also across
// the join of two 8192-record reads: a long input whose only points sit at
// the join is written exactly as a short one holding just those points.
TEST(TrackFormats, APointWaitingAtTheJoinOfTwoReads) {
    const unsigned char kept[8] = {0x94, 0x39, 0xC0, 0x1A, 0x49, 0x34, 0xA5, 0x27};
    const unsigned char beyondPole[8] = {0x94, 0x39, 0xC0, 0x1A, 0x00, 0x00, 0x00, 0x40};
    const unsigned char dropped[8] = {0x00, 0x00, 0x00, 0x00, 0x49, 0x34, 0xA5, 0x27};
    for (const std::size_t lastPoint : {8191u, 8192u}) {  // the first read ends after record 8191
        Bytes longInput(kHeaderOnly);
        Bytes shortInput(kHeaderOnly);
        for (std::size_t record = 1; record <= 8200; ++record) {
            // Records before 8191 are dropped by the filter or left out, so
            // the waiting point is the last of the first read.
            const bool isPoint = record >= 8191 && record <= lastPoint;
            const unsigned char* bytes = isPoint ? kept : beyondPole;
            if (record % 2 == 0 && !isPoint) bytes = dropped;
            longInput.insert(longInput.end(), bytes, bytes + 8);
            if (isPoint) shortInput.insert(shortInput.end(), bytes, bytes + 8);
        }
        for (const TrackFormat format : kFormats) {
            EXPECT_EQ(Convert(longInput, format).text, Convert(shortInput, format).text)
                << TrackFormatName(format) << ", points up to record " << lastPoint;
        }
    }
}

// GPX writes the longitudes that print as 180.000000, and only those, as
// -180.000000; the other formats keep them.
TEST(TrackFormats, GpxWrapsExactlyTheLongitudesPrintedAs180) {
    const Bytes input = {
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header: tracks present
        0xF9, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00,  // longitude 179.99999945517 -> 179.999999
        0xFA, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x00,  // longitude 179.99999953899 -> 180.000000
    };
    const std::string gpx = Convert(input, TrackFormat::gpx).text;
    EXPECT_NE(gpx.find("<trkpt lat=\"0.000000\" lon=\"179.999999\"/>\n<trkpt lat=\"0.000000\" lon=\"-180.000000\"/>"),
              std::string::npos)
        << gpx;
    const std::string kml = Convert(input, TrackFormat::kml).text;
    EXPECT_NE(kml.find("179.999999,0.000000\n180.000000,0.000000\n"), std::string::npos) << kml;
}

// A large track in GeoJSON holds exactly the points that pass, in order.
TEST(TrackFormats, LargeTracksHoldEveryPointInOrder) {
    const Bytes input = RandomTrack(20000, 2024);
    std::string coordinates;
    for (std::size_t at = kTrackRecordSize; at < input.size(); at += kTrackRecordSize) {
        const TrackPoint point = DecodeTrackRecord(ReadTrackRecord(&input[at]));
        if (!PassesPointFilter(point) || point.latitude > 90.0) continue;
        char position[64];
        std::snprintf(position, sizeof position, "%s\n[%f,%f]", coordinates.empty() ? "" : ",", point.longitude,
                      point.latitude);
        coordinates += position;
    }
    const std::string text = Convert(input, TrackFormat::geojson).text;
    const std::string start = "\"coordinates\":[";
    const std::size_t from = text.find(start) + start.size();
    EXPECT_EQ(text.substr(from, text.size() - from - 8), coordinates);  // up to "\n]}}\n]}\n"
}

}  // namespace
