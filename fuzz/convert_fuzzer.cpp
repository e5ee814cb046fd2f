// libFuzzer target: the whole conversion of one tracks.bin of any bytes.
//
// Each input is converted in memory into every format (ConvertTrackBytes),
// once whole and once fed to a TrackStream in pieces cut where the input's
// own bytes say, which must give the same text. Then it checks what must hold
// for every input, and aborts when anything does not:
//   - the PLT is the six header lines, then only well-formed point lines:
//     two "%f" numbers in [0, 180], the fixed tail, CR LF;
//   - those lines are exactly the points of the complete records after the
//     header that pass the point filter, in file order, each printed as
//     printf's "%f" prints it (an independent decoding, not the core's);
//   - a header word 0 of zero reports no tracks and gives the header alone;
//     any other reports the file converted, with the points written;
//   - GPX, KML and GeoJSON, the track named by the input's first bytes (up to
//     a NUL), are exactly the format's text around the same points, less those
//     with a latitude above 90 (reported as left out), in the geometry their
//     number calls for; and the name between is well-formed XML character
//     data or a JSON string that reads back as the given bytes, each byte that
//     starts no UTF-8 character (and for XML each character XML forbids) read
//     as U+FFFD.
// The look at the file (no text) must report the same figures, simplifying
// must keep a subset of the PLT's lines with the first and the last, and the
// file written twice into one document must give its lines twice, the second
// time after a break in the track line.
// An input whose first bytes rule out text is no text track format, and one
// that starts as a text track format does (TextFormatOf) is refused
// by every way in, whole, in pieces, looked at and through files, with no
// text and no output file.
// One input in 64 also goes through real files (ConvertTrackFileTo), twice,
// which must write the in-memory text and leave the input unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/convert.h"
#include "conversion/text_formats.h"
#include "conversion/track_stream.h"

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
        g_scratch = new Scratch{pattern, pattern + "/tracks.bin", pattern + "/out"};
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

// The points the other formats hold: those of the PLT, less the latitudes
// above 90, which are counted in leftOut.
struct GeoPoint {
    double latitude;
    double longitude;
};
std::vector<GeoPoint> GeoPoints(const std::uint8_t* data, std::size_t size, std::uint64_t& leftOut) {
    std::vector<GeoPoint> points;
    leftOut = 0;
    for (std::size_t at = 8; at + 8 <= size; at += 8) {
        const double longitude = Degrees(Word(data + at));
        const double latitude = Degrees(Word(data + at + 4));
        if (latitude == 0.0 || longitude == 0.0) continue;
        if (latitude > 90.0) {
            ++leftOut;
        } else {
            points.push_back({latitude, longitude});
        }
    }
    return points;
}

std::string Printed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// "lon,lat" as KML and GeoJSON write a position.
std::string LonLat(const GeoPoint& point) { return Printed(point.longitude) + "," + Printed(point.latitude); }

// A document: the text before the track's name and the text after it (the
// whole document in before when the file holds no tracks).
struct Document {
    std::string before;
    std::string after;
};

