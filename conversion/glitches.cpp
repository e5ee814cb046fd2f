#include "conversion/glitches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "conversion/constants.h"
#include "conversion/great_circle.h"

namespace {

constexpr double kMetresPerValue = kEarthRadiusMetres * kRadiansPerValue;

// A step of kLeastGlitchMetres or more has a side of at least this many
// values: its length is at most the square root of 2 times its larger side
// (the longitude's side shrinks with the cosine of the latitude).
constexpr std::uint32_t kLeastSide =
    static_cast<std::uint32_t>(GlitchFinder::kLeastGlitchMetres / (1.4142135623730951 * kMetresPerValue));

// The points scanned at a time for a long step.
constexpr std::size_t kStretch = 64;
// The positions kept before the first step waiting, for its context.
constexpr std::size_t kKeptBefore = 2 * (GlitchFinder::kPaceSteps + GlitchFinder::kMaxSpikePoints) + 4;

bool IsPosition(const PointCodes& point) { return point.latitude < kFirstValueAbove90; }

std::uint32_t Side(const PointCodes& from, const PointCodes& to) {
    const std::uint32_t north = std::max(from.latitude, to.latitude) - std::min(from.latitude, to.latitude);
    const std::uint32_t east = std::max(from.longitude, to.longitude) - std::min(from.longitude, to.longitude);
    return std::max(north, east);
}

// Whether a step between the count points from points on, or from the point
// before them, has a side of kLeastSide or more: values lie below 2^31, so
// that their differences fit in 32 bits with their sign.
bool AnyLongSide(const PointCodes* points, std::size_t count) {
    // In this form GCC and Clang make vector code of it.
    const PointCodes* const before = points - 1;
    std::uint32_t any = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t north = points[i].latitude - before[i].latitude + (kLeastSide - 1);
        const std::uint32_t east = points[i].longitude - before[i].longitude + (kLeastSide - 1);
        any |= static_cast<std::uint32_t>(north > 2 * (kLeastSide - 1)) |
               static_cast<std::uint32_t>(east > 2 * (kLeastSide - 1));
    }
    return any != 0;
}

template <class T>
T UpperMedian(T* values, std::size_t count) {
    if (count == 0) return T{};
    std::nth_element(values, values + count / 2, values + count);
    return values[count / 2];
}

}  // namespace

void GlitchFinder::Add(const PointCodes* points, std::size_t count) {
    if (count == 0) return;
    m_block = points;
    m_blockCount = count;
    Scan(m_tail.size());
    JudgeWaiting();
    // Only the points the steps waiting need are kept, and a few before.
    const std::uint64_t open = m_waiting.empty() ? m_lastNumber : std::min(m_lastNumber, m_waiting.front());
    std::size_t keepAt = open > m_base ? static_cast<std::size_t>(open - m_base) : 0;
    for (std::size_t positions = 0; keepAt > 0 && positions < kKeptBefore;) {
        if (IsPosition(At(--keepAt))) ++positions;
    }
    const std::uint64_t keepFrom = m_base + keepAt;
    std::vector<PointCodes> tail;
    tail.reserve(kKeptBefore + GlitchFinder::kLookAhead);
    for (std::size_t at = static_cast<std::size_t>(keepFrom - m_base); at < Size(); ++at) tail.push_back(At(at));
    m_tail = std::move(tail);
    m_base = keepFrom;
    m_block = nullptr;
    m_blockCount = 0;
}

// Scans the points from index from on, all of them in the block.
void GlitchFinder::Scan(std::size_t from) {
    const std::size_t size = Size();
    if (!m_started) {
        while (from < size && !IsPosition(At(from))) ++from;
        if (from == size) return;
        m_started = true;
        m_firstNumber = m_base + from;
        m_last = At(from);
        m_lastNumber = m_base + from;
        ++from;
    }
    const std::size_t blockStart = m_tail.size();
    while (from < size) {
        const std::size_t to = std::min(size, from + kStretch);
        // A stretch right after the last position scanned, whose step was
        // short, of short steps only, that ends on a position: its last step
        // is what a later step looks back on (its side below kLeastSide, as
        // the one before it). The step into the block's first point is looked
        // at on its own.
        const std::size_t inBlock = from == blockStart ? 1 : 0;
        if (m_lastNumber + 1 == m_base + from && m_side < kLeastSide && IsPosition(At(to - 1)) &&
            (inBlock == 0 || Side(m_last, At(from)) < kLeastSide) &&
            !AnyLongSide(&At(from + inBlock), to - from - inBlock)) {
            m_side = m_sideBefore = Side(At(to - 2), At(to - 1));
            m_last = At(to - 1);
            m_lastNumber = m_base + to - 1;
        } else {
            ScanExactly(from, to);
        }
        from = to;
    }
}

