// Which option a long option's text names (MatchLongOption), and tracks2plt's
// own table of options.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/options.h"

namespace {

// Names that share their beginnings, one of them whole inside another.
const OptionName kShared[] = {
    {"xa", 0, false, Option::format},
    {"xb", 0, false, Option::output},
    {"yes", 0, false, Option::simplify},
    {"yes-all", 0, false, Option::help},
};

// The name found, or the possibilities joined by spaces, or "".
std::string Match(const OptionName* table, std::size_t count, const char* text) {
    const LongOptionMatch match = MatchLongOption(table, count, text, std::strlen(text));
    if (match.found) return match.found->name;
    std::string possibilities;
    for (const OptionName* option : match.possibilities) {
        possibilities += (possibilities.empty() ? "" : " ") + std::string(option->name);
    }
    return possibilities.empty() ? "" : "ambiguous: " + possibilities;
}

TEST(MatchLongOption, AnExactNameWinsAndASharedPrefixIsRefused) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"xa", "xa"},
        {"x", "ambiguous: xa xb"},
        {"yes", "yes"},  // spelled whole, though "yes-all" begins with it too
        {"ye", "ambiguous: yes yes-all"},
        {"yes-", "yes-all"},
        {"z", ""},
        {"xab", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Match(kShared, sizeof kShared / sizeof kShared[0], c.text), c.expected) << "--" << c.text;
    }
}

// The text is taken up to its length: "--xa=1" is matched as "xa".
TEST(MatchLongOption, ReadsOnlyTheNameBeforeTheValue) {
    const LongOptionMatch match = MatchLongOption(kShared, 2, "xa=1", 2);
    ASSERT_NE(match.found, nullptr);
    EXPECT_STREQ(match.found->name, "xa");
}

// tracks2plt's options: each name and letter names one option, and each
// option keeps the shortest abbreviation its users may type. An option added
// later that shares a beginning shows here before it changes what an
// abbreviation means.
TEST(Tracks2pltOptions, EachNameLetterAndShortestAbbreviationNamesOneOption) {
    const struct {
        const char* abbreviation;
        const char* name;
        char letter;
        bool takesValue;
    } expected[] = {
        {"f", "format", 'f', true},  {"o", "output", 'o', true},       {"s", "simplify", 0, true},
        {"d", "drop-spikes", 0, false}, {"b", "break-at-jumps", 0, false}, {"h", "help", 'h', false},
        {"v", "version", 0, false},
    };
    ASSERT_EQ(kOptionCount, sizeof expected / sizeof expected[0]);
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        const OptionName& option = kOptions[i];
        EXPECT_STREQ(option.name, expected[i].name);
        EXPECT_EQ(option.letter, expected[i].letter) << option.name;
        EXPECT_EQ(option.takesValue, expected[i].takesValue) << option.name;
        EXPECT_EQ(Match(kOptions, kOptionCount, option.name), option.name);
        EXPECT_EQ(Match(kOptions, kOptionCount, expected[i].abbreviation), option.name);
        for (std::size_t j = i + 1; j < kOptionCount; ++j) {
            EXPECT_STRNE(option.name, kOptions[j].name);
            if (option.letter != 0) {
                EXPECT_NE(option.letter, kOptions[j].letter) << option.name;
            }
        }
    }
}

}  // namespace
