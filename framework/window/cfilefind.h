// CFileFind: walks the entries of a folder that match a name pattern, with
// FindFirstFileA and FindNextFileA.
//
//   CFileFind finder;
//   BOOL more = finder.FindFile("C:\\GPS\\*.*");
//   while (more) {
//       more = finder.FindNextFile();
//       if (!finder.IsDots()) Use(finder.GetFilePath());
//   }
#pragma once

#include <windows.h>

#include "framework/cstring.h"

class CFileFind {
public:
    CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;
    ~CFileFind() { Close(); }

    // Starts a search for pattern ("folder\*.*"; wildcards in the last part
    // only); returns whether anything matches. FindNextFile must be called
    // before the first entry can be asked about. Unlike the Microsoft Foundation
    // Classes' FindFile, the pattern is required and its folder is kept as
    // written, not made absolute.
    BOOL FindFile(const char* pattern);

    // Moves to the next entry; returns FALSE when that entry is the last one
    // (it can still be asked about). <windows.h> makes the name FindNextFileA,
    // here and at every caller alike.
    BOOL FindNextFile();

    // The entry's name, and its path: the pattern's folder part joined with it.
    CString GetFileName() const { return m_found.cFileName; }
    CString GetFilePath() const { return m_root + m_found.cFileName; }

    BOOL IsDirectory() const { return (m_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // Whether the entry is "." or "..", the folder itself or its parent.
    BOOL IsDots() const;

    // Ends the search; the destructor does it too.
    void Close();

private:
    HANDLE m_hContext = INVALID_HANDLE_VALUE;
    CString m_root;                   // the pattern up to its last "\" or "/"
    WIN32_FIND_DATAA m_found = {};    // the entry asked about
    WIN32_FIND_DATAA m_next = {};     // the one FindNextFile moves to
};
