#include "conversion/track_writer.h"

#include <cstring>
#include <string>

#include "conversion/constants.h"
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
// which formats it at out and returns the end; counts them in passed, and
// those above 90 degrees in above90. Returns the end of the text.
template <class AddPoint>
char* FormatPassingPoints(const unsigned char* bytes, std::size_t count, char* out, std::uint64_t& passed,
                          std::uint64_t& above90, AddPoint addPoint) {
    for (std::size_t i = 0; i < count; ++i, bytes += kTrackRecordSize) {
        const PointCodes point = ReadPointCodes(bytes);
        if (!PassesPointFilter(point)) continue;
        ++passed;
        above90 += point.latitude >= kFirstValueAbove90;
        out = addPoint(point, out);
    }
    return out;
}

class PltTrackWriter final : public TrackWriter {
public:
    void WriteDocumentStart(std::string& text, const CString& name) override { WritePltHeader(text, name); }

    void WriteTrackStart(std::string&, const CString&) override {
        m_breakNext = m_tracks++ > 0;
        ResetCounts();
    }

    std::size_t TextCapacity(std::size_t count) const override { return count * kMaxPltPointLine; }

    char* FormatRecords(const unsigned char* bytes, std::size_t count, char* text) override {
        if (m_breakNext) {
            const std::uint64_t before = m_pointsPassed;
            std::size_t taken = 0;
            for (; taken < count && m_pointsPassed == before; ++taken) {
                text = FormatPassingPoints(bytes + taken * kTrackRecordSize, 1, text, m_pointsPassed, m_pointsAbove90,
                                           [](const PointCodes& point, char* out) {
                                               return FormatPltPoint(point, out, PltPointCode::breakInTrack);
                                           });
            }
            m_breakNext = m_pointsPassed == before;
            bytes += taken * kTrackRecordSize;
            count -= taken;
        }
        // Counted in locals: the text's stores could otherwise change members.
        std::uint64_t passed = 0, above90 = 0;
        text = FormatPassingPoints(bytes, count, text, passed, above90,
                                   [](const PointCodes& point, char* out) { return FormatPltPoint(point, out); });
        m_pointsPassed += passed;
        m_pointsAbove90 += above90;
        m_pointsWritten = m_pointsPassed;
        return text;
    }

    void WriteTrackEnd(std::string&) override {}
    void WriteDocumentEnd(std::string&) override {}

private:
    int m_tracks = 0;
    bool m_breakNext = false;  // the next point line starts a track after another
};

// GPX, KML or GeoJSON as Format (geo_formats.h) lays it out. The kind of
// geometry depends on the number of points, which shows only at the end:
// the first point waits until a second comes (the line then starts, the
// track's name before it) or the track ends (it is then a single point).
template <class Format>
class GeoTrackWriter final : public TrackWriter {
public:
    void WriteDocumentStart(std::string& text, const CString&) override { text += Format::kDocumentStart; }

    void WriteTrackStart(std::string& text, const CString& name) override {
        if (m_tracks++ > 0) text += Format::kFeatureSeparator;
        m_escapedName.clear();
        Format::AppendName(m_escapedName, framework::AnsiToUtf8(name));
        m_lineStart = std::string(Format::kFeatureStart) + m_escapedName + Format::kNameEnd + Format::kLineStart;
        m_points = 0;
        ResetCounts();
    }

    // Room for the line's start with the first point, and for what
    // FormatCoordinate may change past the end of the last (kGeoTextSlack).
    std::size_t TextCapacity(std::size_t count) const override {
        return count * Format::kMaxPosition + m_lineStart.size() + kGeoTextSlack;
    }

    char* FormatRecords(const unsigned char* bytes, std::size_t count, char* text) override {
        // Points above 90 degrees are no position in these formats: they are
        // left out.
        std::uint64_t passed = 0;
        std::uint64_t above90 = 0;
        // Until the line has started, each point may change the geometry.
        std::size_t taken = 0;
        for (; taken < count && m_points < kTwoOrMore; ++taken) {
            text = FormatPassingPoints(bytes + taken * kTrackRecordSize, 1, text, passed, above90,
                                       [this](const PointCodes& point, char* out) {
                                           return IsPosition(point) ? Take(point, out) : out;
                                       });
        }
        text = FormatPassingPoints(bytes + taken * kTrackRecordSize, count - taken, text, passed, above90,
                                   [](const PointCodes& point, char* out) {
                                       return IsPosition(point) ? Format::NextPosition(point, out) : out;
                                   });
        m_pointsWritten += passed - above90;
        m_pointsLeftOut += above90;
        m_pointsPassed += passed;
        m_pointsAbove90 += above90;
        return text;
    }

    void WriteTrackEnd(std::string& text) override {
        if (m_points == 0) {
            text += Format::kFeatureStart + m_escapedName + Format::kNameEnd + Format::kNoGeometry + Format::kFeatureEnd;
        } else if (m_points == 1) {
            Format::AppendSinglePoint(text, m_escapedName, m_first);
        } else {
            text += Format::kLineEnd;
            text += Format::kFeatureEnd;
        }
    }

    void WriteDocumentEnd(std::string& text) override { text += Format::kDocumentEnd; }

private:
    static constexpr int kTwoOrMore = 2;

    // Latitudes beyond a pole are no position in these formats.
    static bool IsPosition(const PointCodes& point) { return point.latitude < kFirstValueAbove90; }

    // A point while fewer than two are taken: the first waits, the second
    // starts the line with both.
    char* Take(const PointCodes& point, char* out) {
        if (m_points++ == 0) {
            m_first = point;
            return out;
        }
        std::memcpy(out, m_lineStart.data(), m_lineStart.size());
        out = Format::FirstPosition(m_first, out + m_lineStart.size());
        return Format::NextPosition(point, out);
    }

    int m_tracks = 0;             // the tracks started so far
    std::string m_escapedName;  // the name of the track as the format writes it
    std::string m_lineStart;    // the track up to its line's first position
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
