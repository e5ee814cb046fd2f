#include "cli/options.h"

#include <cstring>

const OptionName kOptions[] = {
    {"format", 'f', true, Option::format},   {"output", 'o', true, Option::output},
    {"simplify", 0, true, Option::simplify}, {"drop-spikes", 0, false, Option::dropSpikes},
    {"break-at-jumps", 0, false, Option::breakAtJumps}, {"help", 'h', false, Option::help},
    {"version", 0, false, Option::version},
};
const std::size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

LongOptionMatch MatchLongOption(const OptionName* table, std::size_t count, const char* text, std::size_t length) {
    LongOptionMatch match;
    if (length == 0) return match;
    for (std::size_t i = 0; i < count; ++i) {
        const OptionName& option = table[i];
        if (std::strncmp(option.name, text, length) != 0) continue;
        if (std::strlen(option.name) == length) {
            match.found = &option;
            match.possibilities.clear();
            return match;
        }
        match.possibilities.push_back(&option);
    }
    if (match.possibilities.size() == 1) {
        match.found = match.possibilities.front();
        match.possibilities.clear();
    }
    return match;
}
