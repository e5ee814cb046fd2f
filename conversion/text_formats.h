// The text track formats a user may pick by mistake for a tracks.bin: a
// tracks.bin has no magic number (track_record.h), but these begin as no
// tracks.bin does, and a front end refuses them in words rather than convert
// their text into points.
#pragma once

#include <cstddef>

enum class TextFormat { none, plt, gpx, kml, geojson, csv };

// The bytes a file is judged on: its first kTextFormatBytes, or all of a
// shorter one.
constexpr std::size_t kTextFormatBytes = 1024;

// The format of the file whose first size bytes are at bytes, or none. After
// a UTF-8 byte order mark and blanks: "OziExplorer Track Point File" is PLT;
// "<" with "<gpx" or "<kml" among the bytes is GPX or KML; "{" with "\"type\""
// among them is GeoJSON; text alone (no control character but tab, CR and
// LF; UTF-8 beyond ASCII), with a line end and a "," or ";" in its first
// line, is CSV. A tracks.bin's bytes are binary numbers: a byte below 0x20
// or one that is no UTF-8 comes soon in any of them.
TextFormat TextFormatOf(const unsigned char* bytes, std::size_t size);

// Whether the first size bytes of a file already make it none, whatever
// follows: its first byte after a byte order mark and blanks is a control
// character, as a tracks.bin's first byte almost always is. A stream judges
// such a file at once rather than wait for kTextFormatBytes.
bool RulesOutTextFormats(const unsigned char* bytes, std::size_t size);

// The format's name as its users know it: "OziExplorer PLT", "GPX", "KML",
// "GeoJSON", "CSV"; "" for none.
const char* TextFormatTitle(TextFormat format);
