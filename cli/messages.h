// What tracks2plt says, in English and in Russian: the user's language where
// we speak it (console.h decides), English otherwise.
#pragma once

#include <initializer_list>
#include <string>

enum class Text {
    usage,
    help,
    helpLanguage,  // how the language is chosen, which differs by system (console.h)
    helpEnd,
    tryHelp,
    // Usage errors, GNU's words; %s stands for the option or argument.
    invalidOption,
    optionNeedsArgument,
    longOptionNeedsArgument,
    longOptionTakesNoArgument,
    unrecognizedOption,
    ambiguousOption,  // %s: the option as given, then " '--NAME'" for each it may stand for
    optionGivenTwice,
    invalidArgument,
    validFormats,
    validMetres,
    missingFile,
    // What happened to a file or folder.
    cannotOpen,
    cannotCreate,
    outputIsAnInput,
    cannotList,
    nameNotInCodePage,
    noTracksBinInFolder,
    noTracks,
    otherFormat,  // %s: the format's name ("GPX")
    readError,
    writeError,
    standardOutput,
    pointLeftOut,   // %s: the count, for one point
    pointsLeftOut,  // the same for any other number
    emptyFile,
    shorterThanARecord,  // %s: the bytes it has, the bytes of a record
    byteLeftOver,        // %s: the count, for one byte
    bytesLeftOver,       // the same for any other number
    pointsKept,          // %s: the points kept, the points before simplifying, the tolerance
    spike,               // %s: the count (one), what the first are (spikeAt...)
    spikes,              // the same for any other number
    spikeAt,             // %s: the point's number, the km
    spikePointsAt,       // %s: the first and last point's numbers, the km
    jump,                // %s: the count (one), what the first are (jumpAt)
    jumps,               // the same for any other number
    jumpAt,              // %s: the number of the point before, the km
    moreGlitches,        // after the first few named
    spikePointLeftOut,   // %s: the count, for one point
    spikePointsLeftOut,  // the same for any other number
    brokenAtJumps,       // %s: the count
    decimalSeparator,    // in numbers of the user's language
    count,
};

// The text in the user's language, in the character set their terminal or
// console reads, each "%s" in it replaced by the next of values in turn.
std::string Say(Text text, std::initializer_list<std::string> values = {});