// Step by step: each long step is considered once the step after it is known.
void GlitchFinder::ScanExactly(std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) {
        const PointCodes& point = At(at);
        if (!IsPosition(point)) continue;
        const std::uint32_t side = Side(m_last, point);
        if (m_side >= kLeastSide) Consider(m_lastNumber, m_sideBefore, m_side, side);
        m_sideBefore = m_side;
        m_side = side;
        m_last = point;
        m_lastNumber = m_base + at;
    }
}

// The step ending at the position numbered number is looked at closely when
// it is much longer than a step next to it (the first step has none before it).
void GlitchFinder::Consider(std::uint64_t number, std::uint32_t before, std::uint32_t side, std::uint32_t after) {
    if (number <= m_judgedTo) return;
    if (side <= kNeighbourTimes * std::min(before, after)) return;
    m_waiting.push_back(number);
}

void GlitchFinder::JudgeWaiting() {
    std::size_t judged = 0;
    Context context;
    for (; judged < m_waiting.size(); ++judged) {
        if (m_waiting[judged] <= m_judgedTo) continue;
        if (!Gather(m_waiting[judged], context)) break;
        Judge(context);
    }
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(judged));
}

void GlitchFinder::Finish() {
    if (m_finished) return;
    m_finished = true;
    if (m_started && m_side >= kLeastSide) {
        Consider(m_lastNumber, m_sideBefore, m_side, 0);
    }
    JudgeWaiting();
}

// The positions around the step ending at number: false while fewer than
// kLookAhead follow it and more may come.
bool GlitchFinder::Gather(std::uint64_t number, Context& context) const {
    const std::size_t end = static_cast<std::size_t>(number - m_base);
    std::size_t before = 0;
    std::size_t at = end;
    std::size_t firstAt = end;
    while (at > 0 && before < kPaceSteps + 1) {
        if (IsPosition(At(--at))) {
            ++before;
            firstAt = at;
        }
    }
    context.size = 0;
    for (at = firstAt; at < Size() && context.size < Context::kSize; ++at) {
        if (!IsPosition(At(at))) continue;
        if (at == end) context.end = context.size;
        context.at[context.size] = At(at);
        context.number[context.size++] = m_base + at;
    }
    return m_finished || context.size - context.end > kLookAhead;
}

