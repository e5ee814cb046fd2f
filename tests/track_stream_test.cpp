// The in-memory conversion: the same bytes as the file conversion, whatever
// the pieces the input comes in, handed over in bounded pieces.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/convert.h"
#include "conversion/track_outline.h"
#include "conversion/track_stream.h"
#include "test_support.h"

namespace {

const TrackFormat kAllFormats[] = {TrackFormat::plt, TrackFormat::gpx, TrackFormat::kml, TrackFormat::geojson};

// Feeds input to a stream in pieces of piece bytes; returns the text.
std::string Streamed(const Bytes& input, TrackFormat format, std::size_t piece, ConversionReport& report) {
    std::string text;
    TrackStream stream(format, "tracks.bin", [&text](const char* bytes, std::size_t size) { text.append(bytes, size); });
    for (std::size_t at = 0; at < input.size(); at += piece) {
        stream.Feed(input.data() + at, std::min(piece, input.size() - at));
    }
    report = stream.Finish();
    return text;
}

TEST(TrackStream, AnyPiecesGiveTheFileConversionsBytes) {
    Bytes input = RandomTrack(20000, 7);  // random latitudes: some above 90
    input.insert(input.end(), {0x11, 0x22, 0x33, 0x44, 0x55});  // a piece shorter than a record
    ScratchFolder folder;
    WriteFileBytes(folder / "tracks.bin", input);
    for (const TrackFormat format : kAllFormats) {
        const std::string output = folder / "out";
        const ConversionReport fromFile =
            ConvertTrackFileTo((folder / "tracks.bin").c_str(), TrackTarget{output.c_str(), "tracks.bin", false, format});
        const std::string fileText = ReadFileText(output);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{13},
                                        std::size_t{65536 + 5}, input.size()}) {
            ConversionReport report;
            EXPECT_EQ(Streamed(input, format, piece, report), fileText) << TrackFormatName(format) << ", " << piece;
            EXPECT_EQ(report.pointsWritten, fromFile.pointsWritten);
            EXPECT_EQ(report.pointsLeftOut, fromFile.pointsLeftOut);
        }
        EXPECT_GT(fromFile.pointsWritten, 5000u);
        EXPECT_EQ(fromFile.pointsLeftOut > 0, format != TrackFormat::plt);
    }
}

TEST(TrackStream, HandsItsTextOverInBoundedPieces) {
    const Bytes input = RandomTrack(200000, 11);
    for (const TrackFormat format : kAllFormats) {
        std::vector<std::size_t> pieces;
        ConvertTrackBytes(input.data(), input.size(), format, "tracks.bin",
                          [&pieces](const char*, std::size_t size) { pieces.push_back(size); });
        ASSERT_GT(pieces.size(), 2u) << TrackFormatName(format);
        EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), TrackDocument::kMaxPiece) << TrackFormatName(format);
        EXPECT_GE(*std::min_element(pieces.begin(), pieces.end() - 1), TrackDocument::kTextPerPiece)
            << TrackFormatName(format);
    }
}

// A header that says "no tracks", even one split between two pieces, makes
// the rest of the input irrelevant: the stream asks for no more of it.
TEST(TrackStream, NoTracksAsksForNothingMore) {
    const unsigned char input[] = {
        0x00, 0x00, 0x00,        // header word 0, in two pieces: zero, no tracks
        0x00, 0xFF, 0xFF, 0xFF,  // the rest of word 0, then word 1, ignored
        0xFF,
        0x94, 0x39, 0xC0, 0x1A, 0x49, 0x34, 0xA5, 0x27,  // a point that must not appear
    };
    std::string text;
    TrackStream stream(TrackFormat::kml, "tracks.bin", [&text](const char* bytes, std::size_t size) { text.append(bytes, size); });
    EXPECT_TRUE(stream.Feed(input, 3));
    EXPECT_FALSE(stream.Feed(input + 3, 5));
    EXPECT_FALSE(stream.Feed(input + 8, 8));
    const ConversionReport report = stream.Finish();
    EXPECT_EQ(report.status, ConversionStatus::noTracks);
    EXPECT_EQ(report.pointsWritten, 0u);
    EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                    "<Document>\n</Document>\n</kml>\n");
}

// The figures a front end shows come from the report alone, counted as the
// records go by, whatever the format and whether text is written.
struct FiguresCase {
    const char* what;
    Bytes input;
    std::uint64_t declaredSize;  // SetInputSize, 0 for none
    ConversionStatus status;
    std::uint64_t records, dropped, above90, pltPoints, positions, leftOver;
    bool empty, shortHeader;
};

