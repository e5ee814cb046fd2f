#include "conversion/glitches.h"

#include <algorithm>
#include <cmath>

#include "conversion/constants.h"

namespace {

constexpr double kMetresPerValue = 2 * kPi * kEarthRadiusMetres / static_cast<double>(kCoordinateDivisor);
constexpr double kRadiansPerValue = 2 * kPi / static_cast<double>(kCoordinateDivisor);

// The great-circle distance, by the haversine formula.
double GreatCircleMetres(const PointCodes& a, const PointCodes& b) {
    const double sinHalfLatitude =
        std::sin((static_cast<double>(b.latitude) - a.latitude) * (kRadiansPerValue / 2));
    const double sinHalfLongitude =
        std::sin((static_cast<double>(b.longitude) - a.longitude) * (kRadiansPerValue / 2));
    const double h = sinHalfLatitude * sinHalfLatitude + std::cos(a.latitude * kRadiansPerValue) *
                                                             std::cos(b.latitude * kRadiansPerValue) *
                                                             sinHalfLongitude * sinHalfLongitude;
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

template <class T>
T UpperMedian(T* values, std::size_t count) {
    if (count == 0) return T{};
    std::nth_element(values, values + count / 2, values + count);
    return values[count / 2];
}

}  // namespace

// A step of kLeastGlitchMetres or more has a side of at least this many
// values: its length is at most the square root of 2 times its larger side.
const std::uint32_t GlitchFinder::kLeastSide =
    static_cast<std::uint32_t>(GlitchFinder::kLeastGlitchMetres / (std::sqrt(2.0) * kMetresPerValue));

// The step is looked at closely when it is much longer than a step next to it.
void GlitchFinder::Consider(std::uint64_t step) {
    if (step < m_judgedTo) return;
    const std::uint32_t side = At(step).side;
    const std::uint32_t before = step >= 2 ? At(step - 1).side : 0;
    const std::uint32_t after = step + 1 < m_count ? At(step + 1).side : 0;
    if (side <= kNeighbourTimes * std::min(before, after)) return;
    if (m_waiting.empty()) m_nextDue = step + kLookAhead;
    m_waiting.push_back(step);
}

void GlitchFinder::JudgeDue(std::uint64_t upTo) {
    std::size_t judged = 0;
    while (judged < m_waiting.size() && m_waiting[judged] <= upTo) Judge(m_waiting[judged++]);
    m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(judged));
    m_nextDue = m_waiting.empty() ? kNever : m_waiting.front() + kLookAhead;
}

void GlitchFinder::Finish() {
    if (m_finished) return;
    m_finished = true;
    if (m_lastLong) Consider(m_count - 1);
    JudgeDue(kNever);
}

std::uint64_t GlitchFinder::Final() const {
    if (m_finished) return m_points + 1;
    // A glitch found at a step takes points from kMaxSpikePoints before it
    // on; the steps up to the last position are yet to be judged.
    std::uint64_t open = m_count == 0 ? 0 : m_count - 1;
    if (!m_waiting.empty()) open = std::min(open, m_waiting.front());
    return open <= kMaxSpikePoints ? 1 : Number(open - kMaxSpikePoints);
}

std::vector<Glitch> GlitchFinder::TakeFound() { return std::move(m_found); }

std::uint64_t GlitchFinder::Number(std::uint64_t index) const {
    const auto before = std::upper_bound(m_above90.begin(), m_above90.end(), index) - m_above90.begin();
    return index + 1 + static_cast<std::uint64_t>(before);
}

double GlitchFinder::Metres(std::uint64_t from, std::uint64_t to) const {
    return GreatCircleMetres(At(from).codes, At(to).codes);
}

double GlitchFinder::StepsMetres(std::uint64_t first, std::uint64_t last) const {
    double metres = 0.0;
    for (std::uint64_t step = first; step <= last; ++step) metres += Metres(step - 1, step);
    return metres;
}

double GlitchFinder::Pace(std::uint64_t first, std::uint64_t last) const {
    double steps[kPaceSteps];
    std::size_t count = 0;
    for (std::uint64_t step = std::max<std::uint64_t>(first, 1); step <= last && step < m_count; ++step) {
        steps[count++] = Metres(step - 1, step);
    }
    return UpperMedian(steps, count);
}

