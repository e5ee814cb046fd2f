#include <filesystem>

#include <gtest/gtest.h>

#include "conversion/convert.h"
#include "conversion/plt_writer.h"
#include "framework/cfile.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr char kHeaderLines[] =
    "OziExplorer Track Point File Version 2.1\r\n"
    "WGS 84\r\n"
    "Altitude is in Feet\r\n"
    "Reserved 3\r\n";

// Everything a header-only output holds when written as tracks_bin.plt.
const std::string kHeaderOnly = std::string(kHeaderLines) + "0,5,255,tracks_bin.plt,0,0,2,8421376\r\n999\r\n";

// A header, three points and a trailing piece of three bytes.
const Bytes kThreePointsAndTail = {
    0x01, 0x00, 0x00, 0x00,  // header word 0: tracks present
    0x00, 0x00, 0x00, 0x00,  // header word 1: ignored
    0x94, 0x39, 0xC0, 0x1A,  // longitude code -> 37.618423
    0x49, 0x34, 0xA5, 0x27,  // latitude code  -> 55.751244
    0x00, 0x00, 0x00, 0x80,  // longitude code with bit 31 alone: zero, the point is dropped
    0x49, 0x34, 0xA5, 0x27,  // latitude code  -> 55.751244
    0xFF, 0xFF, 0xFF, 0xFF,  // longitude code, all bits -> 180.000000
    0x01, 0x00, 0x00, 0x00,  // latitude code 1 -> 0.000000, nonzero so written
    0x11, 0x22, 0x33,        // a piece shorter than a record: no point
};

// Converts bytes stored as tracks.bin in a scratch folder (the current
// directory meanwhile) and keeps the messages and the output.
struct Conversion {
    explicit Conversion(const Bytes& input) : here(folder.path()) {
        WriteFileBytes("tracks.bin", input);
        MessageCapture capture;
        ConvertTrackFile("tracks.bin");
        messages = capture.texts();
        if (fs::exists("tracks_bin.plt")) output = ReadFileText("tracks_bin.plt");
    }
    ScratchFolder folder;
    CurrentDirectory here;
    std::vector<std::string> messages;
    std::string output;
};

TEST(ConvertTrackFile, MatchesTheGoldenFileByteForByte) {
    const Conversion run(kThreePointsAndTail);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(run.output, ReadFileText(GoldenPath("three_points_one_dropped_bin.plt")));
}

