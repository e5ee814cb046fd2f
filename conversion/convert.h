// Converting one tracks.bin file into a PLT file, or into another track format.
#pragma once

#include "conversion/track_stream.h"
#include "conversion/track_writer.h"
#include "framework/cstring.h"

// The output path beside inputPath: the file name's extension (from its last
// ".") replaced by "_bin." and extension, or that appended when the name has
// none. Dots in folder names never count; "\" and "/" both end a folder name.
CString MakeOutputPath(const CString& inputPath, const char* extension = "plt");

// The name a track of format gets when inputPath is converted into
// outputPath: a PLT's track description is its output's path, as the Windows
// program writes it; GPX, KML and GeoJSON name the track after its input.
CString TrackName(TrackFormat format, const CString& inputPath, const CString& outputPath);

// Where a conversion writes its track, and in which format.
struct TrackTarget {
    CString path;         // the file to create or replace; ignored for standard output
    CString description;  // the PLT track description of header line 5, the track's name in the other formats
    bool standardOutput = false;
    TrackFormat format = TrackFormat::plt;
};

// Converts the file at inputPath into target and returns what happened. The
// input is opened deny-write, so a target that is the input itself cannot be
// created. Shows and prints nothing, and throws nothing: a read or write
// error ends the conversion with both files closed, the output keeping what
// was written before it.
ConversionReport ConvertTrackFileTo(const CString& inputPath, const TrackTarget& target,
                                    const TrackOptions& options = {});

// Converts the file at inputPath into the next track of document, called
// trackName; with no document, only reads it for its figures (the positions
// it would write: pointsWritten). As ConvertTrackFileTo, but the output is
// the document's: a CFileException from its sink gives writeError, with the
// document then done with.
ConversionReport ConvertTrackFileInto(const CString& inputPath, TrackDocument* document, const CString& trackName,
                                      const TrackOptions& options = {});
