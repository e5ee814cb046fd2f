// Converting one tracks.bin file into a PLT file, or into another track format.
#pragma once

#include <cstdint>

#include "conversion/track_writer.h"
#include "framework/cstring.h"

// The messages shown for the expected failures of one file.
extern const char kMessageCannotOpenInput[];   // "Не могу открыть файл для чтения"
extern const char kMessageCannotOpenOutput[];  // "Не могу открыть файл для вывода"
extern const char kMessageNoTracks[];          // "Треков в файле не содержится"

// The output path beside inputPath: the file name's extension (from its last
// ".") replaced by "_bin." and extension, or that appended when the name has
// none. Dots in folder names never count; "\" and "/" both end a folder name.
CString MakeOutputPath(const CString& inputPath, const char* extension = "plt");

enum class ConversionResult {
    converted,         // the output is complete (possibly with no points)
    cannotOpenInput,   // nothing was created
    cannotOpenOutput,  // nothing was written
    noTracks,          // the output holds the PLT header alone, or a document without a track
};

// Where a conversion writes its track, and in which format.
struct TrackTarget {
    CString path;         // the file to create or replace; ignored for standard output
    CString description;  // the PLT track description of header line 5, the track's name in the other formats
    bool standardOutput = false;
    TrackFormat format = TrackFormat::plt;
};

// Converts inputPath into MakeOutputPath(inputPath), which is also the track
// description. Each expected failure is shown with AfxMessageBox, after which
// the call returns. Throws CFileException on a read or write error; both files
// are closed as it passes, and the output keeps what was written before.
void ConvertTrackFile(CString inputPath);

// The same conversion into target; returns what happened. When pointsLeftOut
// is given, it receives the number of points the format cannot hold
// (TrackWriter::PointsLeftOut), which are left out without a message.
ConversionResult ConvertTrackFileTo(const CString& inputPath, const TrackTarget& target,
                                    std::uint64_t* pointsLeftOut = nullptr);
