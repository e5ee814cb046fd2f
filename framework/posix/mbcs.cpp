#include "framework/mbcs.h"

#include <cstdint>
#include <cstring>

#include "framework/utf8.h"

// The POSIX build works in UTF-8, where every byte of a multibyte sequence
// is >= 0x80 and so never equals an ASCII separator.
bool framework::IsLeadByte(unsigned char) { return false; }

std::string framework::AnsiToUtf8(const char* text) { return text; }

namespace {

// The characters of Windows-1251's bytes 0x80 to 0xBF (0: none); 0xC0 to
// 0xFF are U+0410 to U+044F, А to я.
constexpr std::uint16_t kWindows1251From80[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

// The Windows-1251 byte of code point, or '?'.
char ToWindows1251(std::uint32_t code) {
    if (code < 0x80) return static_cast<char>(code);
    if (code >= 0x410 && code <= 0x44F) return static_cast<char>(code - 0x410 + 0xC0);
    for (int i = 0; i < 64; ++i) {
        if (kWindows1251From80[i] == code) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

std::string framework::AnsiToWindowsAnsi(const char* text) {
    std::string result;
    const std::size_t size = std::strlen(text);
    for (std::size_t at = 0; at < size;) {
        std::uint32_t code;
        const std::size_t length = Utf8SequenceAt(text, size, at, code);
        result += length > 0 ? ToWindows1251(code) : '?';
        at += length > 0 ? length : 1;
    }
    return result;
}
