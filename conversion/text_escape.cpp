#include "conversion/text_escape.h"

#include <cstdint>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at text[at], or 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a
// surrogate, a value above U+10FFFF, a sequence cut short). Sets codePoint.
std::size_t SequenceAt(const std::string& text, std::size_t at, std::uint32_t& codePoint) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    codePoint = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (i > 1 && (byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
    }
    return length;
}

// Calls emit(codePoint, bytes, length) for each character of text, the
// replacement character for each byte that starts no UTF-8 sequence.
template <class Emit>
void ForEachCharacter(const std::string& text, Emit emit) {
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = SequenceAt(text, at, codePoint);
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
