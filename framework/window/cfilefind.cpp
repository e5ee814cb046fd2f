/*
 * Reads one entry ahead of the caller, so that moving to an entry also tells whether another
 * follows it.
 */
#include "framework/window/cfilefind.h"

#include <algorithm>
#include <cstring>

BOOL CFileFind::FindFile(const char* pattern) {
    Close();
    m_hContext = ::FindFirstFileA(pattern, &m_next);
    if (m_hContext == INVALID_HANDLE_VALUE) return FALSE;
    const CString path(pattern);
    // "C:\GPS\*.*" has its last separator at 6, so 7 characters are kept, "C:\GPS\"; with no
    // separator, -1 + 1 keeps none.
    m_root = path.Left(std::max(path.ReverseFind('\\'), path.ReverseFind('/')) + 1);
    return TRUE;
}

BOOL CFileFind::FindNextFile() {
    m_found = m_next;
    return ::FindNextFileA(m_hContext, &m_next);
}

BOOL CFileFind::IsDots() const {
    return std::strcmp(m_found.cFileName, ".") == 0 || std::strcmp(m_found.cFileName, "..") == 0;
}

void CFileFind::Close() {
    if (m_hContext != INVALID_HANDLE_VALUE) ::FindClose(m_hContext);
    m_hContext = INVALID_HANDLE_VALUE;
}
