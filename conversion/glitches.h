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
// The finder sees the points of a track in order (those that pass the point
// filter, numbered as a PLT holds them, from 1), steps over those above 90
// degrees, which are no position, and judges each step once it has seen the
// positions after it that can change the verdict: kLookAhead. Points that
// can no longer be part of a glitch are final (Final), which lets a caller
// that mends the track hold back no more than that.
//
// Most steps of most tracks are short: the points are scanned a stretch at
// a time for any step with a side of kLeastSide values or more, a loop the
// compiler makes vector code of, and only a stretch with one is scanned
// step by step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/track_record.h"

enum class GlitchKind { spike, jump };

struct Glitch {
    GlitchKind kind;
    // A spike: the numbers of its first and last point. A jump: the number
    // of the point after which it jumps, and of the position it lands on
    // (between them only points above 90 degrees).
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
    // The fewest positions around a step that it is judged on.
    static constexpr std::size_t kLeastContext = kPaceSteps + 2;
    // The positions after a step's end that its verdict waits for.
    static constexpr std::size_t kLookAhead = kMaxSpikePoints + kPaceSteps;

    // The track's next points, in order: those that pass the point filter,
    // numbered on from 1. Points above 90 degrees take their numbers but are
    // no position: the finder steps over them.
    void Add(const PointCodes* points, std::size_t count);

    // The track has ended: every step still waiting is judged.
    void Finish();

    // Points numbered below this are final: in no glitch found later.
    std::uint64_t Final() const;

    // The glitches found since the last call, in order.
    std::vector<Glitch> TakeFound();

    const GlitchReport& Report() const { return m_report; }

private:
    // The points around a step, its end at index end: up to kPaceSteps + 1
    // positions before it and kLookAhead after.
    struct Context {
        static constexpr std::size_t kSize = kPaceSteps + 2 + kLookAhead;
        PointCodes at[kSize];
        std::uint64_t number[kSize];
        std::size_t size = 0;
        std::size_t end = 0;
    };

    void Scan(std::size_t from);
    void ScanExactly(std::size_t from, std::size_t to);
    void Consider(std::uint64_t number, std::uint32_t before, std::uint32_t side, std::uint32_t after);
    void JudgeWaiting();
    bool Gather(std::uint64_t number, Context& context) const;
    void Judge(const Context& context);
    // judgedTo: the end of the glitch's last step; positions: a spike's.
    void Found(const Glitch& glitch, std::uint64_t judgedTo, std::uint64_t positions);

    // The points seen lately, the first numbered m_base: those kept from
    // before (enough for the context of the steps waiting), then, within
    // Add, the block being added.
    const PointCodes& At(std::size_t index) const {
        return index < m_tail.size() ? m_tail[index] : m_block[index - m_tail.size()];
    }
    std::size_t Size() const { return m_tail.size() + m_blockCount; }
    std::vector<PointCodes> m_tail;
    const PointCodes* m_block = nullptr;
    std::size_t m_blockCount = 0;
    std::uint64_t m_base = 1;
    // The last position scanned, its number, and the sides of the last two
    // steps (in coordinate values, the larger of the two sides).
    bool m_started = false;
    std::uint64_t m_firstNumber = 0;
    PointCodes m_last{};
    std::uint64_t m_lastNumber = 0;
    std::uint32_t m_side = 0, m_sideBefore = 0;
    std::vector<std::uint64_t> m_waiting;  // the ends of the steps to judge, by number, in order
    std::uint64_t m_judgedTo = 0;          // steps ending at or below this number are judged or in a glitch
    bool m_finished = false;
    std::vector<Glitch> m_found;
    GlitchReport m_report;
};
