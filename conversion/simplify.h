// Simplifying a track: leaving out points while every point left out lies
// within a tolerance of the line through the points kept.
//
// Distances are measured on a sphere of the Earth's mean radius, from a point
// to the great-circle arc between two kept points (to the nearer end where
// the point lies beyond one): exact on the sphere, whose distances differ
// from those on the WGS 84 ellipsoid by less than 0.5 %. The points are kept
// as unit vectors in 32-bit fixed point, a few millimetres apart at most.
//
// Douglas–Peucker picks the points kept: the farthest point of a stretch is
// kept when it lies beyond the tolerance and the stretch split there; then
// each kept point is left out again where the line that skips it still
// passes within the tolerance of every point left out between its
// neighbours. Memory: 20 bytes a point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/track_record.h"

// The great-circle distance, in metres, of point from the arc from a to b
// (from a, when a and b are one point).
double DistanceToArcMetres(const PointCodes& point, const PointCodes& a, const PointCodes& b);

class TrackSimplifier {
public:
    explicit TrackSimplifier(double toleranceMetres);
    ~TrackSimplifier();

    // The track's next point that passes the point filter, in order. A point
    // above 90 degrees is no position: it is kept, and the positions on
    // either side are simplified as one line.
    void Add(const PointCodes& point);

    // The next point added starts a new segment, simplified as a line of its
    // own: its first and last positions are kept.
    void NewSegment();

    // Decides which points are kept.
    void Finish();

    // After Finish: calls kept(index, point) for each point kept, in order,
    // index counting the points added from 0.
    template <class Kept>
    void ForEachKept(Kept kept) const {
        for (std::uint64_t i = 0; i < m_count; ++i) {
            if (IsKept(i)) kept(i, CodesAt(i));
        }
    }

    std::uint64_t Count() const { return m_count; }
    // The index of each segment's first point but the first's.
    const std::vector<std::uint64_t>& Segments() const { return m_segments; }
    std::uint64_t KeptCount() const { return m_keptCount; }

private:
    struct Vector {
        std::int32_t x, y, z;
        // A point above 90 degrees, no position, is kept as no vector.
        bool IsPosition() const { return x != 0 || y != 0 || z != 0; }
    };
    // Points are kept in blocks of this many; only the last block grows, so
    // a short track takes little memory and a long one is never copied whole.
    static constexpr std::size_t kBlockPoints = 65536;
    struct Block {
        std::vector<PointCodes> codes;
        std::vector<Vector> vectors;
    };

    const PointCodes& CodesAt(std::uint64_t i) const { return m_blocks[i / kBlockPoints]->codes[i % kBlockPoints]; }
    const Vector& VectorAt(std::uint64_t i) const { return m_blocks[i / kBlockPoints]->vectors[i % kBlockPoints]; }
    bool IsKept(std::uint64_t i) const { return (m_kept[i / 64] >> (i % 64)) & 1u; }
    bool IsPositionAt(std::uint64_t i) const { return VectorAt(i).IsPosition(); }
    void Keep(std::uint64_t i, bool kept);
    void FinishSegment(std::uint64_t begin, std::uint64_t end);
    void SimplifyRun(std::uint64_t first, std::uint64_t last);
    bool WithinTolerance(std::uint64_t from, std::uint64_t to) const;

    double m_tolerance;  // in radians of the sphere
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<std::uint64_t> m_kept;  // a bit a point
    std::uint64_t m_count = 0;
    std::uint64_t m_keptCount = 0;
    std::vector<std::uint64_t> m_segments;
};