Document ExpectedDocument(TrackFormat format, bool hasTracks, const std::vector<GeoPoint>& points) {
    const std::size_t count = points.size();
    std::string start, nameStart, nameEnd, geometry, trackEnd, end;
    switch (format) {
    case TrackFormat::gpx:
        start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<gpx version=\"1.1\" creator=\"Quorvane tracks2plt\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
        nameStart = "<trk>\n<name>";
        nameEnd = "</name>\n";
        for (const GeoPoint& point : points) {
            // GPX longitudes are below 180: 180 is written as -180.
            const std::string longitude = Printed(point.longitude);
            geometry += "<trkpt lat=\"" + Printed(point.latitude) + "\" lon=\"" +
                        (longitude == "180.000000" ? "-180.000000" : longitude) + "\"/>\n";
        }
        if (count > 1) geometry = "<trkseg>\n" + geometry + "</trkseg>\n";
        if (count == 1) {
            // One point is a waypoint of the track's name.
            nameStart = "<wpt " + geometry.substr(7, geometry.size() - 10) + ">\n<name>";
            geometry.clear();
        }
        trackEnd = count == 1 ? "</wpt>\n" : "</trk>\n";
        end = "</gpx>\n";
        break;
    case TrackFormat::kml:
        start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
        nameStart = "<Placemark>\n<name>";
        nameEnd = "</name>\n";
        if (count == 1) geometry = "<Point>\n<coordinates>" + LonLat(points[0]) + "</coordinates>\n</Point>\n";
        if (count > 1) {
            geometry = "<LineString>\n<coordinates>\n";
            for (const GeoPoint& point : points) geometry += LonLat(point) + "\n";
            geometry += "</coordinates>\n</LineString>\n";
        }
        trackEnd = "</Placemark>\n";
        end = "</Document>\n</kml>\n";
        break;
    default:
        start = "{\"type\":\"FeatureCollection\",\"features\":[";
        nameStart = "\n{\"type\":\"Feature\",\"properties\":{\"name\":\"";
        nameEnd = "\"},\"geometry\":";
        geometry = "null";
        if (count == 1) geometry = "{\"type\":\"Point\",\"coordinates\":[" + LonLat(points[0]) + "]}";
        if (count > 1) {
            geometry = "{\"type\":\"LineString\",\"coordinates\":[";
            for (std::size_t i = 0; i < count; ++i) geometry += (i ? ",\n[" : "\n[") + LonLat(points[i]) + "]";
            geometry += "\n]}";
        }
        trackEnd = "}";
        end = "\n]}\n";
        break;
    }
    if (!hasTracks) return Document{start + end, std::string()};
    return Document{start + nameStart, nameEnd + geometry + trackEnd + end};
}

// The code point of the well-formed UTF-8 character at text[at], its length
// in length; -1 when none starts there. Decodes first, then rejects
// overlong forms, surrogates and values beyond U+10FFFF by value.
long DecodeUtf8(const std::string& text, std::size_t at, std::size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    long value;
    long minimum;
    if (lead < 0x80) {
        length = 1;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    if (at + length > text.size()) return -1;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return -1;
        value = value << 6 | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
    return value;
}

void AppendUtf8(std::string& out, long value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | value >> 6);
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | value >> 12);
        out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | value >> 18);
        out += static_cast<char>(0x80 | (value >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (value >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

bool IsXmlChar(long c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
}

// name as the readers must read it back: each byte that starts no UTF-8
// character, and for XML each character XML forbids, as U+FFFD.
std::string CleanName(const std::string& name, bool xml) {
    std::string clean;
    for (std::size_t at = 0; at < name.size();) {
        std::size_t length = 1;
        const long c = DecodeUtf8(name, at, length);
        if (c < 0 || (xml && !IsXmlChar(c))) {
            AppendUtf8(clean, 0xFFFD);
            at += c < 0 ? 1 : length;
        } else {
            clean.append(name, at, length);
            at += length;
        }
    }
    return clean;
}

// Reads XML character data in element content, checking it as a parser
// would: UTF-8 of XML characters, no "<", only the five entities and
// character references. Returns the text it stands for.
std::string ReadXmlText(const std::string& text) {
    std::string read;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const long c = DecodeUtf8(text, at, length);
        CHECK(c >= 0 && IsXmlChar(c) && c != '<', text);
        if (c != '&') {
            read.append(text, at, length);
            at += length;
            continue;
        }
        const std::size_t semicolon = text.find(';', at);
        CHECK(semicolon != std::string::npos, text);
        const std::string entity = text.substr(at + 1, semicolon - at - 1);
        static const char* const kNames[][2] = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
                                                {"#9", "\t"}, {"#10", "\n"}, {"#13", "\r"}};
        bool known = false;
        for (const auto& pair : kNames) {
            if (entity == pair[0]) read += pair[1], known = true;
        }
        CHECK(known, text);
        at = semicolon + 1;
    }
    return read;
}

// Reads the inside of a JSON string (RFC 8259), checking it as a parser would.
std::string ReadJsonString(const std::string& text) {
    std::string read;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const long c = DecodeUtf8(text, at, length);
        CHECK(c >= 0x20 && c != '"', text);
        if (c != '\\') {
            read.append(text, at, length);
            at += length;
            continue;
        }
        CHECK(at + 1 < text.size(), text);
        const char escape = text[at + 1];
        const char* simple = std::strchr("\"\\/bfnrt", escape);
        if (escape != '\0' && simple) {
            read += "\"\\/\b\f\n\r\t"[simple - "\"\\/bfnrt"];
            at += 2;
            continue;
        }
        CHECK(escape == 'u' && at + 6 <= text.size(), text);
        const long value = std::strtol(text.substr(at + 2, 4).c_str(), nullptr, 16);
        CHECK(value < 0xD800 || value > 0xDFFF, text);  // no surrogate pairs are written
        AppendUtf8(read, value);
        at += 6;
    }
    return read;
}

