#include "conversion/track_outline.h"

#include <algorithm>
#include <cmath>

#include "conversion/great_circle.h"

namespace {

TrackPoint Decode(const PointCodes& point) {
    return TrackPoint{DecodeCoordinate(point.latitude), DecodeCoordinate(point.longitude)};
}

}  // namespace

TrackOutline::TrackOutline(std::size_t maxDrawn)
    : m_capacity(2 * std::max<std::size_t>(maxDrawn, 2)), m_held(new PointCodes[m_capacity]) {}

// The haversine formula, the cosine of the step's end kept for the next step.
double TrackOutline::LongStepKm(const PointCodes& from, const PointCodes& to) {
    const double cosFrom = m_cosOf == from.latitude ? m_cos : std::cos(from.latitude * kRadiansPerValue);
    m_cosOf = to.latitude;
    m_cos = std::cos(to.latitude * kRadiansPerValue);
    return kEarthRadiusKm * HaversineRadians(from, to, cosFrom, m_cos);
}

void TrackOutline::SetReference(std::int64_t middleTwice) {
    const double latitude = static_cast<double>(middleTwice) * (kRadiansPerValue / 2);
    m_referenceTwice = middleTwice;
    m_referenceCos = std::cos(latitude);
    m_referenceSin = std::sin(latitude);
}

// The cells of the latitudes drawn so far, filled.
void TrackOutline::FillCells() {
    if (m_cells.empty()) m_cells.resize(CellOf(kMercatorLimit) + 1);
    for (std::uint32_t cell = CellOf(m_drawnBounds.south); cell <= CellOf(m_drawnBounds.north); ++cell) {
        if (cell >= m_cellsFrom && cell <= m_cellsTo) continue;
        const double latitude = static_cast<double>(cell << kCellBits) * kRadiansPerValue;
        const double sec = 1 / std::cos(latitude);
        const double tan = std::tan(latitude);
        // Mercator's y is atanh(sin latitude), its derivatives sec, sec tan and
        // sec (sec^2 + tan^2); in units, the n-th scaled by kRadiansPerValue^(n-1).
        m_cells[cell] = MercatorCell{std::atanh(std::sin(latitude)) / kRadiansPerValue, sec,
                                     sec * tan * kRadiansPerValue / 2,
                                     sec * (sec * sec + tan * tan) * kRadiansPerValue * kRadiansPerValue / 6};
    }
    m_cellsFrom = std::min(m_cellsFrom, CellOf(m_drawnBounds.south));
    m_cellsTo = std::max(m_cellsTo, CellOf(m_drawnBounds.north));
}

// A point measured, once FillCells has filled the cells of its latitudes.
// The cubic is within 6 * 10^-12 radians of Mercator's y up to 70 degrees,
// 2 * 10^-9 up to the map's limit: a millimetre on the ground.
inline TrackOutline::MapPoint TrackOutline::Project(const PointCodes& point) const {
    const std::uint32_t latitude = std::min(point.latitude, kMercatorLimit);
    const std::uint32_t cell = CellOf(latitude);
    const MercatorCell& c = m_cells[cell];
    const double d = static_cast<double>(static_cast<std::int32_t>(latitude - (cell << kCellBits)));
    return MapPoint{static_cast<double>(point.longitude), c.y + d * (c.slope + d * (c.curve + d * c.turn))};
}

double TrackOutline::Pixel(const Bounds& bounds) {
    const auto y = [](std::uint32_t latitude) {
        return std::atanh(std::sin(std::min(latitude, kMercatorLimit) * kRadiansPerValue)) / kRadiansPerValue;
    };
    const double side = std::max(static_cast<double>(bounds.east - bounds.west), y(bounds.north) - y(bounds.south));
    return std::max(side / kFittedPixels, kClosestPixel);
}

// The drawn bounds widened to the points held since the last pass.
void TrackOutline::WidenDrawnBounds() {
    for (std::size_t i = m_simplified; i < m_heldCount; ++i) {
        const PointCodes& point = m_held[i];
        if (m_drawnBounds.south > m_drawnBounds.north) m_drawnBounds = {point.latitude, point.latitude,
                                                                         point.longitude, point.longitude};
        m_drawnBounds.south = std::min(m_drawnBounds.south, point.latitude);
        m_drawnBounds.north = std::max(m_drawnBounds.north, point.latitude);
        m_drawnBounds.west = std::min(m_drawnBounds.west, point.longitude);
        m_drawnBounds.east = std::max(m_drawnBounds.east, point.longitude);
    }
}

