// What a front end tells of a file besides its figures and the failures that
// end it: the file's warnings, in the order every front end tells them, each
// worded by the front end (tracks2plt's messages, the page's texts).
#pragma once

#include <vector>

#include "conversion/conversion_report.h"

enum class FileWarning {
    noTracks,            // the header says the file holds no tracks
    emptyFile,           // not one byte
    shorterThanARecord,  // fewer bytes than the header record (ConversionReport::inputBytes of kTrackRecordSize)
    bytesLeftOver,       // bytes after the last whole record (ConversionReport::BytesLeftOver())
};

// The warnings of the file of report, a converted file or one without tracks
// (none for a file of another format, which is refused).
std::vector<FileWarning> WarningsOf(const ConversionReport& report);

// The warning's name, as a front end's table of texts knows it ("noTracks"...).
const char* FileWarningName(FileWarning warning);
