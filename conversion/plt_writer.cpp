#include "conversion/plt_writer.h"

#include <cstring>

#include "conversion/fixed6.h"
#include "framework/mbcs.h"

namespace {

// Line 5 holds: 0 (unused), 5 (line width), 255 (colour, RGB), description,
// 0 (skip value), 0 (track type), 2 (fill style), 8421376 (fill colour).
// Line 6 is the point count, which readers ignore; it is always 999.
constexpr char kHeaderStart[] =
    "OziExplorer Track Point File Version 2.1\r\n"
    "WGS 84\r\n"
    "Altitude is in Feet\r\n"
    "Reserved 3\r\n"
    "0,5,255,";
constexpr char kHeaderEnd[] =
    ",0,0,2,8421376\r\n"
    "999\r\n";

// After the coordinates: the code (0, an ordinary point; 1, a break in the
// track line), altitude as two spaces, date 0.0000000, date text " ", time
// text empty.
constexpr char kPointTail[] = ",0,  ,0.0000000, ,\r\n";
constexpr std::size_t kCodeAt = 1;

char* PutPointTail(char* out) {
    std::memcpy(out, kPointTail, sizeof kPointTail - 1);
    return out + sizeof kPointTail - 1;
}

}  // namespace

void WritePltHeader(std::string& text, const CString& description) {
    std::string field = framework::AnsiToWindowsAnsi(description);
    for (char& c : field) {
        if (c == ',') c = ';';
    }
    text += kHeaderStart;
    text += field;
    text += kHeaderEnd;
}

char* FormatPltPoint(const PointCodes& point, char* out) {
    out = FormatCoordinate(point.latitude, out);
    *out++ = ',';
    return PutPointTail(FormatCoordinate(point.longitude, out));
}

char* FormatPltPoint(const PointCodes& point, char* out, PltPointCode code) {
    char* const end = FormatPltPoint(point, out);
    if (code == PltPointCode::breakInTrack) *(end - (sizeof kPointTail - 1) + kCodeAt) = '1';
    return end;
}

CString FormatPltPoint(const TrackPoint& point) {
    char line[kMaxPltPointLine];
    char* out = FormatFixed6(point.latitude, line);
    *out++ = ',';
    out = PutPointTail(FormatFixed6(point.longitude, out));
    return CString(line, static_cast<int>(out - line));
}
