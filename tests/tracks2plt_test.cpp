// tracks2plt as scripts see it: exit status, stderr lines, where output goes.
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const Bytes kTwoBeyondThePole = {
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // header: tracks present
    0x94, 0x39, 0xC0, 0x1A, 0x00, 0x00, 0x00, 0x40,  // latitude code 2^30 -> 90.00000002
    0x94, 0x39, 0xC0, 0x1A, 0x49, 0x34, 0xA5, 0x27,  // 55.751244, 37.618423
    0x94, 0x39, 0xC0, 0x1A, 0xFF, 0xFF, 0xFF, 0x7F,  // latitude code 2^31 - 1 -> 180.000000
};

constexpr char kPointLine[] = "55.751244,37.618423,0,  ,0.0000000, ,\r\n";

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// Runs tracks2plt with arguments (shell words) in the current directory, in
// English unless environment (shell assignments) says otherwise.
CommandResult Tracks2plt(const std::string& arguments, const std::string& environment = "") {
    const std::string command = "env -u LC_ALL -u LC_MESSAGES LANG=C " + environment + " '" + TRACKS2PLT_PATH + "' " +
                                arguments + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    CommandResult run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFileText("out.txt"), ReadFileText("err.txt")};
    fs::remove("out.txt");
    fs::remove("err.txt");
    return run;
}

class Tracks2pltCommand : public ::testing::Test {
protected:
    ScratchFolder folder;
    CurrentDirectory here{folder.path()};
};

TEST_F(Tracks2pltCommand, ConvertsEveryFileAndReportsProblemsPerFile) {
    WriteFileBytes("a.bin", kOnePoint);
    WriteFileBytes("c.bin", kOnePoint);
    WriteFileBytes("d.bin", kNoTracks);
    const CommandResult run = Tracks2plt("a.bin b.bin c.bin d.bin");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "tracks2plt: b.bin: cannot open: No such file or directory\n"
              "tracks2plt: d.bin: no tracks in this file\n");
    const std::string a = ReadFileText("a_bin.plt");
    EXPECT_NE(a.find("\r\n0,5,255,a_bin.plt,0,0,2,8421376\r\n999\r\n"), std::string::npos);
    EXPECT_EQ(a.substr(a.size() - sizeof kPointLine + 1), kPointLine);
    EXPECT_TRUE(fs::exists("c_bin.plt"));
    EXPECT_FALSE(fs::exists("b_bin.plt"));
}

TEST_F(Tracks2pltCommand, ExitsZeroWhenEveryFileConverts) {
    WriteFileBytes("a.bin", kOnePoint);
    fs::create_directory("sub.dir");
    WriteFileBytes("sub.dir/tracks", kOnePoint);
    const CommandResult run = Tracks2plt("a.bin sub.dir/tracks");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists("sub.dir/tracks_bin.plt"));
}

TEST_F(Tracks2pltCommand, OutputOptionNamesTheFileOrStandardOutput) {
    WriteFileBytes("tracks.bin", kOnePoint);
    const CommandResult toFile = Tracks2plt("-o elsewhere.plt tracks.bin");
    EXPECT_EQ(toFile.status, 0);
    EXPECT_NE(ReadFileText("elsewhere.plt").find("0,5,255,elsewhere.plt,0,0,2,"), std::string::npos);
    EXPECT_FALSE(fs::exists("tracks_bin.plt"));

    const CommandResult toStdout = Tracks2plt("--output - tracks.bin");
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_FALSE(fs::exists("tracks_bin.plt"));
    ASSERT_EQ(Tracks2plt("tracks.bin").status, 0);
    EXPECT_EQ(toStdout.out, ReadFileText("tracks_bin.plt"));  // same bytes, same description
}

