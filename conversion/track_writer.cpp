#include "conversion/track_writer.h"

#include <cstring>
#include <string>

#include "conversion/geo_formats.h"
#include "conversion/plt_writer.h"
#include "conversion/track_record.h"
#include "framework/mbcs.h"

namespace {

struct FormatName {
    TrackFormat format;
    const char* name;
};
constexpr FormatName kFormatNames[] = {
    {TrackFormat::plt, "plt"},
    {TrackFormat::gpx, "gpx"},
    {TrackFormat::kml, "kml"},
    {TrackFormat::geojson, "geojson"},
};

// The loop every format shares: hands each of the count records at bytes
// whose point passes the point filter, in order, to addPoint(point, out),
// which formats it at out and returns the end. Returns the end of the text.
template <class AddPoint>
char* FormatPassingPoints(const unsigned char* bytes, std::size_t count, char* out, AddPoint addPoint) {
    for (std::size_t i = 0; i < count; ++i, bytes += kTrackRecordSize) {
        const PointCodes point = ReadPointCodes(bytes);
        if (PassesPointFilter(point)) out = addPoint(point, out);
    }
    return out;
}

class PltTrackWriter final : public TrackWriter {
public:
    void WriteStart(CStdioFile& out, const CString& name) override { WritePltHeader(out, name); }
    void WriteTrackStart(CStdioFile&) override {}

    // A line with CR LF in place of its "\n".
    std::size_t TextCapacity(std::size_t count) const override { return count * (kMaxPltPointLine + 1); }

    char* FormatRecords(const unsigned char* bytes, std::size_t count, char* text) override {
        return FormatPassingPoints(bytes, count, text, [](const PointCodes& point, char* out) {
            out = FormatPltPoint(point, out);
            // The text stream would store the line's "\n" as CR LF; the caller
            // writes this text untranslated, so the CR LF is written here.
            out[-1] = '\r';
            *out++ = '\n';
            return out;
        });
    }

    void WriteEnd(CStdioFile&) override {}
};

// GPX, KML or GeoJSON as Format (geo_formats.h) lays it out. The kind of
// geometry depends on the number of points, which shows only at the end:
// the first point waits until a second comes (the line then starts) or the
// track ends (it is then a single point).
template <class Format>
class GeoTrackWriter final : public TrackWriter {
public:
    void WriteStart(CStdioFile& out, const CString& name) override {
        m_name = name;
        out.WriteRaw(Format::kDocumentStart, sizeof Format::kDocumentStart - 1);
    }

    void WriteTrackStart(CStdioFile& out) override {
        std::string text = Format::kNameStart;
        Format::AppendName(text, framework::AnsiToUtf8(m_name));
        text += Format::kNameEnd;
        out.WriteRaw(text.data(), text.size());
        m_trackStarted = true;
    }

    // Room for the line's start with the first point, and for what
    // FormatCoordinate may change past the end of the last.
    std::size_t TextCapacity(std::size_t count) const override { return count * Format::kMaxPosition + 256; }

    char* FormatRecords(const unsigned char* bytes, std::size_t count, char* text) override {
        std::uint64_t leftOut = 0;
        // Until the line has started, each point may change the geometry.
        std::size_t taken = 0;
        for (; taken < count && m_points < kTwoOrMore; ++taken) {
            text = FormatPassingPoints(bytes + taken * kTrackRecordSize, 1, text,
                                       [this, &leftOut](const PointCodes& point, char* out) {
                                           return IsPosition(point, leftOut) ? Take(point, out) : out;
                                       });
        }
        text = FormatPassingPoints(bytes + taken * kTrackRecordSize, count - taken, text,
                                   [&leftOut](const PointCodes& point, char* out) {
                                       return IsPosition(point, leftOut) ? Format::NextPosition(point, out) : out;
                                   });
        m_pointsLeftOut += leftOut;
        return text;
    }

    void WriteEnd(CStdioFile& out) override {
        std::string text;
        if (m_trackStarted) {
            if (m_points == 0) {
                text += Format::kNoGeometry;
            } else if (m_points == 1) {
                char single[256];
                text.append(single, Format::SinglePoint(m_first, single));
            } else {
                text += Format::kLineEnd;
            }
            text += Format::kTrackEnd;
        }
        text += Format::kDocumentEnd;
        out.WriteRaw(text.data(), text.size());
    }

private:
    static constexpr int kTwoOrMore = 2;

    // Latitudes beyond a pole are no position in these formats: such a point
    // is counted in leftOut instead.
    static bool IsPosition(const PointCodes& point, std::uint64_t& leftOut) {
        if (point.latitude < kFirstValueAbove90) return true;
        ++leftOut;
        return false;
    }

    // A point while fewer than two are taken: the first waits, the second
    // starts the line with both.
    char* Take(const PointCodes& point, char* out) {
        if (m_points++ == 0) {
            m_first = point;
            return out;
        }
        out = geo_formats::Put(out, Format::kLineStart);
        out = Format::FirstPosition(m_first, out);
        return Format::NextPosition(point, out);
    }

    CString m_name;
    bool m_trackStarted = false;
    int m_points = 0;  // the points taken so far: 0, 1 (waiting in m_first) or kTwoOrMore
    PointCodes m_first{};
};

}  // namespace

const char* TrackFormatName(TrackFormat format) {
    for (const auto& entry : kFormatNames) {
        if (entry.format == format) return entry.name;
    }
    return "plt";
}

bool ParseTrackFormat(const char* name, TrackFormat& format) {
    for (const auto& entry : kFormatNames) {
        if (std::strcmp(entry.name, name) == 0) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

std::unique_ptr<TrackWriter> MakeTrackWriter(TrackFormat format) {
    switch (format) {
    case TrackFormat::gpx: return std::make_unique<GeoTrackWriter<geo_formats::Gpx>>();
    case TrackFormat::kml: return std::make_unique<GeoTrackWriter<geo_formats::Kml>>();
    case TrackFormat::geojson: return std::make_unique<GeoTrackWriter<geo_formats::GeoJson>>();
    case TrackFormat::plt: break;
    }
    return std::make_unique<PltTrackWriter>();
}
