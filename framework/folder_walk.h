// Walking a folder tree for the files of one name: what a folder given to a
// program (dropped on it, named on its command line) stands for. The walk is
// portable (folder_walk.cpp); listing a folder and knowing one by its
// identity are the operating system's half (posix/folder.cpp, win32/folder.cpp).
// (The Microsoft Foundation Classes leave such a walk to CFileFind's callers.)
#pragma once

#include <vector>

#include "framework/cstring.h"

// What a walk found, each list sorted with PathBefore.
struct FileSearch {
    // Every file of the name sought, in any letter case.
    std::vector<CString> found;

    // What the walk had to leave out: a folder that could not be listed (with
    // the system's error: errno, or GetLastError() on Windows), or a file of
    // the name whose path the ANSI code page cannot hold (error 0; written
    // with "?" for each character it lacks).
    struct LeftOut {
        CString path;
        long systemError;
    };
    std::vector<LeftOut> leftOut;
};

// Adds to search every file called name (ASCII letters in any case) in
// folder and in every folder below it, sorted as PathBefore sorts. A folder
// below that is a link (a symbolic link, a junction, a mount point) is not
// entered, nor one the walk is already inside (a loop that is not marked as a
// link), so the walk ends on any tree. On Windows names are read in Unicode:
// the ANSI functions would give a name the code page cannot hold with "?" or
// with a look-alike letter ("é" as "e"), a path that names nothing or another file.
void FindFiles(const CString& folder, const char* name, FileSearch& search);

// What the paths given to a program (named on its command line, dropped on
// its window) stand for: each file itself, each folder the files called name
// in it, as FindFiles finds them, in the order of the paths.
struct GivenFiles {
    std::vector<CString> files;

    // Where a folder's walk fell short, in the order of the paths, each
    // folder's entries sorted as FindFiles sorts them: an entry the walk left
    // out (path and systemError as FileSearch::LeftOut's), then, with
    // emptyFolder, the folder itself when the walk found no file of the name
    // and left nothing out.
    struct Problem {
        CString path;
        long systemError;
        bool emptyFolder;
    };
    std::vector<Problem> problems;
};

// The files that paths stand for, with where their folders fell short.
GivenFiles FilesOf(const std::vector<CString>& paths, const char* name);

// Whether path names a folder (or a link to one).
bool IsFolder(const CString& path);

// The order the paths of one walk are given in, the order Windows Explorer
// shows names in: the numbers in them compared as numbers ("day2" before
// "day10", "2024-07-01" before "2024-07-10"), the rest as CompareNames
// (folder.h) compares names, letter case ignored; byte order decides between
// paths that differ only in case or in a number's leading zeros, so that the
// order never depends on the order a folder was listed in.
bool PathBefore(const CString& a, const CString& b);