// Usage errors as GNU tools word them, in both languages: the problem, the
// usage line and where to read more; exit status 2, and nothing converted.
TEST_F(Tracks2pltCommand, UsageErrorsInGnuWordsExitTwo) {
    WriteFileBytes("a.bin", kOnePoint);
    const struct {
        const char* arguments;
        const char* english;
        const char* russian;
    } cases[] = {
        {"", "missing file operand", "пропущен операнд, задающий файл"},
        {"a.bin -f", "option requires an argument -- 'f'", "параметр должен использоваться с аргументом -- f"},
        {"a.bin -o", "option requires an argument -- 'o'", "параметр должен использоваться с аргументом -- o"},
        {"a.bin --format", "option '--format' requires an argument", "для параметра «--format» требуется аргумент"},
        {"a.bin --simp", "option '--simplify' requires an argument", "для параметра «--simplify» требуется аргумент"},
        {"--bogus a.bin", "unrecognized option '--bogus'", "параметр «--bogus» не распознан"},
        {"--formats=gpx a.bin", "unrecognized option '--formats=gpx'", "параметр «--formats=gpx» не распознан"},
        {"--=gpx a.bin", "unrecognized option '--=gpx'", "параметр «--=gpx» не распознан"},
        {"-x a.bin", "invalid option -- 'x'", "недопустимый параметр -- «x»"},
        {"--version=2", "option '--version' doesn't allow an argument",
         "для параметра «--version» нельзя использовать аргумент"},
        {"-o x -o y a.bin", "option '--output' given more than once", "параметр «--output» задан больше одного раза"},
        {"-f gpx --format kml a.bin", "option '--format' given more than once",
         "параметр «--format» задан больше одного раза"},
        {"-f xml a.bin",
         "invalid argument 'xml' for '--format'\nValid arguments are: 'plt', 'gpx', 'kml', 'geojson'",
         "недопустимый аргумент «xml» для «--format»\nДопустимые аргументы: «plt», «gpx», «kml», «geojson»"},
        {"--simplify -3 a.bin",
         "invalid argument '-3' for '--simplify'\nMETRES is a distance in metres, 0 or more, such as 5 or 2.5",
         "недопустимый аргумент «-3» для «--simplify»\nМЕТРЫ - расстояние в метрах, 0 или больше, например 5 или 2.5"},
        {"--simplify=5m a.bin",
         "invalid argument '5m' for '--simplify'\nMETRES is a distance in metres, 0 or more, such as 5 or 2.5",
         "недопустимый аргумент «5m» для «--simplify»\nМЕТРЫ - расстояние в метрах, 0 или больше, например 5 или 2.5"},
    };
    for (const auto& c : cases) {
        const CommandResult english = Tracks2plt(c.arguments);
        EXPECT_EQ(english.status, 2) << c.arguments;
        EXPECT_EQ(english.err, std::string("tracks2plt: ") + c.english +
                                   "\nUsage: tracks2plt [OPTION]... FILE|FOLDER...\n"
                                   "Try 'tracks2plt --help' for more information.\n");
        const CommandResult russian = Tracks2plt(c.arguments, "LANG=ru_RU.UTF-8");
        EXPECT_EQ(russian.status, 2) << c.arguments;
        EXPECT_EQ(russian.err, std::string("tracks2plt: ") + c.russian +
                                   "\nИспользование: tracks2plt [ПАРАМЕТР]... ФАЙЛ|ПАПКА...\n"
                                   "По команде «tracks2plt --help» можно получить дополнительную информацию.\n");
    }
    EXPECT_FALSE(fs::exists("a_bin.plt"));
}

