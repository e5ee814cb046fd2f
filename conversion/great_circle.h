// The great-circle distance between two points of a track, on a sphere of
// the Earth's mean radius.
#pragma once

#include <algorithm>
#include <cmath>

#include "conversion/constants.h"
#include "conversion/track_record.h"

// The angle between from and to, in radians, by the haversine formula, given
// the cosines of their latitudes (which a caller stepping along a track
// finds once a point).
inline double HaversineRadians(const PointCodes& from, const PointCodes& to, double cosFrom, double cosTo) {
    const double sinHalfLatitude = std::sin((static_cast<double>(to.latitude) - from.latitude) * (kRadiansPerValue / 2));
    const double sinHalfLongitude =
        std::sin((static_cast<double>(to.longitude) - from.longitude) * (kRadiansPerValue / 2));
    const double h = sinHalfLatitude * sinHalfLatitude + cosFrom * cosTo * sinHalfLongitude * sinHalfLongitude;
    return 2 * std::asin(std::min(1.0, std::sqrt(h)));
}

inline double GreatCircleMetres(const PointCodes& from, const PointCodes& to) {
    return kEarthRadiusMetres * HaversineRadians(from, to, std::cos(from.latitude * kRadiansPerValue),
                                                 std::cos(to.latitude * kRadiansPerValue));
}
