/*
 * Judges from a file's first bytes which text format it holds. Both entry points find the start of
 * the text with TextStart; RulesOutTextFormats then looks at a single byte, while TextFormatOf
 * tries the formats with a distinctive opening and falls back to IsCsv, which scans from the very
 * first byte. The bytes are handled by length throughout, so they need no closing NUL.
 */
#include "conversion/text_formats.h"

#include <cstring>

#include "framework/utf8.h"

namespace {

// Ignores the case of ASCII letters only; the bytes of a byte order mark lie outside A to Z and so
// must match exactly.
bool StartsWith(const unsigned char* bytes, std::size_t size, const char* text) {
    const std::size_t length = std::strlen(text);
    if (size < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(bytes[i]) != lower(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

bool Holds(const unsigned char* bytes, std::size_t size, const char* text) {
    const std::size_t length = std::strlen(text);
    // Written as a sum because size - length would wrap round when the text is longer than the
    // bytes; as it is, the loop then does not run. Unlike in StartsWith, case counts.
    for (std::size_t at = 0; at + length <= size; ++at) {
        if (std::memcmp(bytes + at, text, length) == 0) return true;
    }
    return false;
}

// Text, line by line, with a line end and a "," or ";" in its first line.
bool IsCsv(const unsigned char* bytes, std::size_t size) {
    bool lineEnded = false;
    bool separated = false;
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = bytes[i];
        if (c == '\n') lineEnded = true;
        if (!lineEnded && (c == ',' || c == ';')) separated = true;
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) return false;
            ++i;
            continue;
        }
        std::uint32_t character = 0;
        const std::size_t length =
            framework::Utf8SequenceAt(reinterpret_cast<const char*>(bytes), size, i, character);
        // A character cut off by the end of the bytes judged still counts as text.
        if (length == 0 && size - i >= 4) return false;
        // At most three bytes remain here, too few to tell a bad byte from a cut character, which
        // may take four; the verdict rests on the bytes before.
        if (length == 0) break;
        i += length;
    }
    return lineEnded && separated;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where the text starts: after a UTF-8 byte order mark and blanks.
std::size_t TextStart(const unsigned char* bytes, std::size_t size) {
    std::size_t at = StartsWith(bytes, size, "\xEF\xBB\xBF") ? 3 : 0;
    while (at < size && IsBlank(bytes[at])) ++at;
    return at;
}

}  // namespace

bool RulesOutTextFormats(const unsigned char* bytes, std::size_t size) {
    const std::size_t at = TextStart(bytes, size);
    // A byte order mark or blanks cut off by the end decide nothing yet.
    return at < size && (bytes[at] < 0x20 || bytes[at] == 0x7F);
}

TextFormat TextFormatOf(const unsigned char* bytes, std::size_t size) {
    if (size > kTextFormatBytes) size = kTextFormatBytes;
    const std::size_t at = TextStart(bytes, size);
    const unsigned char* text = bytes + at;
    const std::size_t left = size - at;
    if (StartsWith(text, left, "OziExplorer Track Point File")) return TextFormat::plt;
    if (left > 0 && text[0] == '<') {
        if (Holds(text, left, "<gpx")) return TextFormat::gpx;
        if (Holds(text, left, "<kml")) return TextFormat::kml;
    }
    if (left > 0 && text[0] == '{' && Holds(text, left, "\"type\"")) return TextFormat::geojson;
    // Tried last, since PLT and GeoJSON texts can hold commas and line ends too. Leading blanks
    // are scanned as well, so an empty first line holds no separator and the result is none.
    if (IsCsv(bytes, size)) return TextFormat::csv;
    return TextFormat::none;
}

const char* TextFormatTitle(TextFormat format) {
    switch (format) {
    case TextFormat::none: return "";
    case TextFormat::plt: return "OziExplorer PLT";
    case TextFormat::gpx: return "GPX";
    case TextFormat::kml: return "KML";
    case TextFormat::geojson: return "GeoJSON";
    case TextFormat::csv: return "CSV";
    }
    return "";
}
