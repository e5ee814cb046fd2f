// The OziExplorer PLT track file, version 2.1.
//
// Six header lines, then one line per point. Every line, the last included,
// ends with CR LF; this file makes every one of them.
#pragma once

#include <cstddef>
#include <string>

#include "conversion/track_record.h"
#include "framework/cstring.h"

// Appends the six header lines to text. description, in the ANSI code page,
// goes into the track-settings line (line 5) in Windows' ANSI code page, as
// PLT readers read it (framework::AnsiToWindowsAnsi), each "," made ";": the
// format has no quoting, and a comma would split the field.
void WritePltHeader(std::string& text, const CString& description);

// The longest line FormatPltPoint writes, CR LF included.
constexpr std::size_t kMaxPltPointLine = 64;

// The point line's third field.
enum class PltPointCode {
    ordinary,      // 0: the track line goes on to this point
    breakInTrack,  // 1: the track line breaks before this point (a new segment)
};

// Writes the line of the point with these coordinate values, CR LF included,
// without a NUL: latitude and longitude as printf "%f" prints their decoded
// angles, then code (ordinary when not given) and the fixed tail of the
// remaining fields. Returns the end.
char* FormatPltPoint(const PointCodes& point, char* out);
char* FormatPltPoint(const PointCodes& point, char* out, PltPointCode code);

// The line of a decoded point, the same text, as a string.
CString FormatPltPoint(const TrackPoint& point);
