// Reading UTF-8: the text of every name outside Windows, and of our GPX, KML
// and GeoJSON documents everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace framework {

// The length of the well-formed UTF-8 sequence at text[at], of the size bytes
// at text, or 0 when the byte there starts none (a stray continuation byte,
// an overlong form, a surrogate, a value above U+10FFFF, a sequence cut
// short). Sets codePoint to the character when there is one.
std::size_t Utf8SequenceAt(const char* text, std::size_t size, std::size_t at, std::uint32_t& codePoint);

}  // namespace framework