// The held points are as many as they may be: those since the last pass
// simplified, then all of them as often as it takes to hold at most half as
// many, at twice the tolerance each time.
//
// The view is fitted to the points drawn so far, those held before the last
// pass among them: so the line drawn depends on the points drawn alone, not
// on how far ahead of them the points were measured.
void TrackOutline::MakeRoom() {
    WidenDrawnBounds();
    FillCells();
    m_tolerance = std::max(m_tolerance, Pixel(m_drawnBounds) / 2);
    std::size_t end = Simplify(m_simplified > 0 ? m_simplified - 1 : 0, m_heldCount, m_tolerance);
    m_deviation = std::max(m_deviation, m_tolerance);
    while (end > m_capacity / 2) {
        m_tolerance *= 2;
        end = Simplify(0, end, m_tolerance);
        m_deviation += m_tolerance;
    }
    m_heldCount = end;
    m_simplified = end;
}

// Simplifies the held points from first to end in place, keeping both ends:
// the line goes on from the point it last kept, start, for as long as a
// line from start to the point at hand passes within tolerance of every
// point since start. The directions from start that do so for a point at d
// from it, farther than tolerance, are its own direction turned either way
// by the angle whose sine is tolerance / d; those that do so for them all
// are the angle between low and high (below 180 degrees). A line through a
// point ending short of it may pass it farther off: the point at hand must
// also be as far from start as any that narrowed the angle. Returns the end
// of the points kept.
std::size_t TrackOutline::Simplify(std::size_t first, std::size_t end, double tolerance) {
    if (end - first < 3) return end;
    PointCodes* const held = m_held.get();
    const double tolerance2 = tolerance * tolerance;
    std::size_t kept = first;
    MapPoint start = Project(held[first]);
    MapPoint previous = start;
    std::size_t i = first + 1;
    MapPoint point = Project(held[i]);
    for (;;) {
        double x = point.x - start.x, y = point.y - start.y;
        double d2 = x * x + y * y;
        if (d2 <= tolerance2) {
            // Within tolerance of start: no direction is ruled out yet.
            previous = point;
            if (++i == end) break;
            point = Project(held[i]);
            continue;
        }
        // The directions for the point at hand, each of length d^2.
        double s = std::sqrt(d2 - tolerance2);
        double lowX = s * x + tolerance * y, lowY = s * y - tolerance * x;
        double highX = s * x - tolerance * y, highY = s * y + tolerance * x;
        double far = d2;  // the squared distance from start of the last point that narrowed the angle
        previous = point;
        for (++i; i < end; ++i) {
            point = Project(held[i]);
            x = point.x - start.x;
            y = point.y - start.y;
            d2 = x * x + y * y;
            if (!((d2 >= far) & (lowX * y - lowY * x >= 0) & (x * highY - y * highX >= 0))) break;
            // Beyond far, so beyond tolerance: it narrows the angle, or leaves it as it is.
            s = std::sqrt(d2 - tolerance2);
            const double toLowX = s * x + tolerance * y, toLowY = s * y - tolerance * x;
            const double toHighX = s * x - tolerance * y, toHighY = s * y + tolerance * x;
            if (lowX * toLowY - lowY * toLowX > 0) {
                lowX = toLowX;
                lowY = toLowY;
            }
            if (toHighX * highY - toHighY * highX > 0) {
                highX = toHighX;
                highY = toHighY;
            }
            far = d2;
            previous = point;
        }
        if (i == end) break;
        // The line from start ends at the point before, and the next starts there.
        held[++kept] = held[i - 1];
        start = previous;
    }
    held[++kept] = held[end - 1];
    return kept + 1;
}

// The points are projected with the cells simplifying measures with (within
// a twentieth of a pixel at the map's closest zoom), not with a sine and a
// logarithm each.
void TrackOutline::Finish() {
    m_drawn.clear();
    m_mercator.clear();
    if (m_heldCount == 0) return;
    WidenDrawnBounds();
    FillCells();
    m_drawn.reserve(2 * m_heldCount);
    m_mercator.reserve(2 * m_heldCount);
    for (std::size_t i = 0; i < m_heldCount; ++i) {
        const TrackPoint decoded = Decode(m_held[i]);
        m_drawn.push_back(decoded.latitude);
        m_drawn.push_back(decoded.longitude);
        const MapPoint mapped = Project(m_held[i]);
        m_mercator.push_back(0.5 + mapped.x / static_cast<double>(kCoordinateDivisor));
        m_mercator.push_back(0.5 - mapped.y / static_cast<double>(kCoordinateDivisor));
    }
}

double TrackOutline::MaxDeviationPixels() const {
    return m_positions == 0 ? 0.0 : m_deviation / Pixel(Bounds{m_south, m_north, m_west, m_east});
}