void GlitchFinder::Judge(const Context& c) {
    const std::size_t end = c.end;
    const std::size_t size = c.size;
    // A track of a few points has no pace to judge by.
    if (end == 0 || size < kLeastContext) return;
    auto metres = [&c](std::size_t from, std::size_t to) { return GreatCircleMetres(c.at[from], c.at[to]); };
    auto pace = [&](std::size_t first, std::size_t last) {  // the steps ending at first to last
        double steps[kPaceSteps];
        std::size_t count = 0;
        for (std::size_t step = std::max<std::size_t>(first, 1); step <= last && step < size; ++step) {
            steps[count++] = metres(step - 1, step);
        }
        return UpperMedian(steps, count);
    };
    const std::size_t paceFrom = end > kPaceSteps ? end - kPaceSteps : 1;

    // First a cheap look: on a plane at the step's start, the farthest the
    // next points go, against the pace before. Off by far less than the
    // margin of 2 for any glitch a few hundred km across.
    {
        const PointCodes& from = c.at[end - 1];
        const double cosine = std::cos(from.latitude * kRadiansPerValue);
        auto planeSquared = [&](const PointCodes& a, const PointCodes& b) {
            const double north = static_cast<double>(b.latitude) - a.latitude;
            const double east = cosine * (static_cast<double>(b.longitude) - a.longitude);
            return north * north + east * east;
        };
        double farthest = 0.0;
        for (std::size_t at = end; at < end + kMaxSpikePoints && at < size; ++at) {
            farthest = std::max(farthest, planeSquared(from, c.at[at]));
        }
        double steps[kPaceSteps];
        std::size_t count = 0;
        for (std::size_t step = paceFrom; step < end; ++step) steps[count++] = planeSquared(c.at[step - 1], c.at[step]);
        const double paceSquared = UpperMedian(steps, count);
        constexpr double kMargin = 2.0;
        if (farthest * (kMargin * kMargin) <= kFarTimes * kFarTimes * paceSquared) return;
    }

    const double paceBefore = pace(paceFrom, end - 1);
    // A spike: the track comes back to where it left, within kMaxSpikePoints.
    double out = 0.0;
    for (std::size_t back = end + 1; back <= end + kMaxSpikePoints && back < size; ++back) {
        out = std::max(out, metres(end - 1, back - 1));
        const double home = metres(end - 1, back);
        if (home > kBackShare * out) continue;
        const double around = std::max(paceBefore, pace(back + 1, back + kPaceSteps));
        if (out > kLeastGlitchMetres && out > kFarTimes * around) {
            double added = -home;
            for (std::size_t step = end; step <= back; ++step) added += metres(step - 1, step);
            Found({GlitchKind::spike, c.number[end], c.number[back - 1], out, added}, c.number[back], back - end);
        }
        return;
    }
    // A jump, or the first or last few points far from the rest.
    const double step = metres(end - 1, end);
    if (step <= kLeastGlitchMetres || step <= kFarTimes * std::max(paceBefore, pace(end + 1, end + kPaceSteps))) return;
    const std::size_t after = size - end;  // the positions from the step's end on, when they are all here
    if (c.number[0] == m_firstNumber && m_judgedTo == 0 && end <= kMaxSpikePoints && (!m_finished || after > end)) {
        double added = 0.0;
        for (std::size_t at = 1; at <= end; ++at) added += metres(at - 1, at);
        Found({GlitchKind::spike, c.number[0], c.number[end - 1], step, added}, c.number[end], end);
    } else if (m_finished && c.number[size - 1] == m_lastNumber && after <= kMaxSpikePoints && end > after) {
        double added = 0.0;
        for (std::size_t at = end; at < size; ++at) added += metres(at - 1, at);
        Found({GlitchKind::spike, c.number[end], c.number[size - 1], step, added}, c.number[size - 1], after);
    } else {
        Found({GlitchKind::jump, c.number[end - 1], c.number[end], step, step}, c.number[end], 0);
    }
}

void GlitchFinder::Found(const Glitch& glitch, std::uint64_t judgedTo, std::uint64_t positions) {
    m_judgedTo = judgedTo;
    m_found.push_back(glitch);
    m_report.addedMetres += glitch.addedMetres;
    if (glitch.kind == GlitchKind::spike) {
        ++m_report.spikes;
        m_report.spikePositions += positions;
        if (m_report.firstSpikes.size() < GlitchReport::kNamed) m_report.firstSpikes.push_back(glitch);
    } else {
        ++m_report.jumps;
        if (m_report.firstJumps.size() < GlitchReport::kNamed) m_report.firstJumps.push_back(glitch);
    }
}

std::vector<Glitch> GlitchFinder::TakeFound() { return std::move(m_found); }

std::uint64_t GlitchFinder::Final() const {
    if (m_finished) return ~std::uint64_t{0};
    if (!m_started) return m_base;
    // A glitch found at a step takes positions from kMaxSpikePoints before
    // its end on; the step ending at the last position is yet to be looked at.
    std::uint64_t open = m_lastNumber;
    if (!m_waiting.empty()) open = std::min(open, m_waiting.front());
    std::size_t at = static_cast<std::size_t>(open - m_base);
    for (std::size_t positions = 0; at > 0 && positions < kMaxSpikePoints;) {
        if (IsPosition(At(--at))) ++positions;
    }
    return m_base + at;
}