TEST_F(Tracks2pltCommand, FormatOptionWritesBesideTheInputWithTheFormatsExtension) {
    WriteFileBytes("a.bin", kOnePoint);
    for (const char* arguments :
         {"-f gpx a.bin", "-fgpx a.bin", "--format gpx a.bin", "--format=gpx a.bin", "a.bin --form gpx"}) {
        const CommandResult run = Tracks2plt(arguments);
        EXPECT_EQ(run.status, 0) << arguments;
        EXPECT_EQ(run.err, "") << arguments;
        EXPECT_NE(ReadFileText("a_bin.gpx").find("<wpt lat=\"55.751244\" lon=\"37.618423\">\n<name>a.bin</name>"),
                  std::string::npos)
            << arguments;
        fs::remove("a_bin.gpx");
    }
    EXPECT_FALSE(fs::exists("a_bin.plt"));

    ASSERT_EQ(Tracks2plt("-f plt a.bin").status, 0);
    const std::string plt = ReadFileText("a_bin.plt");
    ASSERT_EQ(Tracks2plt("a.bin").status, 0);
    EXPECT_EQ(ReadFileText("a_bin.plt"), plt);

    ASSERT_EQ(Tracks2plt("-f kml -o elsewhere.kml a.bin").status, 0);
    EXPECT_FALSE(fs::exists("a_bin.kml"));
    const CommandResult toStdout = Tracks2plt("--format geojson -o - a.bin");
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_FALSE(fs::exists("a_bin.geojson"));
    ASSERT_EQ(Tracks2plt("-f geojson a.bin").status, 0);
    EXPECT_EQ(toStdout.out, ReadFileText("a_bin.geojson"));  // same bytes, same name
    EXPECT_NE(ReadFileText("elsewhere.kml").find("<name>a.bin</name>"), std::string::npos);
}

// Problems are the PLT's, file by file; points beyond a pole are counted in
// a line of their own, which does not change the exit status.
TEST_F(Tracks2pltCommand, FormatsReportProblemsAndPointsLeftOutPerFile) {
    WriteFileBytes("pole.bin", kTwoBeyondThePole);
    WriteFileBytes("d.bin", kNoTracks);
    const CommandResult alone = Tracks2plt("-f kml pole.bin");
    EXPECT_EQ(alone.status, 0);
    EXPECT_EQ(alone.err, "tracks2plt: pole.bin: 2 points with latitude above 90 degrees left out\n");

    const CommandResult batch = Tracks2plt("-f geojson pole.bin b.bin d.bin");
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err,
              "tracks2plt: pole.bin: 2 points with latitude above 90 degrees left out\n"
              "tracks2plt: b.bin: cannot open: No such file or directory\n"
              "tracks2plt: d.bin: no tracks in this file\n");
    EXPECT_EQ(ReadFileText("d_bin.geojson"), "{\"type\":\"FeatureCollection\",\"features\":[\n]}\n");
    EXPECT_FALSE(fs::exists("b_bin.geojson"));

    // PLT writes every point as it always has.
    const CommandResult plt = Tracks2plt("pole.bin");
    EXPECT_EQ(plt.status, 0);
    EXPECT_EQ(plt.err, "");
}

TEST_F(Tracks2pltCommand, UnknownFormatIsAUsageError) {
    WriteFileBytes("a.bin", kOnePoint);
    for (const char* arguments : {"-f xml a.bin", "--format=GPX a.bin", "--format= a.bin", "-f gpx -f kml a.bin", "-f"}) {
        const CommandResult run = Tracks2plt(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("Usage: tracks2plt"), std::string::npos) << arguments;
    }
    for (const char* output : {"a_bin.plt", "a_bin.gpx", "a_bin.kml", "a_bin.geojson"}) EXPECT_FALSE(fs::exists(output));
}

TEST_F(Tracks2pltCommand, HelpAndVersionGoToStandardOutput) {
    const CommandResult help = Tracks2plt("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tracks2plt", 0), 0u);
    const CommandResult version = Tracks2plt("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tracks2plt", 0), 0u);
}

TEST_F(Tracks2pltCommand, WriteErrorEndsTheBatchWithStatusOne) {
    WriteFileBytes("tracks.bin", kOnePoint);
    const CommandResult run = Tracks2plt("-o /dev/full tracks.bin");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tracks2plt: /dev/full: write error: No space left on device\n");
}

