// Every coordinate a record can hold, printed by FormatFixed6 and by the
// standard library, compared character by character: all 2^31 values of a
// coordinate code (bit 31 is masked off, so these are all there are).
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/fixed6.h"
#include "conversion/track_record.h"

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

void Note(Tally& tally, std::uint32_t code, const char* what, const char* got, const char* want) {
    if (tally.mismatches++ == 0) {
        char text[160];
        std::snprintf(text, sizeof text, "code 0x%08X (%.17g): FormatFixed6 gives \"%s\", %s gives \"%s\"", code,
                      DecodeCoordinate(code), got, what, want);
        tally.firstMismatch = text;
    }
}

void CheckCodes(std::uint32_t first, std::uint32_t last, Tally& tally) {
    for (std::uint64_t code = first; code <= last; ++code) {
        const double value = DecodeCoordinate(static_cast<std::uint32_t>(code));
        char fast[kMaxFixed6Length + 1];
        *FormatFixed6(value, fast) = '\0';
        char exact[32];
        *std::to_chars(exact, exact + sizeof exact - 1, value, std::chars_format::fixed, 6).ptr = '\0';
        if (std::strcmp(fast, exact) != 0) Note(tally, static_cast<std::uint32_t>(code), "std::to_chars", fast, exact);
        if (code % kPrintfStride == 0) {
            char printed[32];
            std::snprintf(printed, sizeof printed, "%f", value);
            if (std::strcmp(fast, printed) != 0) Note(tally, static_cast<std::uint32_t>(code), "printf", fast, printed);
            ++tally.checkedWithPrintf;
        }
        ++tally.checked;
    }
}

TEST(FormatFixed6, PrintsEveryDecodedCoordinateAsTheCLibraryDoes) {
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
