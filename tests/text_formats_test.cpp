// Files of a text track format picked in place of a tracks.bin: which first
// bytes are refused, and that a refused file writes nothing anywhere.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "conversion/convert.h"
#include "conversion/text_formats.h"
#include "conversion/track_stream.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

TextFormat FormatOf(const std::string& text) {
    return TextFormatOf(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

TEST(TextFormatOf, KnowsTheTextFormatsByTheirFirstBytes) {
    const struct {
        std::string start;
        TextFormat format;
    } cases[] = {
        {"OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n", TextFormat::plt},
        {"\xEF\xBB\xBFOziExplorer Track Point File Version 2.1\r\n", TextFormat::plt},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"x\">", TextFormat::gpx},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- a day -->\r\n<gpx>", TextFormat::gpx},
        {"  <kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>", TextFormat::kml},
        {"{\"type\":\"FeatureCollection\",\"features\":[", TextFormat::geojson},
        {"\xEF\xBB\xBF{\n  \"type\": \"Feature\",", TextFormat::geojson},
        {"lat,lon,time\n55.751244,37.618423,2024-07-01T08:00:00Z\n", TextFormat::csv},
        {"\xD1\x88\xD0\xB8\xD1\x80\xD0\xBE\xD1\x82\xD0\xB0;\xD0\xB4\xD0\xBE\xD0\xBB\xD0\xB3\xD0\xBE\xD1\x82\xD0\xB0\r\n"
         "55,75;37,61\r\n", TextFormat::csv},  // "широта;долгота" in UTF-8
        // Text of no track format, or not text at all: converted as a tracks.bin.
        {"<?xml version=\"1.0\"?><svg></svg>", TextFormat::none},
        {"{}", TextFormat::none},
        {"lat,lon", TextFormat::none},                   // no line end
        {"a day's walk\nmore\n", TextFormat::none},      // no separator in the first line
        {std::string("\x01\0\0\0lat,lon\n", 12), TextFormat::none},  // a header record's number
        {"lat,lon\n\xC0\xFF\xFE\x80,1\n", TextFormat::none},  // no UTF-8
        {"", TextFormat::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatOf(c.start), c.format) << c.start;
        // No start of a text format is ruled out early.
        for (std::size_t size = 0; size <= c.start.size() && c.format != TextFormat::none; ++size) {
            EXPECT_FALSE(RulesOutTextFormats(reinterpret_cast<const unsigned char*>(c.start.data()), size)) << c.start;
        }
    }
}

TEST(TextFormatOf, RulesOutTextAtAControlCharacterFirst) {
    const struct {
        std::string start;
        bool ruledOut;
    } cases[] = {
        {std::string("\x01\0\0\0", 4), true},  // a header record's number
        {std::string("\0", 1), true},
        {std::string("\xEF\xBB\xBF \r\n\x02", 7), true},
        {"\x7F", true},
        {"", false},
        {"\xEF\xBB", false},  // a byte order mark, cut off
        {" \r\n\t", false},
        {"<", false},
        {"lat,lon", false},
        {"\xFF\x01", false},  // decided on the first byte alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RulesOutTextFormats(reinterpret_cast<const unsigned char*>(c.start.data()), c.start.size()), c.ruledOut)
            << testing::PrintToString(c.start);
    }
}

// A tracks.bin is binary numbers: none is ever taken for text, whatever its
// points.
TEST(TextFormatOf, TakesNoTracksBinForText) {
    EXPECT_EQ(FormatOf(ReadFileText(std::string(QUORVANE_SAMPLES_DIR) + "/tracks.bin")), TextFormat::none);
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        for (const std::size_t records : {2u, 4u, 200u}) {
            const Bytes track = RandomTrack(records, seed);
            ASSERT_EQ(TextFormatOf(track.data(), track.size()), TextFormat::none) << seed << ", " << records;
        }
    }
}

constexpr char kGpx[] = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg></trkseg></trk></gpx>\n";

