// What a front end shows of a track besides its text: the points that have a
// position (those GPX, KML and GeoJSON hold), their great-circle length and
// bounding box, and a thinned copy of the points written, for drawing.
// TrackStream (track_stream.h) feeds it as it reads the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/track_record.h"

class TrackOutline {
public:
    // At most 2 * maxDrawn points are kept for drawing, evenly spaced along
    // the track, with its first and its last point (maxDrawn at least 2).
    explicit TrackOutline(std::size_t maxDrawn);

    // The track's next position (a point that passes the point filter, with a
    // latitude of 90 degrees or less): measured.
    void Measure(const PointCodes& point);

    // The next position written: drawn, unless thinning leaves it out.
    void Draw(const PointCodes& point);

    // Adds the last point written to the drawn ones, when thinning left it out.
    void Finish();

    std::uint64_t Positions() const { return m_positions; }
    // The great-circle length, in km, on a sphere of the Earth's mean radius.
    double LengthKm() const { return m_lengthKm; }
    // In degrees; valid when Positions() > 0.
    double South() const { return m_south; }
    double North() const { return m_north; }
    double West() const { return m_west; }
    double East() const { return m_east; }
    // Latitude, longitude, latitude, longitude... of the points to draw.
    const std::vector<double>& Drawn() const { return m_drawn; }

private:
    std::size_t m_maxDrawn;

    std::uint64_t m_positions = 0;
    double m_lengthKm = 0.0;
    double m_south = 0.0, m_north = 0.0, m_west = 0.0, m_east = 0.0;
    TrackPoint m_lastMeasured{};

    std::vector<double> m_drawn;
    std::uint64_t m_offered = 0;  // points offered for drawing so far
    std::uint64_t m_stride = 1;   // every m_stride-th point offered is drawn
    TrackPoint m_lastOffered{};
    bool m_lastDrawn = false;
};