const FiguresCase kFiguresCases[] = {
    {"empty file", {}, 0, ConversionStatus::noTracks, 0, 0, 0, 0, 0, 0, true, true},
    {"shorter than a header", {0x01, 0x00, 0x00}, 0, ConversionStatus::converted, 0, 0, 0, 0, 0, 0, false, true},
    {"header alone", {0x01, 0, 0, 0, 0, 0, 0, 0}, 0, ConversionStatus::converted, 0, 0, 0, 0, 0, 0, false, false},
    {"points of every kind and a tail",
     {
         0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header: tracks present
         0x94, 0x39, 0xC0, 0x1A, 0x49, 0x34, 0xA5, 0x27,  // 37.618423, 55.751244
         0x00, 0x00, 0x00, 0x80, 0x49, 0x34, 0xA5, 0x27,  // longitude zero (bit 31 alone): dropped
         0x94, 0x39, 0xC0, 0x1A, 0x00, 0x00, 0x00, 0x40,  // latitude 90.00000002: above 90
         0x94, 0x39, 0xC0, 0x1A, 0x49, 0x34, 0xA6, 0x27,  // 37.618423, 55.75...
         0x11, 0x22, 0x33,                                // three bytes left over
     },
     0, ConversionStatus::converted, 4, 1, 1, 3, 2, 3, false, false},
    {"no tracks, not read past its header, its length told",
     {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},  // header word 0 zero: no tracks
     8 + 8 * 5 + 6, ConversionStatus::noTracks, 0, 0, 0, 0, 0, 6, false, false},
};

TEST(TrackStream, ReportsEveryFigureInEveryMode) {
    for (const FiguresCase& c : kFiguresCases) {
        // PLT text, GeoJSON text, no text, and PLT text simplified and outlined,
        // where the stream counts rather than the writer.
        for (int mode = 0; mode < 4; ++mode) {
            std::string text;
            const TextSink sink = [&text](const char* bytes, std::size_t size) { text.append(bytes, size); };
            TrackOutline outline(10);
            TrackOptions simplified;
            simplified.simplifyMetres = 1;
            simplified.outline = &outline;
            std::unique_ptr<TrackStream> stream =
                mode == 2   ? std::make_unique<TrackStream>(TrackOptions{})
                : mode == 3 ? std::make_unique<TrackStream>(TrackFormat::plt, "tracks.bin", sink, simplified)
                            : std::make_unique<TrackStream>(mode == 1 ? TrackFormat::geojson : TrackFormat::plt,
                                                            "tracks.bin", sink);
            if (c.declaredSize) stream->SetInputSize(c.declaredSize);
            // In pieces of 5 bytes, so that records and the header are split.
            for (std::size_t at = 0; at < c.input.size(); at += 5) {
                stream->Feed(c.input.data() + at, std::min<std::size_t>(5, c.input.size() - at));
            }
            const ConversionReport report = stream->Finish();
            SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
            EXPECT_EQ(report.status, c.status);
            EXPECT_EQ(report.recordsRead, c.records);
            EXPECT_EQ(report.pointsDropped, c.dropped);
            EXPECT_EQ(report.pointsAbove90, c.above90);
            EXPECT_EQ(report.PltPoints(), c.pltPoints);
            EXPECT_EQ(report.Positions(), c.positions);
            EXPECT_EQ(report.BytesLeftOver(), c.leftOver);
            EXPECT_EQ(report.EmptyFile(), c.empty);
            EXPECT_EQ(report.ShortHeader(), c.shortHeader);
            EXPECT_EQ(report.PltPointsWritten(), c.pltPoints);
            EXPECT_EQ(report.pointsWritten, mode == 0 || mode == 3 ? c.pltPoints : c.positions);
            EXPECT_EQ(text.empty(), mode == 2);
            if (mode == 3) {
                EXPECT_EQ(outline.Positions(), c.positions);
            }
        }
    }
}

// Two days' logs as one document: the header (or document start) once, each
// file's points as it alone gives them, a file without tracks adding nothing.
const unsigned char kDay1[] = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header: tracks present
    0x94, 0x39, 0xC0, 0x1A, 0x49, 0x34, 0xA5, 0x27,  // 37.618423, 55.751244
    0x94, 0x39, 0xC1, 0x1A, 0x49, 0x34, 0xA6, 0x27,  // a little north-east
};
const unsigned char kDay2[] = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header: tracks present
    0x00, 0x00, 0x00, 0x80, 0x49, 0x34, 0xA5, 0x27,  // longitude zero: dropped, so the next line starts the day
    0x94, 0x39, 0xC2, 0x1A, 0x49, 0x34, 0xA7, 0x27,
    0x94, 0x39, 0xC3, 0x1A, 0x49, 0x34, 0xA8, 0x27,
};

struct Day {
    const char* name;
    const unsigned char* bytes;
    std::size_t size;
};
// The last, a single point, is a GPX waypoint.
const Day kDays[] = {{"day1/tracks.bin", kDay1, sizeof kDay1},
                     {"day1b/tracks.bin", kNoTracks.data(), kNoTracks.size()},
                     {"day2/tracks.bin", kDay2, sizeof kDay2},
                     {"stop/tracks.bin", kOnePoint.data(), kOnePoint.size()}};

