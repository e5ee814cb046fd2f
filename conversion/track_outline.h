// What a front end shows of a track besides its text: the points that have a
// position (those GPX, KML and GeoJSON hold), their great-circle length and
// bounding box, the length of the line simplifying kept, and the line to
// draw through the points written, with as few of them as keep its shape.
// TrackStream (track_stream.h) feeds it as it reads the records.
//
// The drawn line is true to the points written at the track's fitted view:
// Web Mercator, as the map projects, at the scale that spans the larger side
// of the track's bounding box with kFittedPixels pixels (a wide screen's map
// fitted to the track), but no closer than the map's closest zoom, 19. Every
// point written lies within MaxDeviationPixels() of the drawn segment
// between the drawn points around it. That is half a pixel where the budget
// holds the track at half a pixel: points are held as they come until
// 2 * maxDrawn are, then those since the last such pass are simplified with
// a tolerance of half a pixel of the bounds measured so far (a pixel only
// grows with the bounds). When what is held is still more than maxDrawn
// points, all of it is simplified again with twice the tolerance, as often
// as it takes, so that a point lies within the sum of the tolerances of the
// passes that dropped it or the points of its segment: within twice the
// last. A track of more points than the budget takes one look at each point
// in a pass (some 75 instructions), and memory for the budget's points alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/constants.h"
#include "conversion/track_record.h"

class TrackOutline {
public:
    // At most 2 * maxDrawn points are drawn, with the track's first and its
    // last point (maxDrawn at least 2); a track of no more points than that
    // is drawn through every one.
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

    // The next position written: drawn, unless simplifying the drawn line
    // leaves it out.
    void Draw(const PointCodes& point) {
        if (m_heldCount == m_capacity) MakeRoom();
        m_held[m_heldCount++] = point;
    }

    // The next position simplifying kept: the kept line measured.
    void MeasureKept(const PointCodes& point) {
        if (m_kept++ > 0) m_keptLengthKm += StepKm(m_lastKept, point);
        m_lastKept = point;
    }

    // Ends the track: the line to draw is made.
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
    // Latitude, longitude, latitude, longitude... of the points to draw; valid after Finish.
    const std::vector<double>& Drawn() const { return m_drawn; }
    // The same points on the map's plane, as Leaflet's Web Mercator puts them
    // on its square: x, y, x, y..., each 0 to 1 from the west and from the
    // north, a latitude beyond 85.0511287798 degrees at the square's edge;
    // valid after Finish.
    const std::vector<double>& Mercator() const { return m_mercator; }
    // The farthest a point written may lie from the drawn line, in pixels of
    // the track's fitted view (0 when every point is drawn); valid after Finish.
    double MaxDeviationPixels() const;

    // The pixels across the larger side of a track's fitted view.
    static constexpr double kFittedPixels = 2000;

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

    // A point on the map's plane: Web Mercator in units of a coordinate's
    // value (a longitude value is one unit east).
    struct MapPoint {
        double x, y;
    };
    // Mercator's y over a cell of 2^kCellBits latitude values, as a cubic
    // about its middle: y, and its derivatives over 1!, 2! and 3!.
    struct MercatorCell {
        double y, slope, curve, turn;
    };
    MapPoint Project(const PointCodes& point) const;
    static std::uint32_t CellOf(std::uint32_t latitude) {
        return (std::min(latitude, kMercatorLimit) + (1u << (kCellBits - 1))) >> kCellBits;
    }
    void FillCells();
    void WidenDrawnBounds();
    // A pixel of the fitted view of the bounds measured so far, in units.
    struct Bounds {
        std::uint32_t south, north, west, east;
    };
    // A pixel of the view fitted to bounds, in the map's units.
    static double Pixel(const Bounds& bounds);
    void MakeRoom();
    std::size_t Simplify(std::size_t first, std::size_t end, double tolerance);

    // The Earth's radius in km, and km on the sphere per unit of a
    // coordinate's value.
    static constexpr double kEarthRadiusKm = kEarthRadiusMetres / 1000;
    static constexpr double kKmPerValue = kEarthRadiusKm * kRadiansPerValue;
    static constexpr std::int64_t kShortStep = 683565;  // 0.001 radians
    static constexpr std::int64_t kNear = 6835652;      // 0.01 radians
    // The latitude value of Leaflet's Web Mercator limit, 85.0511287798
    // degrees: the map draws a point beyond it there.
    static constexpr std::uint32_t kMercatorLimit = static_cast<std::uint32_t>(
        85.0511287798 / 360 * static_cast<double>(kCoordinateDivisor));
    static constexpr unsigned kCellBits = 20;  // about 0.0015 radians
    // A pixel at the map's closest zoom, 19, in units: 256 * 2^19 of them span 360 degrees.
    static constexpr double kClosestPixel = static_cast<double>(kCoordinateDivisor) / (256 << 19);

    std::uint64_t m_positions = 0;
    double m_lengthKm = 0.0;
    std::uint64_t m_kept = 0;  // positions simplifying kept, measured so far
    double m_keptLengthKm = 0.0;
    PointCodes m_lastKept{};
    // The bounds as coordinate values, decoded when asked for: decoding keeps order.
    std::uint32_t m_south = 0, m_north = 0, m_west = 0, m_east = 0;
    Bounds m_drawnBounds{1, 0, 0, 0};  // of the points drawn so far; none yet, south above north
    PointCodes m_lastMeasured{};
    // Twice a latitude value near the last step's middle, with its cosine and
    // sine, from which a step's cosine is found without a cosine a step.
    std::int64_t m_referenceTwice = 0;
    double m_referenceCos = 1.0, m_referenceSin = 0.0;
    // The cosine of the latitude value m_cosOf (none yet: above every value).
    std::uint32_t m_cosOf = 0xFFFFFFFFu;
    double m_cos = 0.0;

    // The points drawn so far: those before m_simplified simplified, the
    // rest as they came. A pass simplifies with m_tolerance, in units, and
    // m_deviation bounds how far a point left out lies from the held line.
    std::size_t m_capacity;
    std::unique_ptr<PointCodes[]> m_held;
    std::size_t m_heldCount = 0;
    std::size_t m_simplified = 0;
    double m_tolerance = 0.0;
    double m_deviation = 0.0;
    // The cells from m_cellsFrom to m_cellsTo are filled, those of the
    // latitudes measured when the points were last simplified.
    std::vector<MercatorCell> m_cells;
    std::uint32_t m_cellsFrom = 1, m_cellsTo = 0;
    std::vector<double> m_drawn;
    std::vector<double> m_mercator;
};
