#include "conversion/track_outline.h"

#include <algorithm>
#include <cmath>

namespace {

// The mean Earth radius (IUGG), for great-circle distances on a sphere.
constexpr double kEarthRadiusKm = 6371.0088;

double Radians(double degrees) { return degrees * (3.14159265358979323846 / 180.0); }

TrackPoint Decode(const PointCodes& point) {
    return TrackPoint{DecodeCoordinate(point.latitude), DecodeCoordinate(point.longitude)};
}

// Haversine distance between two points, in km.
double GreatCircleKm(const TrackPoint& a, const TrackPoint& b) {
    const double dLat = Radians(b.latitude - a.latitude);
    const double dLon = Radians(b.longitude - a.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(Radians(a.latitude)) * std::cos(Radians(b.latitude)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace

TrackOutline::TrackOutline(std::size_t maxDrawn) : m_maxDrawn(std::max<std::size_t>(maxDrawn, 2)) {}

void TrackOutline::Measure(const PointCodes& codes) {
    const TrackPoint point = Decode(codes);
    if (m_positions == 0) {
        m_south = m_north = point.latitude;
        m_west = m_east = point.longitude;
    } else {
        m_lengthKm += GreatCircleKm(m_lastMeasured, point);
        m_south = std::min(m_south, point.latitude);
        m_north = std::max(m_north, point.latitude);
        m_west = std::min(m_west, point.longitude);
        m_east = std::max(m_east, point.longitude);
    }
    m_lastMeasured = point;
    ++m_positions;
}

void TrackOutline::Draw(const PointCodes& codes) {
    const TrackPoint point = Decode(codes);
    m_lastDrawn = m_offered % m_stride == 0;
    if (m_lastDrawn && m_drawn.size() == 4 * m_maxDrawn) {
        // Every other point drawn so far goes, and from now on every other
        // point of those that would have been drawn.
        for (std::size_t from = 4, to = 2; from < m_drawn.size(); from += 4, to += 2) {
            m_drawn[to] = m_drawn[from];
            m_drawn[to + 1] = m_drawn[from + 1];
        }
        m_drawn.resize(2 * m_maxDrawn);
        m_stride *= 2;
        m_lastDrawn = m_offered % m_stride == 0;
    }
    if (m_lastDrawn) {
        m_drawn.push_back(point.latitude);
        m_drawn.push_back(point.longitude);
    }
    m_lastOffered = point;
    ++m_offered;
}

void TrackOutline::Finish() {
    if (m_offered == 0 || m_lastDrawn) return;
    // When the drawn points are as many as they may be, the last point takes
    // the place of the one before it.
    if (m_drawn.size() == 4 * m_maxDrawn) m_drawn.resize(m_drawn.size() - 2);
    m_drawn.push_back(m_lastOffered.latitude);
    m_drawn.push_back(m_lastOffered.longitude);
    m_lastDrawn = true;
}
