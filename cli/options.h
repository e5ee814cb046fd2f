// tracks2plt's options, and which of them a long option's text names.
#pragma once

#include <cstddef>
#include <vector>

enum class Option { format, output, simplify, dropSpikes, breakAtJumps, help, version };

struct OptionName {
    const char* name;  // after "--"
    char letter;       // after "-"; 0 for none
    bool takesValue;
    Option option;
};

extern const OptionName kOptions[];
extern const std::size_t kOptionCount;

// Which of the count options at table the text of a long option names, as
// getopt_long finds it: text is the length characters after "--" (before
// any "="); the name it spells whole wins, or else the one name it begins.
// When it begins several names and spells none, found is null and
// possibilities holds them in the table's order; when it begins none (or is
// empty), both are empty.
struct LongOptionMatch {
    const OptionName* found = nullptr;
    std::vector<const OptionName*> possibilities;
};
LongOptionMatch MatchLongOption(const OptionName* table, std::size_t count, const char* text, std::size_t length);
