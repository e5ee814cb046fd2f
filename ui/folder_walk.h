// The tracks.bin files in a folder and in every folder below it: what a
// folder given to the program (dropped or named on its command line) stands for.
#pragma once

#include <vector>

#include "framework/cstring.h"

// What a walk found, each list in the order the folders were read in.
struct TrackFileSearch {
    // Every file named tracks.bin, in any letter case.
    std::vector<CString> trackFiles;
    // What the walk had to leave out: folders that could not be listed, and
    // tracks.bin files whose path the ANSI code page cannot hold (written
    // with "?" for each character it lacks).
    std::vector<CString> leftOut;
};

// Adds to search every tracks.bin in folder and below it. A folder below
// that is a link (junction, symbolic link, mount point) is not entered, nor
// one the walk is already inside (a loop that is not marked as a link), so
// the walk ends on any tree. Names are read in Unicode: the ANSI
// functions would give a name the code page cannot hold with "?" or with a
// look-alike letter ("é" as "e"), a path that names nothing or another file.
void FindTrackFiles(const CString& folder, TrackFileSearch& search);