// The text of the whole input in format, and what was reported.
struct Converted {
    std::string text;
    ConversionReport report;
};

Converted ConvertWhole(const std::uint8_t* data, std::size_t size, TrackFormat format, const std::string& name) {
    Converted converted;
    converted.report = ConvertTrackBytes(data, size, format, name.c_str(), [&converted](const char* text, std::size_t length) {
        converted.text.append(text, length);
    });
    return converted;
}

// The same conversion fed in up to three pieces, cut where the input's last
// two bytes say: it must give the same text and report.
void CheckPieces(const std::uint8_t* data, std::size_t size, TrackFormat format, const std::string& name,
                 const Converted& whole) {
    const std::size_t first = size >= 2 ? data[size - 1] % (size + 1) : 0;
    const std::size_t second = size >= 2 ? first + data[size - 2] * 37 % (size - first + 1) : size;
    std::string text;
    TrackStream stream(format, name.c_str(), [&text](const char* bytes, std::size_t length) { text.append(bytes, length); });
    stream.Feed(data, first);
    stream.Feed(data + first, second - first);
    stream.Feed(data + second, size - second);
    const ConversionReport report = stream.Finish();
    CHECK(text == whole.text, FirstDifference(text, whole.text));
    CHECK(report.status == whole.report.status && report.pointsWritten == whole.report.pointsWritten &&
          report.pointsLeftOut == whole.report.pointsLeftOut);
}

// Checks the GPX, KML and GeoJSON of the input.
void CheckOtherFormats(const std::uint8_t* data, std::size_t size, bool hasTracks) {
    const std::string name(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size < 32 ? size : 32));
    std::uint64_t expectedLeftOut = 0;
    const std::vector<GeoPoint> points = GeoPoints(data, size, expectedLeftOut);
    for (const TrackFormat format : {TrackFormat::gpx, TrackFormat::kml, TrackFormat::geojson}) {
        const Converted converted = ConvertWhole(data, size, format, name);
        CheckPieces(data, size, format, name, converted);
        const std::string& written = converted.text;
        CHECK(converted.report.status == (hasTracks ? ConversionStatus::converted : ConversionStatus::noTracks));
        const Document expected = ExpectedDocument(format, hasTracks, points);
        if (!hasTracks) {
            CHECK(written == expected.before, FirstDifference(written, expected.before));
            continue;
        }
        CHECK(converted.report.pointsLeftOut == expectedLeftOut, TrackFormatName(format));
        CHECK(converted.report.pointsWritten == points.size(), TrackFormatName(format));
        CHECK(written.size() >= expected.before.size() + expected.after.size(), written);
        CHECK(written.compare(0, expected.before.size(), expected.before) == 0,
              FirstDifference(written, expected.before));
        const std::size_t nameEnd = written.size() - expected.after.size();
        CHECK(written.compare(nameEnd, std::string::npos, expected.after) == 0,
              FirstDifference(written.substr(nameEnd), expected.after));
        const std::string writtenName = written.substr(expected.before.size(), nameEnd - expected.before.size());
        if (format == TrackFormat::geojson) {
            CHECK(ReadJsonString(writtenName) == CleanName(name, false), writtenName);
        } else {
            CHECK(ReadXmlText(writtenName) == CleanName(name, true), writtenName);
        }
    }
}

// Converts the input through real files, twice (the second replaces the
// first output), into format: each must write text, and the input must stay.
void CheckFiles(const std::uint8_t* data, std::size_t size, TrackFormat format, const std::string& name,
                const Converted& inMemory) {
    const Scratch& scratch = TheScratch();
    WriteWhole(scratch.input, data, size);
    std::remove(scratch.output.c_str());
    for (int run = 0; run < 2; ++run) {
        const ConversionReport report = ConvertTrackFileTo(
            scratch.input.c_str(), TrackTarget{scratch.output.c_str(), name.c_str(), false, format});
        CHECK(report.status == inMemory.report.status && report.pointsWritten == inMemory.report.pointsWritten);
        if (report.status == ConversionStatus::otherFormat) {
            CHECK(access(scratch.output.c_str(), F_OK) != 0, scratch.output);
            continue;
        }
        const std::string written = ReadWhole(scratch.output);
        CHECK(written == inMemory.text, FirstDifference(written, inMemory.text));
    }
    const std::string input = ReadWhole(scratch.input);
    CHECK(input.size() == size && std::memcmp(input.data(), data, size) == 0);
}

