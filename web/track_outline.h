// What the page shows of a track besides its text: the points that have a
// position (those GPX, KML and GeoJSON hold), their great-circle length and
// bounding box, and a thinned copy of them for drawing.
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

    // The file's next bytes, in the pieces TrackStream::Feed is given.
    void Feed(const unsigned char* bytes, std::size_t size);

    // Adds the last point to the drawn ones, when thinning left it out.
    void Finish();

    std::uint64_t Positions() const { return m_positions; }
    double LengthKm() const { return m_lengthKm; }
    // Valid when Positions() > 0.
    double South() const { return m_south; }
    double North() const { return m_north; }
    double West() const { return m_west; }
    double East() const { return m_east; }
    // Latitude, longitude, latitude, longitude... of the points to draw.
    const std::vector<double>& Drawn() const { return m_drawn; }

private:
    void AddRecord(const unsigned char* record);

    std::size_t m_maxDrawn;
    std::uint64_t m_offset = 0;  // bytes fed so far
    unsigned char m_partial[kTrackRecordSize] = {};
    std::size_t m_partialSize = 0;

    std::uint64_t m_positions = 0;
    double m_lengthKm = 0.0;
    double m_south = 0.0, m_north = 0.0, m_west = 0.0, m_east = 0.0;
    TrackPoint m_last{};

    std::vector<double> m_drawn;
    std::uint64_t m_stride = 1;  // every m_stride-th position is drawn
    bool m_lastDrawn = false;
};