std::string Merged(TrackFormat format, const std::vector<std::size_t>& order, std::vector<ConversionReport>& reports) {
    std::string text;
    TrackDocument document(format, "trip.plt", [&text](const char* bytes, std::size_t size) { text.append(bytes, size); });
    for (const std::size_t i : order) {
        TrackStream stream(document, kDays[i].name);
        stream.Feed(kDays[i].bytes, kDays[i].size);
        reports.push_back(stream.Finish());
    }
    document.Finish();
    return text;
}

std::string Alone(TrackFormat format, const Day& day, const char* name) {
    std::string text;
    ConvertTrackBytes(day.bytes, day.size, format, name, [&text](const char* bytes, std::size_t size) { text.append(bytes, size); });
    return text;
}

TEST(TrackDocument, MergedPltIsEachFilesLinesWithABreakBeforeEachLaterFile) {
    std::vector<ConversionReport> reports;
    const std::string merged = Merged(TrackFormat::plt, {0, 1, 2, 3}, reports);
    const std::string header = Alone(TrackFormat::plt, kDays[1], "trip.plt");  // no tracks: the header alone
    // A file's point lines, alone; with a break in the track line before the first when later.
    auto lines = [](const Day& day, bool later) {
        std::string text = Alone(TrackFormat::plt, day, "trip.plt").substr(Alone(TrackFormat::plt, kDays[1], "trip.plt").size());
        if (later) text[text.find(",0,  ,") + 1] = '1';
        return text;
    };
    EXPECT_EQ(merged, header + lines(kDays[0], false) + lines(kDays[2], true) + lines(kDays[3], true));
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[1].status, ConversionStatus::noTracks);
    EXPECT_EQ(reports[2].pointsWritten, 2u);
}

// A later file's figures are its own, also when it has no point record at all.
TEST(TrackDocument, EachFileReportsItsOwnPoints) {
    const unsigned char headerOnly[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // tracks, no point
    for (const TrackFormat format : kAllFormats) {
        TrackDocument document(format, "trip", [](const char*, std::size_t) {});
        TrackStream day1(document, "day1");
        day1.Feed(kDay1, sizeof kDay1);
        EXPECT_EQ(day1.Finish().pointsWritten, 2u) << TrackFormatName(format);
        TrackStream empty(document, "empty");
        empty.Feed(headerOnly, sizeof headerOnly);
        EXPECT_EQ(empty.Finish().pointsWritten, 0u) << TrackFormatName(format);
        document.Finish();
    }
}

TEST(TrackDocument, MergedGeoJsonHoldsAFeaturePerFileWithTracks) {
    std::vector<ConversionReport> reports;
    const std::string merged = Merged(TrackFormat::geojson, {0, 1, 2, 3}, reports);
    auto feature = [](const Day& day) {
        const std::string alone = Alone(TrackFormat::geojson, day, day.name);
        const std::string start = "{\"type\":\"FeatureCollection\",\"features\":[";
        return alone.substr(start.size(), alone.size() - start.size() - std::string("\n]}\n").size());
    };
    EXPECT_EQ(merged, "{\"type\":\"FeatureCollection\",\"features\":[" + feature(kDays[0]) + "," + feature(kDays[2]) +
                          "," + feature(kDays[3]) + "\n]}\n");
}

TEST(TrackDocument, GpxWritesItsWaypointsBeforeItsTracks) {
    std::vector<std::uint64_t> positions;
    for (const Day& day : kDays) {
        TrackStream look{TrackOptions{}};
        look.Feed(day.bytes, day.size);
        positions.push_back(look.Finish().pointsWritten);
    }
    EXPECT_EQ(positions, (std::vector<std::uint64_t>{2, 0, 2, 1}));
    const std::vector<std::size_t> order = MergeOrder(TrackFormat::gpx, positions);
    EXPECT_EQ(order, (std::vector<std::size_t>{3, 0, 1, 2}));
    EXPECT_EQ(MergeOrder(TrackFormat::kml, positions), (std::vector<std::size_t>{0, 1, 2, 3}));
    std::vector<ConversionReport> reports;
    const std::string merged = Merged(TrackFormat::gpx, order, reports);
    const std::size_t waypoint = merged.find("<wpt ");
    ASSERT_NE(waypoint, std::string::npos);
    EXPECT_LT(waypoint, merged.find("<trk>"));
    EXPECT_EQ(merged.find("<trk>", merged.find("<trk>") + 1) != std::string::npos, true);
    EXPECT_NE(merged.find("<name>day2/tracks.bin</name>"), std::string::npos);
    EXPECT_EQ(merged.find("day1b"), std::string::npos);
}

}  // namespace
