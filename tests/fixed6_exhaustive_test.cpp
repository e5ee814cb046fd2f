// Every coordinate a record can hold, printed by FormatCoordinate, by
// FormatFixed6 and by the standard library, compared character by character:
// all 2^31 values of a coordinate code (bit 31 is masked off, so these are
// all there are).
#include <algorithm>
#include <cstdint>
#include <cstdio>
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

struct Tally {
    std::uint64_t checked = 0;
    std::uint64_t checkedWithPrintf = 0;
    std::uint64_t mismatches = 0;
    std::string firstMismatch;
};

void CheckCodes(std::uint32_t first, std::uint32_t last, Tally& tally) {
    for (std::uint64_t code = first; code <= last; ++code) {
        const bool withPrintf = code % kPrintfStride == 0;
        if (!PrintsAsTheLibraries(static_cast<std::uint32_t>(code), withPrintf,
                                  tally.mismatches == 0 ? &tally.firstMismatch : nullptr)) {
            ++tally.mismatches;
        }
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
    }
    std::printf("checked %llu codes against std::to_chars (%llu of them against printf too) on %u threads: "
                "%llu mismatches\n",
                static_cast<unsigned long long>(total.checked),
                static_cast<unsigned long long>(total.checkedWithPrintf), threads,
                static_cast<unsigned long long>(total.mismatches));
    RecordProperty("codes_checked", std::to_string(total.checked));
    EXPECT_EQ(total.checked, kCodes);
    EXPECT_EQ(total.mismatches, 0u) << "first: " << total.firstMismatch;
}

}  // namespace
