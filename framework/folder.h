// The operating system's half of the folder walk (folder_walk.h): paths in
// the system's own terms, listing a folder, knowing a folder by its
// identity. One implementation per platform (posix/folder.cpp, win32/folder.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/cstring.h"

namespace framework {

// A path as the system names it: bytes on POSIX; UTF-8 on Windows, whose
// names are UTF-16, which the ANSI code page may not hold.
using SystemPath = std::string;

// What separates a folder's name from the next name on this system.
extern const char kFolderSeparator;

SystemPath ToSystemPath(const CString& path);

// path in the ANSI code page; false when that names no file, ansi then
// holding "?" for each character the code page lacks.
bool ToAnsiPath(const SystemPath& path, CString& ansi);

struct FolderEntry {
    SystemPath name;
    bool folder;  // a folder, or a link to one
    bool link;    // a symbolic link, junction or mount point
};

// The entries of folder but "." and "..", in the order the system lists them.
// Returns 0, or the system's error when the folder could not be listed whole
// (entries then holds what was listed before it).
long ListFolder(const SystemPath& folder, std::vector<FolderEntry>& entries);

// A folder as its file system knows it, whichever path leads there.
struct FolderId {
    std::uint64_t volume;
    std::uint64_t index;
    bool operator==(const FolderId& other) const { return volume == other.volume && index == other.index; }
};

// Whether folder could be identified; a file system that tells no folder
// from another gives no identity.
bool IdentifyFolder(const SystemPath& folder, FolderId& id);

// The order Windows shows names in, digit by digit (letter case and accents
// ignored: "a" before "B"; punctuation before digits, digits before letters;
// "-" and "'" weighed only between names otherwise alike): below 0 when a
// comes first, 0 when the order does not tell them apart. On Windows the
// user's locale sorts (lstrcmpi); on POSIX the same rules.
int CompareNames(const CString& a, const CString& b);

}  // namespace framework
