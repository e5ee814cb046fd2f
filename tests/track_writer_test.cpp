// GPX, KML and GeoJSON as ConvertTrackFileTo writes them: whole documents,
// the shape of the geometry by number of points, and the track's name.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "conversion/convert.h"
#include "conversion/text_escape.h"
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
    ConversionResult result;
    std::string text;
    std::uint64_t leftOut;
    std::vector<std::string> messages;
};

// Converts input, stored as tracks.bin in a scratch folder, into format.
Written Convert(const Bytes& input, TrackFormat format, const char* name = "tracks.bin") {
    ScratchFolder folder;
    WriteFileBytes(folder / "tracks.bin", input);
    const std::string output = folder / "track.out";
    MessageCapture capture;
    Written written{};
    written.result = ConvertTrackFileTo((folder / "tracks.bin").c_str(),
                                        TrackTarget{output.c_str(), name, false, format}, &written.leftOut);
    written.text = ReadFileText(output);
    written.messages = capture.texts();
    return written;
}

TEST(TrackFormats, MatchTheGoldenFilesByteForByte) {
    for (const TrackFormat format : kFormats) {
        const Written run = Convert(kGoldenTrack, format, kGoldenName);
        const std::string golden =
            std::string("two_points_one_dropped_one_beyond_a_pole_bin.") + TrackFormatName(format);
        EXPECT_EQ(run.result, ConversionResult::converted) << golden;
        EXPECT_TRUE(run.messages.empty()) << golden;
        EXPECT_EQ(run.leftOut, 1u) << golden;
        EXPECT_EQ(run.text, ReadFileText(GoldenPath(golden))) << golden;
    }
}

const Bytes kNoTracks = {0x00, 0x00, 0x00, 0x00, 0x94, 0x39, 0xC0, 0x1A};
const Bytes kHeaderOnly = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kOnePoint = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header: tracks present
    0x94, 0x39, 0xC0, 0x1A, 0x49, 0x34, 0xA5, 0x27,  // 55.751244, 37.618423
    0x94, 0x39, 0xC0, 0x1A, 0xFF, 0xFF, 0xFF, 0xFF,  // latitude 180: left out
};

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
// its name and no geometry; a single point is the format's point.
const ShapeCase kShapeCases[] = {
    {TrackFormat::gpx, &kNoTracks, std::string(kGpxStart) + "</gpx>\n"},
    {TrackFormat::gpx, &kHeaderOnly, std::string(kGpxStart) + "<trk>\n<name>tracks.bin</name>\n</trk>\n</gpx>\n"},
    {TrackFormat::gpx, &kOnePoint,
     std::string(kGpxStart) +
         "<trk>\n<name>tracks.bin</name>\n<trkseg>\n<trkpt lat=\"55.751244\" lon=\"37.618423\"/>\n</trkseg>\n"
         "</trk>\n</gpx>\n"},
    {TrackFormat::kml, &kNoTracks, std::string(kKmlStart) + "</Document>\n</kml>\n"},
    {TrackFormat::kml, &kHeaderOnly,
     std::string(kKmlStart) + "<Placemark>\n<name>tracks.bin</name>\n</Placemark>\n</Document>\n</kml>\n"},
    {TrackFormat::kml, &kOnePoint,
     std::string(kKmlStart) +
         "<Placemark>\n<name>tracks.bin</name>\n<Point>\n<coordinates>37.618423,55.751244</coordinates>\n"
         "</Point>\n</Placemark>\n</Document>\n</kml>\n"},
    {TrackFormat::geojson, &kNoTracks, std::string(kGeoJsonStart) + "\n]}\n"},
    {TrackFormat::geojson, &kHeaderOnly,
     std::string(kGeoJsonStart) +
         "\n{\"type\":\"Feature\",\"properties\":{\"name\":\"tracks.bin\"},\"geometry\":null}\n]}\n"},
    {TrackFormat::geojson, &kOnePoint,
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
        EXPECT_EQ(run.result, noTracks ? ConversionResult::noTracks : ConversionResult::converted) << what;
        EXPECT_EQ(run.messages, noTracks ? std::vector<std::string>{kMessageNoTracks} : std::vector<std::string>{})
            << what;
        EXPECT_EQ(run.leftOut, c.input == &kOnePoint ? 1u : 0u) << what;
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
    Bytes input(kHeaderOnly);
    std::string coordinates;
    std::uint32_t seed = 2024;
    for (std::size_t i = 0; i < 20000; ++i) {
        unsigned char record[8];
        for (auto& byte : record) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<unsigned char>(seed >> 16);
        }
        if (i % 7 == 0) std::fill(record, record + 4, 0);  // dropped
        input.insert(input.end(), record, record + 8);
        const TrackPoint point = DecodeTrackRecord(ReadTrackRecord(record));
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

struct EscapeCase {
    std::string text;
    const char* xml;
    const char* json;
};

const EscapeCase kEscapeCases[] = {
    {"C:\\GPS\\tracks.bin", "C:\\GPS\\tracks.bin", "\"C:\\\\GPS\\\\tracks.bin\""},
    {"a&b<c>\"d\"'e'", "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;", "\"a&b<c>\\\"d\\\"'e'\""},
    {"\t\n\r\x01\x1f\x7f", "&#9;&#10;&#13;\xEF\xBF\xBD\xEF\xBF\xBD\x7f", "\"\\t\\n\\r\\u0001\\u001f\x7f\""},
    {"\xD0\xA2\xE2\x82\xAC\xF0\x9F\x97\xBA", "\xD0\xA2\xE2\x82\xAC\xF0\x9F\x97\xBA",  // Т, €, a map
     "\"\xD0\xA2\xE2\x82\xAC\xF0\x9F\x97\xBA\""},
    // Bytes that start no UTF-8 sequence: Windows-1251 "Т", a lone continuation
    // byte, an overlong "/", a surrogate, beyond U+10FFFF, a sequence cut short.
    {"\xD2|\x80|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\xE2\x82",
     "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD",
     "\"\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\""},
    {"\xEF\xBF\xBE", "\xEF\xBF\xBD", "\"\xEF\xBF\xBE\""},  // U+FFFE: no XML character, fine in JSON
};

TEST(TextEscape, NamesBecomeValidXmlAndJsonWhateverTheirBytes) {
    for (const auto& c : kEscapeCases) {
        std::string xml;
        AppendXmlText(xml, c.text);
        EXPECT_EQ(xml, c.xml) << c.text;
        std::string json;
        AppendJsonString(json, c.text);
        EXPECT_EQ(json, c.json) << c.text;
    }
}

}  // namespace
