// The order the files of a folder come in, on each platform: Windows
// Explorer's. Under Wine the names are Windows-1251 and lstrcmpi weighs
// their letters; elsewhere UTF-8, weighed by the same rules.
#include <gtest/gtest.h>

#include <vector>

#include "framework/folder_walk.h"

namespace {

// Punctuation before digits, digits before letters; numbers as numbers;
// case and accents ignored; "-" and "'" counted only between names otherwise
// alike, and so are a number's leading zeros; Latin before Cyrillic, and
// ё sorted as е.
const char* const kInOrder[] = {
    "#1",     "(x)",    "1a",    "2",     "02b",    "10",     "2024-07-01", "2024-07-10", "a!b",   "a$b",
    "a%b",    "a&b",    "a,b",   "a;b",   "a@b",    "a[b",    "a^b",        "a{b",        "a~b",   "a+b",
    "a=b",    "ab",     "a'b",   "a-c",   "apple",  "day 1",  "day.1",      "day_1",      "day01", "day1",
    "day-1",  "Day2",   "day10", "day10a", "Zebra", "Дача",   "день1",      "день2",      "день3", "день10",
    "дом",    "ёж",     "Ель"};

TEST(PathBefore, OrdersNamesAsWindowsExplorerShowsThem) {
    const std::size_t count = sizeof kInOrder / sizeof *kInOrder;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_FALSE(PathBefore(kInOrder[i], kInOrder[i])) << kInOrder[i];
        for (std::size_t j = i + 1; j < count; ++j) {
            EXPECT_TRUE(PathBefore(kInOrder[i], kInOrder[j])) << kInOrder[i] << " before " << kInOrder[j];
            EXPECT_FALSE(PathBefore(kInOrder[j], kInOrder[i])) << kInOrder[j] << " after " << kInOrder[i];
        }
    }
}

// Names that differ only in letter case or in a number's leading zeros keep
// one order, whichever is listed first.
TEST(PathBefore, TellsApartNamesOtherwiseAlike) {
    EXPECT_TRUE(PathBefore("Tracks.bin", "tracks.bin"));
    EXPECT_FALSE(PathBefore("tracks.bin", "Tracks.bin"));
    EXPECT_TRUE(PathBefore("day007", "day7"));
    EXPECT_FALSE(PathBefore("day7", "day007"));
}

}  // namespace