// The language is that of the first of LC_ALL, LC_MESSAGES and LANG that is
// set, whether or not the system has that locale, in the character set it
// names; a language we do not speak is English.
TEST_F(Tracks2pltCommand, SpeaksRussianWhereTheUserDoes) {
    WriteFileBytes("d.bin", kNoTracks);
    WriteFileBytes("pole.bin", kTwoBeyondThePole);
    const struct {
        const char* environment;
        const char* noTracks;
    } cases[] = {
        {"LANG=ru_RU.UTF-8", "tracks2plt: d.bin: треков в файле не содержится\n"},
        {"LANG=ru", "tracks2plt: d.bin: треков в файле не содержится\n"},
        {"LANG=de_DE.UTF-8 LC_MESSAGES=ru_UA.utf8@x", "tracks2plt: d.bin: треков в файле не содержится\n"},
        {"LANG=ru_RU.UTF-8 LC_ALL=en_GB.UTF-8", "tracks2plt: d.bin: no tracks in this file\n"},
        {"LANG=ru_RU.UTF-8 LC_MESSAGES=", "tracks2plt: d.bin: треков в файле не содержится\n"},  // empty is unset
        {"LANG=fr_FR.UTF-8", "tracks2plt: d.bin: no tracks in this file\n"},
        // Windows-1251 bytes of the same sentence.
        {"LANG=ru_RU.CP1251",
         "tracks2plt: d.bin: \xF2\xF0\xE5\xEA\xEE\xE2 \xE2 \xF4\xE0\xE9\xEB\xE5 \xED\xE5 "
         "\xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2\xF1\xFF\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tracks2plt("d.bin", c.environment).err, c.noTracks) << c.environment;

    const std::string russian = "LANG=ru_RU.UTF-8";
    EXPECT_EQ(Tracks2plt("-f gpx pole.bin", russian).err,
              "tracks2plt: pole.bin: пропущено точек с широтой больше 90 градусов: 2\n");
    EXPECT_EQ(Tracks2plt("b.bin", russian).err.rfind("tracks2plt: b.bin: не могу открыть файл для чтения: ", 0), 0u);
    EXPECT_EQ(Tracks2plt("--help", russian).out.rfind("Использование: tracks2plt", 0), 0u);
}

Bytes Joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The lines of text, each with its line end.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

// A folder stands for every tracks.bin in it and below it, in any letter
// case, in the order of their paths (case ignored, punctuation before
// letters, Latin before Cyrillic); links to folders are not entered, so a
// link back up ends the walk and nothing is converted twice. Each converts as
// if named; with -o they go into one file in that order.
TEST_F(Tracks2pltCommand, AFolderStandsForEveryTracksBinBelowItInTheOrderOfTheirPaths) {
    for (const char* folder : {"logs", "logs/a", "logs/B", "logs/B/c", "logs/_x", "logs/Поход"}) {
        fs::create_directory(folder);
    }
    const std::vector<std::string> inOrder = {"logs/_x/tracks.bin", "logs/a/Tracks.Bin", "logs/B/c/TRACKS.BIN",
                                              "logs/tracks.bin", "logs/Поход/tracks.bin"};
    for (const std::string& file : inOrder) WriteFileBytes(file, kOnePoint);
    for (const char* other : {"logs/a/tracks.bin.bak", "logs/B/other.bin", "logs/B/c/xtracks.bin"}) {
        WriteFileBytes(other, kOnePoint);
    }
    fs::create_directory_symlink("..", "logs/B/up");
    fs::create_directory_symlink("B", "logs/link to B");

    const CommandResult merged = Tracks2plt("-f geojson -o - logs");
    EXPECT_EQ(merged.status, 0);
    EXPECT_EQ(merged.err, "");
    std::size_t previous = 0;
    for (const std::string& file : inOrder) {
        const std::size_t at = merged.out.find("\"name\":\"" + file + "\"");
        ASSERT_NE(at, std::string::npos) << file;
        EXPECT_GT(at, previous) << file;
        EXPECT_EQ(merged.out.find("\"name\":\"" + file + "\"", at + 1), std::string::npos) << file;
        previous = at;
    }
    EXPECT_EQ(merged.out.find("up/"), std::string::npos);
    EXPECT_EQ(merged.out.find("link to B"), std::string::npos);

    const CommandResult each = Tracks2plt("logs");
    EXPECT_EQ(each.status, 0);
    EXPECT_EQ(each.err, "");
    for (const std::string& file : inOrder) {
        EXPECT_TRUE(fs::exists(file.substr(0, file.rfind('.')) + "_bin.plt")) << file;
    }
    EXPECT_FALSE(fs::exists("logs/B/other_bin.plt"));
    // The track name of line 5 in Windows-1251, as PLT readers read it.
    const std::vector<std::string> hike = LinesOf(ReadFileText("logs/Поход/tracks_bin.plt"));
    ASSERT_GT(hike.size(), 4u);
    EXPECT_EQ(hike[4], "0,5,255,logs/\xCF\xEE\xF5\xEE\xE4/tracks_bin.plt,0,0,2,8421376\r\n");
}

// A trip's days, each a folder, in the order Windows Explorer shows them
// (path_order_test.cpp has the order's rules), whatever order the folder
// lists them in: so they go into one GPX, each a track named by its path.
TEST_F(Tracks2pltCommand, AFoldersFilesComeInTheOrderExplorerShows) {
    const std::vector<std::string> days = {"2024-07-01", "2024-07-10", "Day 2", "day 10", "день1",
                                           "день2",      "день3",      "день10"};
    fs::create_directory("Поход");
    // Made in another order, so that the listing's order cannot pass for it.
    for (auto day = days.rbegin(); day != days.rend(); ++day) {
        fs::create_directory("Поход/" + *day);
        WriteFileBytes("Поход/" + *day + "/tracks.bin", kOnePoint);
    }
    const CommandResult run = Tracks2plt("-f gpx -o - Поход");
    ASSERT_EQ(run.status, 0);
    std::vector<std::string> walked;
    const std::string named = "<name>Поход/";
    for (std::size_t at = run.out.find(named); at != std::string::npos; at = run.out.find(named, at + 1)) {
        const std::size_t start = at + named.size();
        walked.push_back(run.out.substr(start, run.out.find("/tracks.bin</name>", start) - start));
    }
    EXPECT_EQ(walked, days);
}

// A track file of a text format picked by mistake is named for what it is
// and converted into nothing, alone or among others (which still convert).
TEST_F(Tracks2pltCommand, ATextTrackFileIsRefusedByItsFormat) {
    const std::string plt = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n";
    WriteFileBytes("day.plt", Bytes(plt.begin(), plt.end()));
    WriteFileBytes("tracks.bin", kOnePoint);
    const CommandResult alone = Tracks2plt("-f gpx day.plt");
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "tracks2plt: day.plt: a file in OziExplorer PLT format, not a tracks.bin; nothing written\n");
    EXPECT_FALSE(fs::exists("day_bin.gpx"));

    const CommandResult merged = Tracks2plt("-f gpx -o trip.gpx day.plt tracks.bin");
    EXPECT_EQ(merged.status, 1);
    EXPECT_EQ(merged.err, alone.err);
    EXPECT_EQ(ReadFileText("trip.gpx"), Tracks2plt("-f gpx -o - tracks.bin").out);
}

TEST_F(Tracks2pltCommand, AFolderWithoutTracksBinIsAProblem) {
    fs::create_directory("empty");
    WriteFileBytes("a.bin", kOnePoint);
    const CommandResult run = Tracks2plt("empty a.bin");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tracks2plt: empty: no tracks.bin in this folder\n");
    EXPECT_TRUE(fs::exists("a_bin.plt"));
    EXPECT_EQ(Tracks2plt("empty", "LANG=ru_RU.UTF-8").err,
              "tracks2plt: empty: в папке нет ни одного файла tracks.bin\n");
}

// What a file's length says of it, from the core's figures, in both
// languages; the status is the conversion's.
TEST_F(Tracks2pltCommand, TellsOfBytesLeftOverAndOfFilesShorterThanARecord) {
    const struct {
        const char* name;
        Bytes bytes;
        int status;
        const char* english;
        const char* russian;
    } cases[] = {
        {"one.bin", Joined(kOnePoint, {0x11}), 0,
         "tracks2plt: one.bin: the last 1 byte makes no whole record and was ignored\n",
         "tracks2plt: one.bin: последние байты (1) не составляют целой записи и пропущены\n"},
        {"seven.bin", Joined(kOnePoint, {1, 2, 3, 4, 5, 6, 7}), 0,
         "tracks2plt: seven.bin: the last 7 bytes make no whole record and were ignored\n",
         "tracks2plt: seven.bin: последние байты (7) не составляют целой записи и пропущены\n"},
        // Not read past its header, and still measured.
        {"none.bin", Joined(kNoTracks, Joined(kOnePoint, {1, 2, 3, 4, 5})), 1,
         "tracks2plt: none.bin: no tracks in this file\n"
         "tracks2plt: none.bin: the last 5 bytes make no whole record and were ignored\n",
         "tracks2plt: none.bin: треков в файле не содержится\n"
         "tracks2plt: none.bin: последние байты (5) не составляют целой записи и пропущены\n"},
        {"short.bin", {0x01, 0x00, 0x00}, 0,  // header: tracks present, the rest missing
         "tracks2plt: short.bin: the file is shorter than one record (3 of 8 bytes)\n",
         "tracks2plt: short.bin: файл короче одной записи (байт: 3 из 8)\n"},
        {"empty.bin", {}, 1,
         "tracks2plt: empty.bin: no tracks in this file\ntracks2plt: empty.bin: the file is empty\n",
         "tracks2plt: empty.bin: треков в файле не содержится\ntracks2plt: empty.bin: файл пуст\n"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(c.name, c.bytes);
        for (const char* format : {"plt", "geojson"}) {
            const CommandResult english = Tracks2plt(std::string("-f ") + format + " " + c.name);
            EXPECT_EQ(english.status, c.status) << c.name;
            EXPECT_EQ(english.err, c.english) << format;
        }
        EXPECT_EQ(Tracks2plt(c.name, "LANG=ru_RU.UTF-8").err, c.russian);
    }
}

// Several files with -o make one PLT: the header once, named after -o's
// path, then each file's point lines exactly as it converts alone, the first
// line of each file after the first marked as a break in the track ("1" in
// its third field).
TEST_F(Tracks2pltCommand, SeveralFilesMakeOnePltWithABreakBeforeEachFileAfterTheFirst) {
    WriteFileBytes("a.bin", kOnePoint);
    WriteFileBytes("b.bin", RandomTrack(50, 1));
    WriteFileBytes("c.bin", kTwoBeyondThePole);
    const CommandResult run = Tracks2plt("-o trip.plt a.bin b.bin c.bin");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string merged = ReadFileText("trip.plt");
    const CommandResult toStdout = Tracks2plt("a.bin -o - b.bin c.bin");
    EXPECT_EQ(toStdout.status, 0);

    std::string expected;
    for (const char* file : {"a.bin", "b.bin", "c.bin"}) {
        ASSERT_EQ(Tracks2plt(std::string("-o trip.plt ") + file).status, 0);
        const std::vector<std::string> alone = LinesOf(ReadFileText("trip.plt"));
        ASSERT_GT(alone.size(), 6u);
        std::size_t first = 6;  // after the header's six lines
        if (expected.empty()) {
            for (std::size_t i = 0; i < 6; ++i) expected += alone[i];
        } else {
            std::string line = alone[first++];
            const std::size_t third = line.find(',', line.find(',') + 1) + 1;
            ASSERT_EQ(line.substr(third, 2), "0,") << file;
            expected += line.replace(third, 1, "1");
        }
        for (std::size_t i = first; i < alone.size(); ++i) expected += alone[i];
    }
    EXPECT_EQ(merged, expected);
    // Standard output has no name: the header names the first file's PLT.
    const std::size_t name = expected.find("trip.plt");
    EXPECT_EQ(toStdout.out, expected.replace(name, 8, "a_bin.plt"));
}

// A file that cannot be read or holds no tracks is told and left out; the
// rest make the one file, and the status is 1.
TEST_F(Tracks2pltCommand, AFileThatFailsInAMergeIsToldAndTheRestWritten) {
    WriteFileBytes("a.bin", kOnePoint);
    WriteFileBytes("c.bin", Joined(kOnePoint, {0x95, 0x39, 0xC0, 0x1A, 0x4A, 0x34, 0xA5, 0x27}));  // and a point beside
    WriteFileBytes("d.bin", kNoTracks);
    for (const char* format : {"plt", "gpx", "kml", "geojson"}) {
        const std::string output = std::string("all.") + format;
        const std::string arguments = std::string("-f ") + format + " -o " + output;
        const CommandResult run = Tracks2plt(arguments + " a.bin b.bin d.bin c.bin");
        EXPECT_EQ(run.status, 1) << format;
        EXPECT_EQ(run.err,
                  "tracks2plt: b.bin: cannot open: No such file or directory\n"
                  "tracks2plt: d.bin: no tracks in this file\n")
            << format;
        const std::string merged = ReadFileText(output);
        ASSERT_EQ(Tracks2plt(arguments + " a.bin c.bin").status, 0);
        EXPECT_EQ(merged, ReadFileText(output)) << format;
    }
}

// An output that is one of the files, however it is named, is not touched.
TEST_F(Tracks2pltCommand, AMergeIntoOneOfItsFilesWritesNothing) {
    WriteFileBytes("a.bin", kOnePoint);
    WriteFileBytes("b.bin", kOnePoint);
    const CommandResult run = Tracks2plt("-o ./b.bin a.bin b.bin");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tracks2plt: ./b.bin: cannot create: it is one of the files to convert\n");
    EXPECT_EQ(ReadFileText("b.bin"), std::string(kOnePoint.begin(), kOnePoint.end()));
}

// GPX holds its waypoints before its tracks: a file of one point goes first.
TEST_F(Tracks2pltCommand, MergedGpxPutsFilesOfOnePointFirst) {
    WriteFileBytes("track.bin", RandomTrack(20, 3));
    WriteFileBytes("point.bin", kOnePoint);
    const CommandResult run = Tracks2plt("-f gpx -o - track.bin point.bin");
    EXPECT_EQ(run.status, 0);
    const std::size_t waypoint = run.out.find("<wpt lat=\"55.751244\" lon=\"37.618423\">\n<name>point.bin</name>");
    ASSERT_NE(waypoint, std::string::npos);
    EXPECT_LT(waypoint, run.out.find("<trk>\n<name>track.bin</name>"));
}

// --simplify keeps a subset of the very lines written without it, the first
// and the last among them, and says how many it kept.
TEST_F(Tracks2pltCommand, SimplifyKeepsASubsetOfTheSameLinesAndSaysHowMany) {
    // 101 points a metre apart along a meridian, then a turn east.
    Bytes bend = {0x01, 0, 0, 0, 0, 0, 0, 0};  // header: tracks present
    const auto add = [&bend](std::uint32_t longitude, std::uint32_t latitude) {
        for (const std::uint32_t word : {longitude, latitude}) {
            for (int i = 0; i < 4; ++i) bend.push_back(static_cast<unsigned char>(word >> (8 * i)));
        }
    };
    constexpr std::uint32_t kLongitude = 0x1AC03994, kLatitude = 0x27A53449, kMetre = 107;  // 107 codes: 1.00 m north
    for (std::uint32_t i = 0; i <= 100; ++i) add(kLongitude, kLatitude + i * kMetre);
    for (std::uint32_t i = 1; i <= 50; ++i) add(kLongitude + i * 190, kLatitude + 100 * kMetre);  // ~1 m east
    WriteFileBytes("bend.bin", bend);
    for (const char* format : {"plt", "gpx", "kml", "geojson"}) {
        const std::string arguments = std::string("-f ") + format + " -o - bend.bin";
        const CommandResult simplified = Tracks2plt("--simplify 0.5 " + arguments);
        EXPECT_EQ(simplified.status, 0) << format;
        EXPECT_EQ(simplified.err, "tracks2plt: bend.bin: 3 of 151 points kept (0.5 m)\n") << format;
        const std::vector<std::string> kept = LinesOf(simplified.out);
        const std::vector<std::string> every = LinesOf(Tracks2plt(arguments).out);
        std::size_t at = 0;
        for (const std::string& line : kept) {
            while (at < every.size() && every[at] != line) ++at;
            EXPECT_LT(at, every.size()) << format << ": " << line;
        }
        // Three points: the first, the corner and the last.
        EXPECT_EQ(every.size() - kept.size(), 148u) << format;
    }
    EXPECT_EQ(Tracks2plt("--simplify 0 bend.bin").err, "");
}

// A walk of 3,000 steps of about 1.2 m north-east, with point 1001 moved far
// north and every point from 2001 on moved far east: a spike and a jump.
Bytes SpikeAndJump() {
    Bytes track = {0x01, 0, 0, 0, 0, 0, 0, 0};  // header: tracks present
    constexpr std::uint32_t kLongitude = 0x1AC03994, kLatitude = 0x27A53449;
    constexpr std::uint32_t kFar = 2000000;  // about 18.6 km north, 10.5 km east at this latitude
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const std::uint32_t latitude = kLatitude + 100 * i + (i == 1000 ? kFar : 0);
        const std::uint32_t longitude = kLongitude + 100 * i + (i >= 2000 ? kFar : 0);
        for (const std::uint32_t word : {longitude, latitude}) {
            for (int b = 0; b < 4; ++b) track.push_back(static_cast<unsigned char>(word >> (8 * b)));
        }
    }
    return track;
}

TEST_F(Tracks2pltCommand, TellsOfSpikesAndJumpsAndMendsThemOnlyWhenAsked) {
    WriteFileBytes("day.bin", SpikeAndJump());
    const CommandResult plain = Tracks2plt("-o - day.bin");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err,
              "tracks2plt: day.bin: 1 spike (point 1001, 19 km out and back)\n"
              "tracks2plt: day.bin: 1 jump (after point 2000, 10 km)\n");
    EXPECT_EQ(LinesOf(plain.out).size(), 6u + 3000u) << "every point by default";
    EXPECT_EQ(Tracks2plt("-o - day.bin", "LANG=ru_RU.UTF-8").err,
              "tracks2plt: day.bin: выбросов: 1 (точка 1001, 19 км туда и обратно)\n"
              "tracks2plt: day.bin: скачков: 1 (после точки 2000, 10 км)\n");

    const CommandResult mended = Tracks2plt("--drop-spikes --break-at-jumps -o - day.bin");
    EXPECT_EQ(mended.status, 0);
    EXPECT_EQ(mended.err,
              "tracks2plt: day.bin: 1 spike (point 1001, 19 km out and back)\n"
              "tracks2plt: day.bin: 1 jump (after point 2000, 10 km)\n"
              "tracks2plt: day.bin: 1 point of spikes left out\n"
              "tracks2plt: day.bin: the track broken at jumps: 1\n");
    std::vector<std::string> lines = LinesOf(plain.out);
    lines.erase(lines.begin() + 6 + 1000);
    std::vector<std::string> got = LinesOf(mended.out);
    ASSERT_EQ(got.size(), lines.size());
    const std::size_t landing = 6 + 1999;  // point 2001, now the 2000th
    EXPECT_NE(got[landing].find(",1,  ,"), std::string::npos) << got[landing];
    got[landing].replace(got[landing].find(",1,  ,"), 6, ",0,  ,");
    EXPECT_EQ(got, lines);
    EXPECT_EQ(Tracks2plt("--drop-spikes --drop-spikes day.bin").status, 2);
}

}  // namespace
