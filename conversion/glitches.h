// Finding a track's glitches from its geometry alone: the logs hold no time.
//
// A spike: one point, or up to kMaxSpikePoints together, that leaves the
// track and comes back, by far more than the track's own steps around it; a
// first or last few points far from the rest (a cold start) count too. A
// jump: a step far longer than the track's steps around it, after which the
// track goes on from where it landed (the logger off, the sky lost).
//
// "Far" is judged against the pace of the track on either side: the median
// of up to kPaceSteps steps before the glitch and of as many after it, the
// larger of the two (so that a walk that turns into a drive, or the first
// long step of a ferry, is judged by the faster pace). A glitch is more than
// kFarTimes that pace and more than kLeastGlitchMetres. A step is looked at
// that closely only when it is longer than kLeastGlitchMetres and more than
// kNeighbourTimes one of the steps next to it: a glitch within a cluster of
// long steps goes unseen, which a walk, a drive, a train and a ferry never
// make.
//
// The finder sees the positions of a track in order (points that pass the
// point filter, with a latitude of 90 degrees or less), numbered as the
// track's points (those a PLT holds, from 1), and judges each step once it
// has seen the points after it that can change the verdict: kLookAhead
// positions. Positions that can no longer be part of a glitch are final
// (Final), which lets a caller that mends the track hold back no more than
// that.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/track_record.h"

enum class GlitchKind { spike, jump };

struct Glitch {
    GlitchKind kind;
    // A spike: the numbers of its first and last point. A jump: the number
    // of the point after which it jumps, and of the position it lands on.
    std::uint64_t point;
    std::uint64_t last;
    // A spike: how far it goes from the track, in metres (from the point
    // before it, or after it for a first fix). A jump: its length.
    double metres;
    // What it adds to the track's length, in metres.
    double addedMetres;
};

// What the finder found in a track.
struct GlitchReport {
    static constexpr std::size_t kNamed = 3;  // the glitches of each kind named, the first

    std::uint64_t spikes = 0;
    std::uint64_t spikePositions = 0;  // the positions of every spike
    std::uint64_t jumps = 0;
    double addedMetres = 0.0;      // what every glitch adds to the length
    std::vector<Glitch> firstSpikes;  // at most kNamed
    std::vector<Glitch> firstJumps;   // at most kNamed

    bool Any() const { return spikes + jumps > 0; }
};

class GlitchFinder {
public:
    static constexpr std::size_t kMaxSpikePoints = 4;
    static constexpr std::size_t kPaceSteps = 8;
    static constexpr double kFarTimes = 10.0;
    static constexpr double kNeighbourTimes = 4.0;
    static constexpr double kLeastGlitchMetres = 250.0;
    // A spike comes back to within this share of how far it went.
    static constexpr double kBackShare = 0.25;
    // The positions after a step that its verdict waits for.
    static constexpr std::uint64_t kLookAhead = kMaxSpikePoints + kPaceSteps + 1;

    // The track's next points, in order: those that pass the point filter,
    // numbered on from 1. Points above 90 degrees take their numbers but are
    // no position: the finder steps over them.
    void Add(const PointCodes* points, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) Take(points[i]);
    }

    // The track has ended: every step still waiting is judged.
    void Finish();

    // Positions numbered below this are final: in no glitch found later.
    std::uint64_t Final() const;

    // The glitches found so far, in order, with their points; drained by the
    // caller that mends (TakeFound), counted in Report() either way.
    std::vector<Glitch> TakeFound();

    const GlitchReport& Report() const { return m_report; }

private:
    // The positions kept for judging: the last kRingSize, by their index
    // among the positions (the ring holds index i at i % kRingSize), each
    // with the larger side of the step that ends at it, in coordinate values
    // (a cheap measure of the step, within a factor of its latitude's cosine
    // and of the square root of 2).
    static constexpr std::size_t kRingSize = 64;
    static_assert(kRingSize >= 2 * (kPaceSteps + kMaxSpikePoints) + 4, "the ring holds a step's whole context");
    static constexpr std::uint64_t kNever = ~std::uint64_t{0};

    // Inline: it runs for every point of every conversion.
    void Take(const PointCodes& point) {
        ++m_points;
        if (point.latitude >= kFirstValueAbove90) {
            m_above90.push_back(m_count);
            return;
        }
        const std::uint64_t index = m_count++;
        Seen& seen = m_ring[index % kRingSize];
        const PointCodes& before = m_ring[(index + kRingSize - 1) % kRingSize].codes;
        const std::uint32_t north = point.latitude > before.latitude ? point.latitude - before.latitude
                                                                      : before.latitude - point.latitude;
        const std::uint32_t east = point.longitude > before.longitude ? point.longitude - before.longitude
                                                                       : before.longitude - point.longitude;
        seen.codes = point;
        seen.side = index == 0 ? 0 : std::max(north, east);
        // A long step is looked at once the step after it is known.
        if (m_lastLong) Consider(index - 1);
        m_lastLong = seen.side >= kLeastSide;
        if (m_count >= m_nextDue) JudgeDue(m_count - kLookAhead);
    }

    struct Seen {
        PointCodes codes;
        std::uint32_t side;
    };
    // kLeastGlitchMetres as a side: a step that long has a side at least this.
    static const std::uint32_t kLeastSide;

    void Consider(std::uint64_t step);  // the step that ends at position index step
    void JudgeDue(std::uint64_t upTo);
    void Judge(std::uint64_t step);
    void Found(const Glitch& glitch, std::uint64_t firstIndex, std::uint64_t lastIndex);
    const Seen& At(std::uint64_t index) const { return m_ring[index % kRingSize]; }
    std::uint64_t Number(std::uint64_t index) const;  // the point number of the position at index
    double Metres(std::uint64_t from, std::uint64_t to) const;
    double StepsMetres(std::uint64_t first, std::uint64_t last) const;  // the steps ending at first to last
    double Pace(std::uint64_t first, std::uint64_t last) const;      // the median of those steps, 0 for none
    std::uint32_t SidePace(std::uint64_t first, std::uint64_t last) const;

    Seen m_ring[kRingSize] = {};
    std::uint64_t m_count = 0;   // positions seen
    std::uint64_t m_points = 0;  // points seen, positions or not
    std::vector<std::uint64_t> m_above90;  // for each point above 90 degrees, the positions before it
    std::vector<std::uint64_t> m_waiting;  // the steps to judge, by the index of their end, in order
    std::uint64_t m_nextDue = kNever;      // the positions seen when the first waiting step is judged
    std::uint64_t m_judgedTo = 1;          // steps ending below this index are judged or in a glitch
    bool m_lastLong = false;               // the last step was long enough to be looked at
    bool m_finished = false;
    std::vector<Glitch> m_found;
    GlitchReport m_report;
};
