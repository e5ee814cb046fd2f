#include "conversion/simplify.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "conversion/constants.h"

namespace {

// Unit vectors are kept as multiples of 2^-30.
constexpr double kVectorScale = 1073741824.0;

struct Vector3 {
    double x, y, z;
};

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double ChordSquared(const Vector3& a, const Vector3& b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

Vector3 UnitVector(const PointCodes& point) {
    constexpr double kRadians = kPi / 180.0;
    const double latitude = DecodeCoordinate(point.latitude) * kRadians;
    const double longitude = DecodeCoordinate(point.longitude) * kRadians;
    const double cosLatitude = std::cos(latitude);
    return {cosLatitude * std::cos(longitude), cosLatitude * std::sin(longitude), std::sin(latitude)};
}

// A unit vector kept in fixed point (TrackSimplifier::Vector), in doubles.
template <class Kept>
Vector3 Unscaled(const Kept& v) {
    return Vector3{v.x * (1 / kVectorScale), v.y * (1 / kVectorScale), v.z * (1 / kVectorScale)};
}

// The arc from a to b, set up to measure many points' distances from it.
class Arc {
public:
    Arc(const Vector3& a, const Vector3& b) : m_a(a), m_b(b) {
        const Vector3 n = Cross(a, b);
        const double nSquared = Dot(n, n);
        // Arcs shorter than a micrometre are a point.
        m_point = nSquared <= 1e-26;
        const double scale = m_point ? 0.0 : 1.0 / std::sqrt(nSquared);
        m_normal = {n.x * scale, n.y * scale, n.z * scale};
        // p lies beside the arc when (a x p) . n >= 0 and (p x b) . n >= 0,
        // that is p . (n x a) >= 0 and p . (b x n) >= 0.
        m_afterA = Cross(n, a);
        m_beforeB = Cross(b, n);
    }

    // A key of p's distance from the arc, growing with the angle d between
    // them: sin d up to 90 degrees, more beyond.
    double DistanceKey(const Vector3& p) const {
        if (!m_point && Dot(p, m_afterA) >= 0 && Dot(p, m_beforeB) >= 0) {
            // Beside the arc: the sine of its distance from the great circle.
            return std::fabs(Dot(p, m_normal));
        }
        // Beyond an end: the nearer end, from the chord c = 2 sin(d/2).
        const double chordSquared = std::min(ChordSquared(p, m_a), ChordSquared(p, m_b));
        if (chordSquared > 2.0) return 1.0 + chordSquared;
        return std::sqrt(chordSquared * (1.0 - chordSquared / 4.0));
    }

private:
    Vector3 m_a, m_b, m_normal, m_afterA, m_beforeB;
    bool m_point;
};

double KeyToMetres(double key) { return (key > 1.0 ? kPi / 2 : std::asin(key)) * kEarthRadiusMetres; }

}  // namespace

double DistanceToArcMetres(const PointCodes& point, const PointCodes& a, const PointCodes& b) {
    const double key = Arc(UnitVector(a), UnitVector(b)).DistanceKey(UnitVector(point));
    if (key > 1.0) return 2 * std::asin(std::min(1.0, std::sqrt(key - 1.0) / 2)) * kEarthRadiusMetres;
    return KeyToMetres(key);
}

// Points are kept a few millimetres from where they are: the line keeps this
// far inside the tolerance, so that rounding never takes a point beyond it.
constexpr double kRoundingMetres = 0.01;

TrackSimplifier::TrackSimplifier(double toleranceMetres)
    : m_tolerance(std::sin(std::clamp((toleranceMetres - kRoundingMetres) / kEarthRadiusMetres, 0.0, kMaxToleranceRadians))) {}

TrackSimplifier::~TrackSimplifier() = default;

void TrackSimplifier::Add(const PointCodes& point) {
    if (m_count % kBlockPoints == 0) m_blocks.push_back(std::make_unique<Block>());
    if (m_count % 64 == 0) m_kept.push_back(0);
    Block& block = *m_blocks.back();
    block.codes.push_back(point);
    ++m_count;
    if (point.latitude >= kFirstValueAbove90) {
        block.vectors.push_back(Vector{0, 0, 0});  // no position: always kept
        Keep(m_count - 1, true);
        return;
    }
    const Vector3 v = UnitVector(point);
    block.vectors.push_back(Vector{static_cast<std::int32_t>(std::lround(v.x * kVectorScale)),
                                   static_cast<std::int32_t>(std::lround(v.y * kVectorScale)),
                                   static_cast<std::int32_t>(std::lround(v.z * kVectorScale))});
}

void TrackSimplifier::Keep(std::uint64_t i, bool kept) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (kept == IsKept(i)) return;
    m_kept[i / 64] ^= bit;
    if (kept) ++m_keptCount;
    else --m_keptCount;
}