std::uint32_t GlitchFinder::SidePace(std::uint64_t first, std::uint64_t last) const {
    std::uint32_t sides[kPaceSteps];
    std::size_t count = 0;
    for (std::uint64_t step = std::max<std::uint64_t>(first, 1); step <= last && step < m_count; ++step) {
        sides[count++] = At(step).side;
    }
    return UpperMedian(sides, count);
}

void GlitchFinder::Judge(std::uint64_t step) {
    if (step < m_judgedTo || step >= m_count) return;
    const std::uint64_t paceFrom = step > kPaceSteps ? step - kPaceSteps : 1;
    // First a look by the sides: a glitch goes farther from the point before
    // it than kFarTimes the pace before it, and its side is within a factor
    // of its cosine and the square root of 2 of its length.
    std::uint32_t farthestSide = 0;
    const PointCodes& from = At(step - 1).codes;
    for (std::uint64_t at = step; at < step + kMaxSpikePoints && at < m_count; ++at) {
        const PointCodes& to = At(at).codes;
        const std::uint32_t north = std::max(to.latitude, from.latitude) - std::min(to.latitude, from.latitude);
        const std::uint32_t east = std::max(to.longitude, from.longitude) - std::min(to.longitude, from.longitude);
        farthestSide = std::max({farthestSide, north, east});
    }
    const double cosine = std::cos(std::max(from.latitude, At(step).codes.latitude) * kRadiansPerValue);
    if (std::sqrt(2.0) * farthestSide <= kFarTimes * cosine * SidePace(paceFrom, step - 1)) return;

    const double paceBefore = Pace(paceFrom, step - 1);
    // A spike: the track comes back to where it left, within kMaxSpikePoints.
    double out = 0.0;
    for (std::uint64_t back = step + 1; back <= step + kMaxSpikePoints && back < m_count; ++back) {
        out = std::max(out, Metres(step - 1, back - 1));
        const double home = Metres(step - 1, back);
        if (home > kBackShare * out) continue;
        const double pace = std::max(paceBefore, Pace(back + 1, back + kPaceSteps));
        if (out > kLeastGlitchMetres && out > kFarTimes * pace) {
            Found({GlitchKind::spike, Number(step), Number(back - 1), out, StepsMetres(step, back) - home}, step,
                  back - 1);
        }
        return;
    }
    // A jump, or the first or last few points far from the rest.
    const double metres = Metres(step - 1, step);
    const double pace = std::max(paceBefore, Pace(step + 1, step + kPaceSteps));
    if (metres <= kLeastGlitchMetres || metres <= kFarTimes * pace) return;
    const std::uint64_t after = m_count - step;  // the positions from the step's end on, so far
    if (step <= kMaxSpikePoints && after > step) {
        Found({GlitchKind::spike, Number(0), Number(step - 1), metres, StepsMetres(1, step)}, 0, step - 1);
    } else if (m_finished && after <= kMaxSpikePoints && step > after) {
        Found({GlitchKind::spike, Number(step), Number(m_count - 1), metres, StepsMetres(step, m_count - 1)}, step,
              m_count - 1);
    } else {
        Found({GlitchKind::jump, Number(step - 1), Number(step), metres, metres}, step - 1, step - 1);
    }
}

// The glitch's positions are those from firstIndex to lastIndex (a spike's),
// and the track goes on with the step after lastIndex: a jump's lastIndex
// is the position it leaves.
void GlitchFinder::Found(const Glitch& glitch, std::uint64_t firstIndex, std::uint64_t lastIndex) {
    m_judgedTo = lastIndex + 2;
    m_found.push_back(glitch);
    m_report.addedMetres += glitch.addedMetres;
    if (glitch.kind == GlitchKind::spike) {
        ++m_report.spikes;
        m_report.spikePositions += lastIndex + 1 - firstIndex;
        if (m_report.firstSpikes.size() < GlitchReport::kNamed) m_report.firstSpikes.push_back(glitch);
    } else {
        ++m_report.jumps;
        if (m_report.firstJumps.size() < GlitchReport::kNamed) m_report.firstJumps.push_back(glitch);
    }
}
