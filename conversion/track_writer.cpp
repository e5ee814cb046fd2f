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

class PltTrackWriter final : public TrackWriter {
public:
    void WriteDocumentStart(std::string& text, const CString& name) override { WritePltHeader(text, name); }

    void WriteTrackStart(std::string&, const CString&) override { m_breakNext = m_tracks++ > 0; }

    std::size_t TextCapacity(std::size_t count) const override { return count * kMaxPltPointLine; }

    char* FormatPoints(const PointCodes* points, std::size_t count, char* text) override {
        if (count == 0) return text;
        const PointCodes* const end = points + count;
        if (m_breakNext) {
            text = FormatPltPoint(*points++, text, PltPointCode::breakInTrack);
            m_breakNext = false;
        }
        for (; points != end; ++points) text = FormatPltPoint(*points, text);
        return text;
    }

    void NewSegment() override { m_breakNext = true; }
    void WriteTrackEnd(std::string&) override {}
    void WriteDocumentEnd(std::string&) override {}

private:
    int m_tracks = 0;
    bool m_breakNext = false;  // the next point line starts a new segment, or a track after another
};

// GPX, KML or GeoJSON as Format (geo_formats.h) lays it out. The kind of
// geometry depends on the number of points, which shows only at the end:
// the first point waits until a second comes (the line then starts, the
// track's name before it) or the track ends (it is then a single point).
template <class Format>
class GeoTrackWriter final : public TrackWriter {
public:
    explicit GeoTrackWriter(bool segments) : m_segments(segments) {}

    void WriteDocumentStart(std::string& text, const CString&) override { text += Format::kDocumentStart; }

    void WriteTrackStart(std::string& text, const CString& name) override {
        if (m_tracks++ > 0) text += Format::kFeatureSeparator;
        m_escapedName.clear();
        Format::AppendName(m_escapedName, framework::AnsiToUtf8(name));
        m_lineStart = std::string(Format::kFeatureStart) + m_escapedName + Format::kNameEnd +
                      (m_segments ? Format::kSegmentsStart : Format::kLineStart);
        m_points = 0;
        m_segmentPositions = 0;
        m_breakNext = false;
    }

    // Room for the line's start with the first point, a segment's break, and
    // for what FormatCoordinate may change past the end of the last
    // (kGeoTextSlack).
    std::size_t TextCapacity(std::size_t count) const override {
        return count * Format::kMaxPosition + m_lineStart.size() + sizeof Format::kSegmentBreak + kGeoTextSlack;
    }

    char* FormatPoints(const PointCodes* points, std::size_t count, char* text) override {
        const PointCodes* const end = points + count;
        // Until the line has started, each point may change the geometry.
        for (; points != end && m_points < kTwoOrMore; ++points) {
            if (IsPosition(*points)) text = Take(*points, text);
        }
        if (m_breakNext) {
            for (; points != end; ++points) {
                if (!IsPosition(*points)) continue;
                if (m_segmentPositions >= 2) {
                    text = Format::FirstPosition(*points++, geo_formats::Put(text, Format::kSegmentBreak));
                    m_segmentPositions = 1;
                } else {
                    text = Format::NextPosition(*points++, text);
                    ++m_segmentPositions;
                }
                m_breakNext = false;
                break;
            }
        }
        std::uint64_t positions = 0;
        for (; points != end; ++points) {
            if (!IsPosition(*points)) continue;
            text = Format::NextPosition(*points, text);
            ++positions;
        }
        m_segmentPositions += positions;
        return text;
    }

    void NewSegment() override { m_breakNext = m_segments; }

    void WriteTrackEnd(std::string& text) override {
        if (m_points == 0) {
            text += Format::kFeatureStart + m_escapedName + Format::kNameEnd + Format::kNoGeometry + Format::kFeatureEnd;
        } else if (m_points == 1) {
            Format::AppendSinglePoint(text, m_escapedName, m_first);
        } else {
            text += m_segments ? Format::kSegmentsEnd : Format::kLineEnd;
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
        ++m_segmentPositions;
        m_breakNext = false;  // a segment of the first point alone would be no line
        if (m_points++ == 0) {
            m_first = point;
            return out;
        }
        std::memcpy(out, m_lineStart.data(), m_lineStart.size());
        out = Format::FirstPosition(m_first, out + m_lineStart.size());
        return Format::NextPosition(point, out);
    }

    const bool m_segments;
    int m_tracks = 0;             // the tracks started so far
    std::string m_escapedName;  // the name of the track as the format writes it
    std::string m_lineStart;    // the track up to its line's first position
    int m_points = 0;  // the points taken so far: 0, 1 (waiting in m_first) or kTwoOrMore
    PointCodes m_first{};
    std::uint64_t m_segmentPositions = 0;  // the positions of the segment written last
    bool m_breakNext = false;             // NewSegment was called since the last position
};

}  // namespace

const char* TrackFormatName(TrackFormat format) {
    for (const auto& entry : kFormatNames) {
        if (entry.format == format) return entry.name;
    }
    return nullptr;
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

std::unique_ptr<TrackWriter> MakeTrackWriter(TrackFormat format, bool segments) {
    switch (format) {
    case TrackFormat::gpx: return std::make_unique<GeoTrackWriter<geo_formats::Gpx>>(segments);
    case TrackFormat::kml: return std::make_unique<GeoTrackWriter<geo_formats::Kml>>(segments);
    case TrackFormat::geojson: return std::make_unique<GeoTrackWriter<geo_formats::GeoJson>>(segments);
    case TrackFormat::plt: break;
    }
    return std::make_unique<PltTrackWriter>();
}