TEST(ConvertTrackFile, ShortInputsAreJudgedOnTheBytesTheyHave) {
    const struct {
        Bytes input;
        bool noTracksMessage;
    } cases[] = {
        {{}, true},                                                  // empty: read as zero
        {{0x00, 0x00, 0x00}, true},                                  // shorter than word 0
        {{0x01}, false},                                             // word 0 = 1: tracks, none follow
        {{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, true},    // word 0 zero
        {{0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00}, false},   // bit 31 counts in the header
        {{0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x94, 0x39, 0xC0, 0x1A, 0x49}, false},
    };
    for (const auto& c : cases) {
        const Conversion run(c.input);
        EXPECT_EQ(run.messages, c.noTracksMessage ? std::vector<std::string>{kMessageNoTracks}
                                                  : std::vector<std::string>{})
            << "input of " << c.input.size() << " bytes";
        EXPECT_EQ(run.output, kHeaderOnly) << "input of " << c.input.size() << " bytes";
    }
}

TEST(ConvertTrackFile, MissingInputCreatesNothing) {
    ScratchFolder folder;
    const CurrentDirectory here(folder.path());
    MessageCapture capture;
    ConvertTrackFile("tracks.bin");
    EXPECT_EQ(capture.texts(), std::vector<std::string>{kMessageCannotOpenInput});
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(ConvertTrackFile, FolderAsInputCannotBeOpened) {
    ScratchFolder folder;
    const CurrentDirectory here(folder.path());
    fs::create_directory("tracks.bin");
    MessageCapture capture;
    ConvertTrackFile("tracks.bin");
    EXPECT_EQ(capture.texts(), std::vector<std::string>{kMessageCannotOpenInput});
    EXPECT_FALSE(fs::exists("tracks_bin.plt"));
}

TEST(ConvertTrackFile, OutputThatCannotBeCreatedIsReported) {
    ScratchFolder folder;
    const CurrentDirectory here(folder.path());
    WriteFileBytes("tracks.bin", kThreePointsAndTail);
    fs::create_directory("tracks_bin.plt");
    MessageCapture capture;
    ConvertTrackFile("tracks.bin");
    EXPECT_EQ(capture.texts(), std::vector<std::string>{kMessageCannotOpenOutput});
    EXPECT_TRUE(fs::is_empty("tracks_bin.plt"));
}

// The input is open deny-write while it converts, so a target that is the
// input itself cannot be created, and the input survives.
TEST(ConvertTrackFile, NeverWritesOverItsOwnInput) {
    ScratchFolder folder;
    const CurrentDirectory here(folder.path());
    WriteFileBytes("tracks.bin", kThreePointsAndTail);
    MessageCapture capture;
    EXPECT_EQ(ConvertTrackFileTo("tracks.bin", TrackTarget{"tracks.bin", "tracks.bin"}),
              ConversionResult::cannotOpenOutput);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{kMessageCannotOpenOutput});
    EXPECT_EQ(ReadFileText("tracks.bin"), std::string(kThreePointsAndTail.begin(), kThreePointsAndTail.end()));
}

TEST(ConvertTrackFile, ReplacesAnExistingOutputAndRepeatsItselfExactly) {
    ScratchFolder folder;
    const CurrentDirectory here(folder.path());
    WriteFileBytes("tracks.bin", kThreePointsAndTail);
    WriteFileBytes("tracks_bin.plt", Bytes(10000, 'x'));
    ConvertTrackFile("tracks.bin");
    const std::string first = ReadFileText("tracks_bin.plt");
    ConvertTrackFile("tracks.bin");
    EXPECT_EQ(ReadFileText("tracks_bin.plt"), first);
    EXPECT_EQ(first, ReadFileText(GoldenPath("three_points_one_dropped_bin.plt")));
}

// Inputs larger than one read, with dropped points and a trailing piece, give
// exactly the lines of their records one by one.
TEST(ConvertTrackFile, LargeInputsConvertRecordByRecord) {
    for (const std::size_t records : {8191u, 8192u, 8193u, 20000u}) {
        Bytes input = {0x01, 0, 0, 0, 0, 0, 0, 0};
        std::string expected = kHeaderOnly;
        std::uint32_t seed = 12345;
        for (std::size_t i = 0; i < records; ++i) {
            unsigned char record[8];
            for (auto& byte : record) {
                seed = seed * 1103515245u + 12345u;
                byte = static_cast<unsigned char>(seed >> 16);
            }
            if (i % 7 == 0) std::fill(record, record + 4, 0);  // some points are dropped
            input.insert(input.end(), record, record + 8);
            const TrackPoint point = DecodeTrackRecord(ReadTrackRecord(record));
            if (PassesPointFilter(point)) {
                const std::string line(FormatPltPoint(point));
                expected += line.substr(0, line.size() - 1) + "\r\n";
            }
        }
        input.push_back(0x42);  // trailing piece
        const Conversion run(input);
        EXPECT_TRUE(run.messages.empty());
        EXPECT_EQ(run.output, expected) << records << " records";
    }
}

struct OutputPathCase {
    const char* input;
    const char* output;
};

const OutputPathCase kOutputPathCases[] = {
    {"C:\\GPS\\tracks.bin", "C:\\GPS\\tracks_bin.plt"},
    {"D:\\old.logs\\tracks", "D:\\old.logs\\tracks_bin.plt"},  // a folder's dot is not an extension
    {"/home/me/old.logs/tracks", "/home/me/old.logs/tracks_bin.plt"},
    {"tracks", "tracks_bin.plt"},
    {"tracks.bin", "tracks_bin.plt"},
    {"day.2024.bin", "day.2024_bin.plt"},  // only the last dot
    {"C:\\GPS\\.bin", "C:\\GPS\\_bin.plt"},
    {"C:\\Треки\\трек.bin", "C:\\Треки\\трек_bin.plt"},
};

TEST(MakeOutputPath, ReplacesTheExtensionOfTheFileNameOnly) {
    for (const auto& c : kOutputPathCases) EXPECT_EQ(std::string(MakeOutputPath(c.input)), c.output);
}

// Another format's name follows the same rules, its extension in place of "plt".
TEST(MakeOutputPath, GivesOtherFormatsTheirExtension) {
    for (const auto& c : kOutputPathCases) {
        const std::string plt = c.output;
        EXPECT_EQ(std::string(MakeOutputPath(c.input, "geojson")), plt.substr(0, plt.size() - 3) + "geojson");
    }
}

#ifndef _WIN32
// /dev/full accepts the open and fails every write with ENOSPC.
TEST(ConvertTrackFile, AFullDiskThrowsWithTheFileName) {
    ScratchFolder folder;
    const std::string input = folder / "tracks.bin";
    WriteFileBytes(input, kThreePointsAndTail);
    try {
        ConvertTrackFileTo(input.c_str(), TrackTarget{"/dev/full", "/dev/full"});
        FAIL() << "no exception";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::diskFull);
        EXPECT_EQ(std::string(error.GetErrorMessage()), "Disk full while accessing /dev/full.");
    }
}
#endif

}  // namespace
