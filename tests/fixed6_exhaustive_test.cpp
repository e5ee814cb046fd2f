// Every coordinate a record can hold, printed by FormatCoordinate, by
// FormatFixed6 and by the standard library, compared character by character:
// all 2^31 values of a coordinate code (bit 31 is masked off, so these are
// all there are).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixed6_check.h"

namespace {

constexpr std::uint64_t kCodes = std::uint64_t{1} << 31;

// Besides std::to_chars, every code that is a multiple of this is also
// printed with snprintf("%f"), the C library's own formatting, which is too
// slow to run on all of them.
constexpr std::uint32_t kPrintfStride = 1024;

// Whether FormatFixed6 sends the value code decodes to down its exact route
// (fixed6.h): its millionths within kHalfMargin of a half.
bool Fixed6TakesExactRoute(std::uint32_t code) {
    const double scaled = DecodeCoordinate(code) * 1e6;
    const double offHalf = (scaled - static_cast<std::int32_t>(scaled)) - 0.5;
    return offHalf >= -fixed6_detail::kHalfMargin && offHalf <= fixed6_detail::kHalfMargin;
}

// Whether FormatCoordinate sends code down its exact route (fixed6.h): the
// remainder of v * 360 * 10^6 divided by 2^32 - 1 within 128 of 2^31, found
// here by dividing.
bool CoordinateTakesExactRoute(std::uint32_t code) {
    const std::uint64_t rest = std::uint64_t{code & kCoordinateValueMask} * 360000000u % 4294967295u;
    return rest >= 0x80000000u - 128 && rest <= 0x80000000u + 127;
}

struct Tally {
    std::uint64_t checked = 0;
    std::uint64_t checkedWithPrintf = 0;
    std::uint64_t mismatches = 0;
    std::string firstMismatch;
    std::vector<std::uint32_t> fixed6Exact;      // in order
    std::vector<std::uint32_t> coordinateExact;  // in order
};

void CheckCodes(std::uint32_t first, std::uint32_t last, Tally& tally) {
    for (std::uint64_t code = first; code <= last; ++code) {
        const bool withPrintf = code % kPrintfStride == 0;
        const auto code32 = static_cast<std::uint32_t>(code);
        if (!PrintsAsTheLibraries(code32, withPrintf, tally.mismatches == 0 ? &tally.firstMismatch : nullptr)) {
            ++tally.mismatches;
        }
        if (Fixed6TakesExactRoute(code32)) tally.fixed6Exact.push_back(code32);
        if (CoordinateTakesExactRoute(code32)) tally.coordinateExact.push_back(code32);
        tally.checkedWithPrintf += withPrintf;
        ++tally.checked;
    }
}

TEST(CoordinateFormatters, PrintsEveryDecodedCoordinateAsTheCLibraryDoes) {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i) {
        const auto first = static_cast<std::uint32_t>(kCodes * i / threads);
        const auto last = static_cast<std::uint32_t>(kCodes * (i + 1) / threads - 1);
        workers.emplace_back(CheckCodes, first, last, std::ref(tallies[i]));
    }
    for (auto& worker : workers) worker.join();

    Tally total;
    for (const Tally& tally : tallies) {
        total.checked += tally.checked;
        total.checkedWithPrintf += tally.checkedWithPrintf;
        total.mismatches += tally.mismatches;
        if (total.firstMismatch.empty()) total.firstMismatch = tally.firstMismatch;
        total.fixed6Exact.insert(total.fixed6Exact.end(), tally.fixed6Exact.begin(), tally.fixed6Exact.end());
        total.coordinateExact.insert(total.coordinateExact.end(), tally.coordinateExact.begin(),
                                     tally.coordinateExact.end());
    }
    std::printf("checked %llu codes against std::to_chars (%llu of them against printf too) on %u threads: "
                "%llu mismatches\n",
                static_cast<unsigned long long>(total.checked),
                static_cast<unsigned long long>(total.checkedWithPrintf), threads,
                static_cast<unsigned long long>(total.mismatches));
    RecordProperty("codes_checked", std::to_string(total.checked));
    EXPECT_EQ(total.checked, kCodes);
    EXPECT_EQ(total.mismatches, 0u) << "first: " << total.firstMismatch;

    // The counts fixed6.h gives, and the sampled check's list of the codes
    // near a half, which must be all of them.
    EXPECT_EQ(total.fixed6Exact.size(), 163u);
    EXPECT_EQ(total.coordinateExact.size(), 135u);
    EXPECT_EQ(total.fixed6Exact, std::vector<std::uint32_t>(std::begin(kNearHalfCodes), std::end(kNearHalfCodes)));
    for (const std::uint32_t code : total.coordinateExact) {
        EXPECT_TRUE(std::binary_search(std::begin(kNearHalfCodes), std::end(kNearHalfCodes), code)) << code;
    }
}

}  // namespace
