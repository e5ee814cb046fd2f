#include "conversion/track_outline.h"

#include <algorithm>
#include <cmath>

namespace {

TrackPoint Decode(const PointCodes& point) {
    return TrackPoint{DecodeCoordinate(point.latitude), DecodeCoordinate(point.longitude)};
}

}  // namespace

TrackOutline::TrackOutline(std::size_t maxDrawn) : m_maxDrawn(std::max<std::size_t>(maxDrawn, 2)) {}

// The haversine formula, the cosine of the step's end kept for the next step.
double TrackOutline::LongStepKm(const PointCodes& from, const PointCodes& to) {
    const double cosFrom = m_cosOf == from.latitude ? m_cos : std::cos(from.latitude * kRadiansPerValue);
    m_cosOf = to.latitude;
    m_cos = std::cos(to.latitude * kRadiansPerValue);
    const double sinHalfLatitude = std::sin((static_cast<double>(to.latitude) - from.latitude) * (kRadiansPerValue / 2));
    const double sinHalfLongitude =
        std::sin((static_cast<double>(to.longitude) - from.longitude) * (kRadiansPerValue / 2));
    const double h = sinHalfLatitude * sinHalfLatitude + cosFrom * m_cos * sinHalfLongitude * sinHalfLongitude;
    return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

void TrackOutline::SetReference(std::int64_t middleTwice) {
    const double latitude = static_cast<double>(middleTwice) * (kRadiansPerValue / 2);
    m_referenceTwice = middleTwice;
    m_referenceCos = std::cos(latitude);
    m_referenceSin = std::sin(latitude);
}

// A point that thinning keeps, for now: when the drawn points are as many as
// they may be, every other one goes, and from now on every other point of
// those that would have been drawn.
void TrackOutline::DrawOffered(const PointCodes& point) {
    if (m_drawn.size() == 4 * m_maxDrawn) {
        for (std::size_t from = 4, to = 2; from < m_drawn.size(); from += 4, to += 2) {
            m_drawn[to] = m_drawn[from];
            m_drawn[to + 1] = m_drawn[from + 1];
        }
        m_drawn.resize(2 * m_maxDrawn);
        m_stride *= 2;
        m_lastDrawn = (m_offered & (m_stride - 1)) == 0;
        if (!m_lastDrawn) return;
    }
    AddDrawn(point);
}

void TrackOutline::AddDrawn(const PointCodes& point) {
    const TrackPoint decoded = Decode(point);
    m_drawn.push_back(decoded.latitude);
    m_drawn.push_back(decoded.longitude);
}

void TrackOutline::Finish() {
    if (m_offered == 0 || m_lastDrawn) return;
    // When the drawn points are as many as they may be, the last point takes
    // the place of the one before it.
    if (m_drawn.size() == 4 * m_maxDrawn) m_drawn.resize(m_drawn.size() - 2);
    AddDrawn(m_lastOffered);
    m_lastDrawn = true;
}
