// What a front end shows of a track besides its text: the points that have a
// position (those GPX, KML and GeoJSON hold), their great-circle length and
// bounding box, the length of the line simplifying kept, and a thinned copy
// of the points written, for drawing.
// TrackStream (track_stream.h) feeds it as it reads the records.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/constants.h"
#include "conversion/track_record.h"

class TrackOutline {
public:
    // At most 2 * maxDrawn points are kept for drawing, evenly spaced along
    // the track, with its first and its last point (maxDrawn at least 2).
    explicit TrackOutline(std::size_t maxDrawn);

    // The track's next position (a point that passes the point filter, with a
    // latitude of 90 degrees or less): measured. Inline, as Draw: the stream
    // calls both for every point.
    void Measure(const PointCodes& point) {
        if (m_positions++ == 0) {
            m_south = m_north = point.latitude;
            m_west = m_east = point.longitude;
        } else {
            m_lengthKm += StepKm(m_lastMeasured, point);
            m_south = std::min(m_south, point.latitude);
            m_north = std::max(m_north, point.latitude);
            m_west = std::min(m_west, point.longitude);
            m_east = std::max(m_east, point.longitude);
        }
        m_lastMeasured = point;
    }

    // The next position written: drawn, unless thinning leaves it out.
    void Draw(const PointCodes& point) {
        m_lastDrawn = (m_offered & (m_stride - 1)) == 0;
        if (m_lastDrawn) DrawOffered(point);
        m_lastOffered = point;
        ++m_offered;
    }

    // The next position simplifying kept: the kept line measured.
    void MeasureKept(const PointCodes& point) {
        if (m_kept++ > 0) m_keptLengthKm += StepKm(m_lastKept, point);
        m_lastKept = point;
    }

    // Adds the last point written to the drawn ones, when thinning left it out.
    void Finish();

    std::uint64_t Positions() const { return m_positions; }
    // The great-circle length, in km, on a sphere of the Earth's mean radius.
    double LengthKm() const { return m_lengthKm; }
    // The length of the line through the points simplifying kept, in km; the
    // track's own length when nothing was simplified.
    double KeptLengthKm() const { return m_kept > 0 ? m_keptLengthKm : m_lengthKm; }
    // In degrees; valid when Positions() > 0.
    double South() const { return DecodeCoordinate(m_south); }
    double North() const { return DecodeCoordinate(m_north); }
    double West() const { return DecodeCoordinate(m_west); }
    double East() const { return DecodeCoordinate(m_east); }
    // Latitude, longitude, latitude, longitude... of the points to draw.
    const std::vector<double>& Drawn() const { return m_drawn; }

private:
    // The great-circle distance of a step, in km.
    double StepKm(const PointCodes& from, const PointCodes& to) {
        // A step of a track is short: on a plane tangent to the sphere at its
        // middle, its length differs from the great circle's by less than a
        // part in 10^6 while both of its sides stay below kShortStep values
        // (about 6 km); longer steps take the haversine formula.
        const std::int64_t dLatitude = std::int64_t{to.latitude} - from.latitude;
        const std::int64_t dLongitude = std::int64_t{to.longitude} - from.longitude;
        if (dLatitude >= kShortStep || dLatitude <= -kShortStep || dLongitude >= kShortStep || dLongitude <= -kShortStep) {
            return LongStepKm(from, to);
        }
        // The cosine of the middle latitude, from that of a reference latitude
        // within kNear values: cos(r + o) = cos r (1 - o^2 / 2) - o sin r, the
        // terms left out below 2 * 10^-7 of it.
        const std::int64_t middleTwice = std::int64_t{from.latitude} + to.latitude;
        const std::int64_t offsetTwice = middleTwice - m_referenceTwice;
        if (offsetTwice >= 2 * kNear || offsetTwice <= -2 * kNear) SetReference(middleTwice);
        const double offset = static_cast<double>(middleTwice - m_referenceTwice) * (kRadiansPerValue / 2);
        const double cosMiddle = m_referenceCos * (1 - offset * offset / 2) - m_referenceSin * offset;
        const double north = static_cast<double>(dLatitude);
        const double east = cosMiddle * static_cast<double>(dLongitude);
        return kKmPerValue * std::sqrt(north * north + east * east);
    }
    double LongStepKm(const PointCodes& from, const PointCodes& to);
    void SetReference(std::int64_t middleTwice);
    void DrawOffered(const PointCodes& point);
    void AddDrawn(const PointCodes& point);

    // The Earth's radius in km; radians per unit of a coordinate's value, and
    // km on the sphere.
    static constexpr double kEarthRadiusKm = kEarthRadiusMetres / 1000;
    static constexpr double kRadiansPerValue = 2 * kPi / static_cast<double>(kCoordinateDivisor);
    static constexpr double kKmPerValue = kEarthRadiusKm * kRadiansPerValue;
    static constexpr std::int64_t kShortStep = 683565;  // 0.001 radians
    static constexpr std::int64_t kNear = 6835652;      // 0.01 radians

    std::size_t m_maxDrawn;

    std::uint64_t m_positions = 0;
    double m_lengthKm = 0.0;
    std::uint64_t m_kept = 0;  // positions simplifying kept, measured so far
    double m_keptLengthKm = 0.0;
    PointCodes m_lastKept{};
    // The bounds as coordinate values, decoded when asked for: decoding keeps order.
    std::uint32_t m_south = 0, m_north = 0, m_west = 0, m_east = 0;
    PointCodes m_lastMeasured{};
    // Twice a latitude value near the last step's middle, with its cosine and
    // sine, from which a step's cosine is found without a cosine a step.
    std::int64_t m_referenceTwice = 0;
    double m_referenceCos = 1.0, m_referenceSin = 0.0;
    // The cosine of the latitude value m_cosOf (none yet: above every value).
    std::uint32_t m_cosOf = 0xFFFFFFFFu;
    double m_cos = 0.0;

    std::vector<double> m_drawn;
    std::uint64_t m_offered = 0;  // points offered for drawing so far
    std::uint64_t m_stride = 1;   // every m_stride-th point offered is drawn
    PointCodes m_lastOffered{};
    bool m_lastDrawn = false;
};
