// Converting one tracks.bin file into a PLT file.
#pragma once

#include "framework/cstring.h"

// The messages shown for the expected failures of one file.
extern const char kMessageCannotOpenInput[];   // "Не могу открыть файл для чтения"
extern const char kMessageCannotOpenOutput[];  // "Не могу открыть файл для вывода"
extern const char kMessageNoTracks[];          // "Треков в файле не содержится"

// The PLT path beside inputPath: the file name's extension (from its last ".")
// replaced by "_bin.plt", or "_bin.plt" appended when the name has none.
// Dots in folder names never count; "\" and "/" both end a folder name.
CString MakeOutputPath(const CString& inputPath);

enum class ConversionResult {
    converted,         // the PLT file is complete (possibly with no points)
    cannotOpenInput,   // nothing was created
    cannotOpenOutput,  // nothing was written
    noTracks,          // the PLT file holds the header alone
};

// Where a conversion writes its PLT text.
struct PltTarget {
    CString path;         // the file to create or replace; ignored for standard output
    CString description;  // the track description of header line 5
    bool standardOutput = false;
};

// Converts inputPath into MakeOutputPath(inputPath), which is also the track
// description. Each expected failure is shown with AfxMessageBox, after which
// the call returns. Throws CFileException on a read or write error; both files
// are closed as it passes, and the output keeps what was written before.
void ConvertTrackFile(CString inputPath);

// The same conversion into target; returns what happened.
ConversionResult ConvertTrackFileTo(const CString& inputPath, const PltTarget& target);