// Refused before its output is created: an output of the same name already
// there stays as it was.
TEST(ConvertTrackFileTo, RefusesATextFormatAndWritesNothing) {
    ScratchFolder folder;
    CurrentDirectory here(folder.path());
    WriteFileBytes("tracks.bin", Bytes(kGpx, kGpx + sizeof kGpx - 1));
    const ConversionReport report = ConvertTrackFileTo("tracks.bin", TrackTarget{"tracks_bin.plt", "tracks_bin.plt"});
    EXPECT_EQ(report.status, ConversionStatus::otherFormat);
    EXPECT_EQ(report.textFormat, TextFormat::gpx);
    EXPECT_STREQ(TextFormatTitle(report.textFormat), "GPX");
    EXPECT_FALSE(fs::exists("tracks_bin.plt"));
}

// In a document of several files, a refused file adds no track, and the
// others are as they would be without it.
TEST(TrackStream, ARefusedFileAddsNothingToADocument) {
    const unsigned char day[] = {
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header: tracks present
        0x94, 0x39, 0xC0, 0x1A, 0x49, 0x34, 0xA5, 0x27,  // 37.618423, 55.751244
        0x94, 0x39, 0xC1, 0x1A, 0x49, 0x34, 0xA6, 0x27,  // a little north-east
    };
    for (const TrackFormat format : {TrackFormat::plt, TrackFormat::gpx, TrackFormat::kml, TrackFormat::geojson}) {
        const auto document = [&](bool withGpx) {
            std::string text;
            TrackDocument trip(format, "trip", [&text](const char* bytes, std::size_t size) { text.append(bytes, size); });
            if (withGpx) {
                TrackStream refused(trip, "day.gpx");
                refused.Feed(reinterpret_cast<const unsigned char*>(kGpx), sizeof kGpx - 1);
                const ConversionReport report = refused.Finish();
                EXPECT_EQ(report.status, ConversionStatus::otherFormat);
                EXPECT_EQ(report.inputBytes, sizeof kGpx - 1);
            }
            TrackStream converted(trip, "day1");
            converted.Feed(day, sizeof day);
            converted.Finish();
            trip.Finish();
            return text;
        };
        EXPECT_EQ(document(true), document(false)) << TrackFormatName(format);
    }
}

// The start is judged as one, wherever the pieces fed are cut: a first line
// of text and binary after it is a tracks.bin, converted, and a GPX is refused.
TEST(TrackStream, JudgesTheStartWhereverItIsCut) {
    const std::string textThenBinary = std::string("55.7,37.6\r\n") +  // the header record and 3 bytes more
                                       std::string("\xFF\xFF\x00\xFF\x94\x39\xC0\x1A\x49\x34\xA5\x27", 12) +
                                       "\x94\x39\xC1\x1A\x49\x34\xA6";  // cut off by the end: no point
    for (const std::string& input : {textThenBinary, std::string(kGpx)}) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
        std::string whole;
        const ConversionReport wholeReport = ConvertTrackBytes(bytes, input.size(), TrackFormat::plt, "day.plt",
            [&whole](const char* text, std::size_t size) { whole.append(text, size); });
        EXPECT_EQ(wholeReport.status, input == kGpx ? ConversionStatus::otherFormat : ConversionStatus::converted);
        for (std::size_t cut = 0; cut <= input.size(); ++cut) {
            std::string text;
            TrackStream stream(TrackFormat::plt, "day.plt", [&text](const char* piece, std::size_t size) { text.append(piece, size); });
            stream.Feed(bytes, cut);
            stream.Feed(bytes + cut, input.size() - cut);
            const ConversionReport report = stream.Finish();
            EXPECT_EQ(report.status, wholeReport.status) << cut;
            EXPECT_EQ(report.pointsWritten, wholeReport.pointsWritten) << cut;
            EXPECT_EQ(text, whole) << cut;
        }
    }
}

}  // namespace
