// What tracks2plt says, in English and in Russian: the user's language where
// we speak it (console.h decides), English otherwise.
#pragma once

enum class Text {
    usage,
    help,
    tryHelp,
    optionNeedsArgument,
    moreThanOneOutput,
    moreThanOneFormat,
    unknownFormat,
    unrecognizedOption,
    noFileGiven,
    outputTakesOneFile,
    cannotOpen,
    cannotCreate,
    noTracks,
    readError,
    writeError,
    standardOutput,
    pointLeftOut,   // a format with %s for the count, for one point
    pointsLeftOut,  // the same for any other number
    count,
};

// The text in the user's language, in the character set their terminal or
// console reads.
const char* Say(Text text);
