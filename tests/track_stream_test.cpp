// The in-memory conversion: the same bytes as the file conversion, whatever
// the pieces the input comes in, handed over in bounded pieces.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/convert.h"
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
        EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), TrackStream::kMaxPiece) << TrackFormatName(format);
        EXPECT_GE(*std::min_element(pieces.begin(), pieces.end() - 1), TrackStream::kTextPerPiece)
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

}  // namespace
