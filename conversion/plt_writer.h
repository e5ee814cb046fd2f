// The OziExplorer PLT track file, version 2.1.
//
// Six header lines, then one line per point. Lines are produced with "\n" and
// written through a text-mode CStdioFile, which stores each as CR LF.
#pragma once

#include <cstddef>

#include "conversion/track_record.h"
#include "framework/cfile.h"
#include "framework/cstring.h"

// Writes the six header lines in one WriteString call. description goes into
// the track-settings line (line 5) byte for byte, except that each "," becomes
// ";": the format has no quoting, and a comma would split the field.
// Throws CFileException when the stream cannot write.
void WritePltHeader(CStdioFile& out, const CString& description);

// The longest line FormatPltPoint writes, "\n" included.
constexpr std::size_t kMaxPltPointLine = 64;

// Writes the line of the point with these coordinate values, "\n" included,
// without a NUL: latitude and longitude as printf "%f" prints their decoded
// angles, then the fixed tail of the remaining fields. Returns the end.
char* FormatPltPoint(const PointCodes& point, char* out);

// The line of a decoded point, the same text, as a string.
CString FormatPltPoint(const TrackPoint& point);