// The point lines of a PLT text, after its six header lines.
std::vector<std::string> PointLines(const std::string& plt) {
    std::vector<std::string> lines;
    for (std::size_t at = plt.find("999\r\n") + 5; at < plt.size();) {
        const std::size_t end = plt.find('\n', at) + 1;
        lines.push_back(plt.substr(at, end - at));
        at = end;
    }
    return lines;
}

// The look at a file, with no text, reports the PLT conversion's figures; the
// PLT simplified to a tolerance the input's first byte says keeps a subset of
// its lines, the first and the last among them; the input written twice into
// one document is its lines twice, the second time after a break.
// Mended, the PLT finds the same glitches, and holds the plain PLT's lines
// but the spikes' points (all of them when they are all named), with a break
// code on at most a line a jump; fed in pieces, the same text.
void CheckMended(const std::uint8_t* data, std::size_t size, const Converted& plt, const std::vector<std::string>& lines) {
    const GlitchReport& found = plt.report.glitches;
    CHECK(found.spikePositions <= plt.report.Positions() && found.jumps <= plt.report.Positions());
    CHECK(found.firstSpikes.size() == std::min<std::uint64_t>(found.spikes, GlitchReport::kNamed));
    TrackOptions options;
    options.dropSpikes = options.breakAtJumps = true;
    std::string whole, pieces;
    const ConversionReport mended = ConvertTrackBytes(
        data, size, TrackFormat::plt, "tracks_bin.plt", [&](const char* text, std::size_t length) { whole.append(text, length); },
        options);
    TrackStream stream(TrackFormat::plt, "tracks_bin.plt", [&](const char* text, std::size_t length) { pieces.append(text, length); },
                       options);
    for (std::size_t at = 0; at < size; at += 1 + at % 61) stream.Feed(data + at, std::min<std::size_t>(1 + at % 61, size - at));
    stream.Finish();
    CHECK(pieces == whole, FirstDifference(pieces, whole));
    CHECK(mended.glitches.spikes == found.spikes && mended.glitches.jumps == found.jumps);
    if (plt.report.status != ConversionStatus::converted) return;
    CHECK(mended.pointsWritten == plt.report.pointsWritten - found.spikePositions);
    std::vector<std::string> kept = PointLines(whole);
    std::size_t breaks = 0;
    for (std::string& line : kept) {
        const std::size_t code = line.find(",1,  ,");
        if (code != std::string::npos) {
            line[code + 1] = '0';
            ++breaks;
        }
    }
    CHECK(breaks <= found.jumps);
    if (found.spikes > GlitchReport::kNamed || plt.report.pointsAbove90 > 0) {
        // Some spikes unnamed, or points above 90 within a spike's numbers: a subsequence.
        std::size_t at = 0;
        for (const std::string& line : kept) {
            while (at < lines.size() && lines[at] != line) ++at;
            CHECK(at < lines.size(), line);
            ++at;
        }
        return;
    }
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::uint64_t number = i + 1;
        bool inSpike = false;
        for (const Glitch& spike : found.firstSpikes) inSpike = inSpike || (number >= spike.point && number <= spike.last);
        if (!inSpike) expected.push_back(lines[i]);
    }
    CHECK(kept == expected);
}

