#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "conversion/convert.h"
#include "conversion/plt_writer.h"
#include "conversion/track_record.h"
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
const Bytes& ThreePointsAndTail() {
    static const Bytes bytes = ReadFixture("three_points_and_tail.txt");
    return bytes;
}

// Converts bytes stored as tracks.bin in a scratch folder (the current
// directory meanwhile) into tracks_bin.plt, as the Windows program does, and
// keeps the report and the output.
struct Conversion {
    explicit Conversion(const Bytes& input) : here(folder.path()) {
        WriteFileBytes("tracks.bin", input);
        report = ConvertTrackFileTo("tracks.bin", TrackTarget{"tracks_bin.plt", "tracks_bin.plt"});
        if (fs::exists("tracks_bin.plt")) output = ReadFileText("tracks_bin.plt");
    }
    ScratchFolder folder;
    CurrentDirectory here;
    ConversionReport report;
    std::string output;
};

TEST(ConvertTrackFileTo, MatchesTheGoldenFileByteForByte) {
    const Conversion run(ThreePointsAndTail());
    EXPECT_EQ(run.report.status, ConversionStatus::converted);
    EXPECT_EQ(run.report.pointsWritten, 2u);
    EXPECT_EQ(run.report.pointsLeftOut, 0u);
    EXPECT_EQ(run.output, ReadFileText(GoldenPath("three_points_one_dropped_bin.plt")));
}

TEST(ConvertTrackFileTo, ShortInputsAreJudgedOnTheBytesTheyHave) {
    const struct {
        Bytes input;
        bool noTracks;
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
        EXPECT_EQ(run.report.status, c.noTracks ? ConversionStatus::noTracks : ConversionStatus::converted)
            << "input of " << c.input.size() << " bytes";
        EXPECT_EQ(run.output, kHeaderOnly) << "input of " << c.input.size() << " bytes";
    }
}

// The file a failure names, and the system's error behind it.
TEST(ConvertTrackFileTo, FailuresNameTheFileAndTheSystemsError) {
    ScratchFolder folder;
    const CurrentDirectory here(folder.path());
    const TrackTarget target{"tracks_bin.plt", "tracks_bin.plt"};

    ConversionReport report = ConvertTrackFileTo("tracks.bin", target);  // missing
    EXPECT_EQ(report.status, ConversionStatus::cannotOpenInput);
    EXPECT_EQ(std::string(report.file), "tracks.bin");
    EXPECT_NE(report.systemError, 0);
    EXPECT_TRUE(fs::is_empty(folder.path()));

    fs::create_directory("tracks.bin");  // a folder never opens as a file
    EXPECT_EQ(ConvertTrackFileTo("tracks.bin", target).status, ConversionStatus::cannotOpenInput);
    EXPECT_FALSE(fs::exists("tracks_bin.plt"));
    fs::remove("tracks.bin");

    WriteFileBytes("tracks.bin", ThreePointsAndTail());
    fs::create_directory("tracks_bin.plt");
    report = ConvertTrackFileTo("tracks.bin", target);
    EXPECT_EQ(report.status, ConversionStatus::cannotCreateOutput);
    EXPECT_EQ(std::string(report.file), "tracks_bin.plt");
    EXPECT_NE(report.systemError, 0);
    EXPECT_TRUE(fs::is_empty("tracks_bin.plt"));
}

// The input is open deny-write while it converts, so a target that is the
// input itself cannot be created, and the input survives.
TEST(ConvertTrackFileTo, NeverWritesOverItsOwnInput) {
    ScratchFolder folder;
    const CurrentDirectory here(folder.path());
    WriteFileBytes("tracks.bin", ThreePointsAndTail());
    EXPECT_EQ(ConvertTrackFileTo("tracks.bin", TrackTarget{"tracks.bin", "tracks.bin"}).status,
              ConversionStatus::cannotCreateOutput);
    EXPECT_EQ(ReadFileText("tracks.bin"), std::string(ThreePointsAndTail().begin(), ThreePointsAndTail().end()));
}

TEST(ConvertTrackFileTo, ReplacesAnExistingOutputAndRepeatsItselfExactly) {
    ScratchFolder folder;
    const CurrentDirectory here(folder.path());
    WriteFileBytes("tracks.bin", ThreePointsAndTail());
    WriteFileBytes("tracks_bin.plt", Bytes(10000, 'x'));
    const TrackTarget target{"tracks_bin.plt", "tracks_bin.plt"};
    ConvertTrackFileTo("tracks.bin", target);
    const std::string first = ReadFileText("tracks_bin.plt");
    ConvertTrackFileTo("tracks.bin", target);
    EXPECT_EQ(ReadFileText("tracks_bin.plt"), first);
    EXPECT_EQ(first, ReadFileText(GoldenPath("three_points_one_dropped_bin.plt")));
}

// Inputs larger than one read, with dropped points and a trailing piece, give
// exactly the lines of their records one by one.
TEST(ConvertTrackFileTo, LargeInputsConvertRecordByRecord) {
    for (const std::size_t records : {8191u, 8192u, 8193u, 20000u}) {
        Bytes input = RandomTrack(records, 12345);
        std::string expected = kHeaderOnly;
        std::uint64_t points = 0;
        for (std::size_t at = kTrackRecordSize; at < input.size(); at += kTrackRecordSize) {
            const TrackPoint point = DecodeTrackRecord(ReadTrackRecord(&input[at]));
            if (!PassesPointFilter(point)) continue;
            expected += FormatPltPoint(point);
            ++points;
        }
        input.push_back(0x42);  // trailing piece
        const Conversion run(input);
        EXPECT_EQ(run.report.status, ConversionStatus::converted);
        EXPECT_EQ(run.report.pointsWritten, points);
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
// /dev/full accepts the open and fails every write with ENOSPC; reading
// /proc/self/mem from its start fails with EIO.
TEST(ConvertTrackFileTo, ReadAndWriteErrorsSayWhichFileAndWhy) {
    ScratchFolder folder;
    const std::string input = folder / "tracks.bin";
    WriteFileBytes(input, ThreePointsAndTail());
    ConversionReport report = ConvertTrackFileTo(input.c_str(), TrackTarget{"/dev/full", "/dev/full"});
    EXPECT_EQ(report.status, ConversionStatus::writeError);
    EXPECT_EQ(std::string(report.file), "/dev/full");
    EXPECT_EQ(report.systemError, ENOSPC);
    EXPECT_EQ(report.cause, CFileException::diskFull);

    const std::string output = folder / "mem_bin.plt";
    report = ConvertTrackFileTo("/proc/self/mem", TrackTarget{output.c_str(), output.c_str()});
    EXPECT_EQ(report.status, ConversionStatus::readError);
    EXPECT_EQ(std::string(report.file), "/proc/self/mem");
    EXPECT_EQ(report.systemError, EIO);
}
#endif

}  // namespace
