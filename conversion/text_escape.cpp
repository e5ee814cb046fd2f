/*
 * Escapes texts such as track names for XML and JSON documents. Both functions walk the text
 * through one shared loop, ForEachCharacter, which decodes the UTF-8 and hands over each
 * character's code point with its bytes, U+FFFD standing in for a malformed byte. The code point
 * picks the escape; a character that needs none is appended as those bytes.
 */
#include "conversion/text_escape.h"

#include <cstdint>

#include "framework/utf8.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Calls emit(codePoint, bytes, length) for each character of text, the
// replacement character for each byte that starts no UTF-8 sequence.
template <class Emit>
void ForEachCharacter(const std::string& text, Emit emit) {
    // The loop header advances nothing: a bad byte moves on by one, so the bytes after it are
    // decoded afresh. A, 0xFF, B gives A, U+FFFD, B.
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = framework::Utf8SequenceAt(text.data(), text.size(), at, codePoint);
        if (length == 0) {
            emit(0xFFFDu, kReplacement, sizeof kReplacement - 1);
            ++at;
        } else {
            emit(codePoint, text.data() + at, length);
            at += length;
        }
    }
}

}  // namespace

void AppendXmlText(std::string& out, const std::string& text) {
    ForEachCharacter(text, [&out](std::uint32_t codePoint, const char* bytes, std::size_t length) {
        switch (codePoint) {
        case '&': out += "&amp;"; return;
        case '<': out += "&lt;"; return;
        case '>': out += "&gt;"; return;
        case '"': out += "&quot;"; return;
        case '\'': out += "&apos;"; return;
        case '\t': out += "&#9;"; return;
        case '\n': out += "&#10;"; return;
        case '\r': out += "&#13;"; return;
        case 0xFFFE:
        case 0xFFFF: out += kReplacement; return;
        default:
            // Tab, line feed and carriage return have returned above, so only the controls XML 1.0
            // forbids are replaced here.
            if (codePoint < 0x20) {
                out += kReplacement;
            } else {
                out.append(bytes, length);
            }
        }
    });
}

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    ForEachCharacter(text, [&out](std::uint32_t codePoint, const char* bytes, std::size_t length) {
        switch (codePoint) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\b': out += "\\b"; return;
        case '\f': out += "\\f"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default:
            if (codePoint < 0x20) {
                static const char kHex[] = "0123456789abcdef";
                // Below 0x20 the high digit is 0 or 1, so two digits after the 00 are enough: 0x1F
                // ends in 1f.
                out += "\\u00";
                out += kHex[codePoint >> 4];
                out += kHex[codePoint & 0xF];
            } else {
                out.append(bytes, length);
            }
        }
    });
    out += '"';
}
