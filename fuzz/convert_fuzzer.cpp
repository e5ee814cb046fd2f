// libFuzzer target: the whole conversion of one tracks.bin of any bytes.
//
// Each input is written to a real file and converted twice by ConvertTrackFile
// through the framework's files, as the program converts it. Then it checks
// what must hold for every input, and aborts when anything does not:
//   - the output is the six header lines, then only well-formed point lines:
//     two "%f" numbers in [0, 180], the fixed tail, CR LF;
//   - those lines are exactly the points of the complete records after the
//     header that pass the point filter, in file order, each printed as
//     printf's "%f" prints it (an independent decoding, not the core's);
//   - a header word 0 of zero gives the no-tracks message and the header alone,
//     any other gives no message;
//   - the second conversion writes the same bytes, and the input is unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/convert.h"
#include "framework/message_box.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail = std::string()) {
    std::fprintf(stderr, "convert_fuzzer: %s\n%s\n", what, detail.c_str());
    std::abort();
}

#define CHECK(condition, ...) \
    do {                      \
        if (!(condition)) Fail("check failed: " #condition, ##__VA_ARGS__); \
    } while (0)

struct Scratch {
    std::string folder;
    std::string input;
    std::string output;
};

Scratch* g_scratch = nullptr;

void RemoveScratch() {
    if (!g_scratch) return;
    std::remove(g_scratch->input.c_str());
    std::remove(g_scratch->output.c_str());
    rmdir(g_scratch->folder.c_str());
}

const Scratch& TheScratch() {
    if (!g_scratch) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/convert-fuzzer-XXXXXX";
        CHECK(mkdtemp(&pattern[0]) != nullptr, pattern);
        g_scratch = new Scratch{pattern, pattern + "/tracks.bin", pattern + "/tracks_bin.plt"};
        std::atexit(RemoveScratch);
    }
    return *g_scratch;
}

void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    CHECK(file != nullptr, path);
    CHECK(size == 0 || std::fwrite(data, 1, size, file) == size, path);
    CHECK(std::fclose(file) == 0, path);
}

std::string ReadWhole(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    CHECK(file != nullptr, path);
    std::string bytes;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    std::fclose(file);
    return bytes;
}

std::uint32_t Word(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

double Degrees(std::uint32_t code) { return static_cast<double>(code & 0x7FFFFFFFu) * 360.0 / 4294967295.0; }

// The text a conversion must write for data, the header included.
std::string ExpectedOutput(const std::uint8_t* data, std::size_t size, const std::string& description) {
    std::string text =
        "OziExplorer Track Point File Version 2.1\r\n"
        "WGS 84\r\n"
        "Altitude is in Feet\r\n"
        "Reserved 3\r\n"
        "0,5,255," + description + ",0,0,2,8421376\r\n"
        "999\r\n";
    for (std::size_t at = 8; at + 8 <= size; at += 8) {
        const double longitude = Degrees(Word(data + at));
        const double latitude = Degrees(Word(data + at + 4));
        if (latitude == 0.0 || longitude == 0.0) continue;
        char line[96];
        std::snprintf(line, sizeof line, "%f,%f,0,  ,0.0000000, ,\r\n", latitude, longitude);
        text += line;
    }
    return text;
}

// Reads one "%f" number of a coordinate at text[at]: digits without a leading
// zero, a full stop, six digits; its value in [0, 180]. Returns the index after it.
std::size_t ParseCoordinate(const std::string& text, std::size_t at, const std::string& line) {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    const std::size_t digits = at - start;
    CHECK(digits >= 1 && digits <= 3, line);
    CHECK(digits == 1 || text[start] != '0', line);
    CHECK(at < text.size() && text[at] == '.', line);
    for (int i = 1; i <= 6; ++i) CHECK(at + i < text.size() && text[at + i] >= '0' && text[at + i] <= '9', line);
    const double value = std::strtod(text.substr(start, at + 7 - start).c_str(), nullptr);
    CHECK(value >= 0.0 && value <= 180.0, line);
    return at + 7;
}

// Where got first differs from expected, with a little of each around it.
std::string FirstDifference(const std::string& got, const std::string& expected) {
    std::size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + "\nwritten:  " + got.substr(from, 80) +
           "\nexpected: " + expected.substr(from, 80);
}

// The output's shape alone: header lines, then well-formed point lines.
void CheckShape(const std::string& output, const std::string& header) {
    CHECK(output.compare(0, header.size(), header) == 0, output.substr(0, header.size()));
    static const std::string kTail = ",0,  ,0.0000000, ,\r\n";
    std::size_t at = header.size();
    while (at < output.size()) {
        const std::string line = output.substr(at, output.find('\n', at) - at + 1);
        at = ParseCoordinate(output, at, line);
        CHECK(at < output.size() && output[at] == ',', line);
        at = ParseCoordinate(output, at + 1, line);
        CHECK(output.compare(at, kTail.size(), kTail) == 0, line);
        at += kTail.size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Scratch& scratch = TheScratch();
    WriteWhole(scratch.input, data, size);
    std::remove(scratch.output.c_str());

    std::vector<std::string> messages;
    const MessagePresenter previous =
        SetMessagePresenter([&messages](const char* text) { messages.emplace_back(text); });
    ConvertTrackFile(scratch.input.c_str());
    const std::string first = ReadWhole(scratch.output);
    ConvertTrackFile(scratch.input.c_str());
    const std::string second = ReadWhole(scratch.output);
    SetMessagePresenter(previous);

    // The header record as far as the input fills it, the rest read as zero.
    std::uint8_t header[8] = {};
    std::memcpy(header, data, size < 8 ? size : 8);
    const bool hasTracks = Word(header) != 0;

    const std::string headerOnly = ExpectedOutput(data, 0, scratch.output);
    CheckShape(first, headerOnly);
    if (hasTracks) {
        CHECK(messages.empty(), messages.front());
        const std::string expected = ExpectedOutput(data, size, scratch.output);
        CHECK(first == expected, FirstDifference(first, expected));
    } else {
        CHECK(messages.size() == 2 && messages[0] == kMessageNoTracks && messages[1] == kMessageNoTracks);
        CHECK(first == headerOnly);
    }
    CHECK(second == first);
    const std::string input = ReadWhole(scratch.input);
    CHECK(input.size() == size && std::memcmp(input.data(), data, size) == 0);
    return 0;
}