void CheckLookSimplifyAndMerge(const std::uint8_t* data, std::size_t size, const Converted& plt) {
    TrackStream look{TrackOptions{}};
    look.Feed(data, size);
    const ConversionReport figures = look.Finish();
    CHECK(figures.status == plt.report.status && figures.recordsRead == plt.report.recordsRead &&
          figures.pointsDropped == plt.report.pointsDropped && figures.pointsAbove90 == plt.report.pointsAbove90);
    CHECK(figures.PltPoints() == plt.report.pointsWritten || plt.report.status == ConversionStatus::noTracks);
    const std::vector<std::string> lines = PointLines(plt.text);

    TrackOptions options;
    options.simplifyMetres = size > 0 ? data[0] % 64 : 1;
    std::string simplifiedText;
    const ConversionReport simplifiedReport =
        ConvertTrackBytes(data, size, TrackFormat::plt, "tracks_bin.plt",
                          [&](const char* text, std::size_t length) { simplifiedText.append(text, length); }, options);
    const std::vector<std::string> simplified = PointLines(simplifiedText);
    CHECK(simplifiedReport.pointsWritten == simplified.size());
    std::size_t at = 0;
    for (const std::string& line : simplified) {
        while (at < lines.size() && lines[at] != line) ++at;
        CHECK(at < lines.size(), line);
        ++at;
    }
    CHECK(simplified.empty() == lines.empty());
    if (!lines.empty()) CHECK(simplified.front() == lines.front() && simplified.back() == lines.back());

    CheckMended(data, size, plt, lines);

    std::string merged;
    TrackDocument document(TrackFormat::plt, "trip.plt", [&](const char* text, std::size_t length) { merged.append(text, length); });
    for (int copy = 0; copy < 2; ++copy) {
        TrackStream stream(document, "tracks.bin");
        stream.Feed(data, size);
        stream.Finish();
    }
    document.Finish();
    const std::vector<std::string> twice = PointLines(merged);
    CHECK(twice.size() == 2 * lines.size());
    for (std::size_t i = 0; i < twice.size(); ++i) {
        std::string line = lines[i % lines.size()];
        if (i == lines.size()) line[line.find(",0,  ,") + 1] = '1';
        CHECK(twice[i] == line, twice[i]);
    }
}

// Every way in refuses a text track file, writing nothing.
void CheckRefused(const std::uint8_t* data, std::size_t size, bool throughFiles) {
    for (const TrackFormat format : {TrackFormat::plt, TrackFormat::gpx, TrackFormat::kml, TrackFormat::geojson}) {
        const Converted whole = ConvertWhole(data, size, format, "tracks.bin");
        CHECK(whole.report.status == ConversionStatus::otherFormat && whole.text.empty(), TrackFormatName(format));
        CheckPieces(data, size, format, "tracks.bin", whole);
        if (throughFiles) CheckFiles(data, size, format, "tracks.bin", whole);
    }
    TrackStream look{TrackOptions{}};
    look.Feed(data, size);
    CHECK(look.Finish().status == ConversionStatus::otherFormat);
}

// A fixed share of inputs, the same inputs on every run.
bool ThroughFiles(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash % 64 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A stream may judge the input on its first bytes alone when they rule out text.
    for (std::size_t start = 0; start <= size && start <= 8; ++start) {
        CHECK(!RulesOutTextFormats(data, start) || TextFormatOf(data, size) == TextFormat::none);
    }
    if (TextFormatOf(data, size) != TextFormat::none) {
        CheckRefused(data, size, ThroughFiles(data, size));
        return 0;
    }
    // The header record as far as the input fills it, the rest read as zero.
    std::uint8_t header[8] = {};
    std::memcpy(header, data, size < 8 ? size : 8);
    const bool hasTracks = Word(header) != 0;

    const std::string description = "tracks_bin.plt";
    const Converted plt = ConvertWhole(data, size, TrackFormat::plt, description);
    CheckPieces(data, size, TrackFormat::plt, description, plt);
    const std::string headerOnly = ExpectedOutput(data, 0, description);
    CheckShape(plt.text, headerOnly);
    if (hasTracks) {
        CHECK(plt.report.status == ConversionStatus::converted);
        const std::string expected = ExpectedOutput(data, size, description);
        CHECK(plt.text == expected, FirstDifference(plt.text, expected));
        std::uint64_t points = 0;
        for (std::size_t at = expected.find("999\r\n") + 5; at < expected.size(); at = expected.find('\n', at) + 1) ++points;
        CHECK(plt.report.pointsWritten == points && plt.report.pointsLeftOut == 0);
    } else {
        CHECK(plt.report.status == ConversionStatus::noTracks);
        CHECK(plt.text == headerOnly);
    }

    CheckOtherFormats(data, size, hasTracks);
    CheckLookSimplifyAndMerge(data, size, plt);
    if (ThroughFiles(data, size)) {
        CheckFiles(data, size, TrackFormat::plt, description, plt);
        const std::string name = "tracks.bin";
        CheckFiles(data, size, TrackFormat::kml, name, ConvertWhole(data, size, TrackFormat::kml, name));
    }
    return 0;
}