void TrackSimplifier::NewSegment() {
    if (m_count > 0 && (m_segments.empty() || m_segments.back() != m_count)) m_segments.push_back(m_count);
}

void TrackSimplifier::Finish() {
    std::uint64_t from = 0;
    for (const std::uint64_t next : m_segments) {
        FinishSegment(from, next);
        from = next;
    }
    FinishSegment(from, m_count);
}

// Simplifies the points from begin to before end as a line of their own.
void TrackSimplifier::FinishSegment(std::uint64_t begin, std::uint64_t end) {
    std::uint64_t first = begin;
    while (first < end && !IsPositionAt(first)) ++first;
    if (first == end) return;
    std::uint64_t last = end - 1;
    while (!IsPositionAt(last)) --last;
    Keep(first, true);
    Keep(last, true);
    SimplifyRun(first, last);

    // A point kept is left out again where the line from the point kept
    // before it to the one after it passes close enough to every point
    // between them.
    auto nextKeptPosition = [&](std::uint64_t from) {
        for (std::uint64_t i = from + 1; i <= last; ++i) {
            if (IsKept(i) && IsPositionAt(i)) return i;
        }
        return last;
    };
    std::uint64_t before = first;
    std::uint64_t current = nextKeptPosition(before);
    while (current != last) {
        const std::uint64_t after = nextKeptPosition(current);
        if (WithinTolerance(before, after)) {
            Keep(current, false);
        } else {
            before = current;
        }
        current = after;
    }
}

// Douglas-Peucker over the positions from first to last, both kept, with an
// explicit stack: a track may have millions of points.
void TrackSimplifier::SimplifyRun(std::uint64_t first, std::uint64_t last) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches{{first, last}};
    while (!stretches.empty()) {
        const auto [from, to] = stretches.back();
        stretches.pop_back();
        if (to - from < 2) continue;
        const Arc arc(Unscaled(VectorAt(from)), Unscaled(VectorAt(to)));
        double farthest = -1.0;
        std::uint64_t at = from;
        for (std::uint64_t i = from + 1; i < to; ++i) {
            const Vector& v = VectorAt(i);
            if (!v.IsPosition()) continue;
            const double key = arc.DistanceKey(Unscaled(v));
            if (key > farthest) {
                farthest = key;
                at = i;
            }
        }
        if (farthest > m_tolerance) {
            Keep(at, true);
            stretches.emplace_back(from, at);
            stretches.emplace_back(at, to);
        }
    }
}

bool TrackSimplifier::WithinTolerance(std::uint64_t from, std::uint64_t to) const {
    const Arc arc(Unscaled(VectorAt(from)), Unscaled(VectorAt(to)));
    for (std::uint64_t i = from + 1; i < to; ++i) {
        const Vector& v = VectorAt(i);
        if (!v.IsPosition()) continue;
        if (arc.DistanceKey(Unscaled(v)) > m_tolerance) return false;
    }
    return true;
}
