/*
 * Fills an OPENFILENAMEA in the constructor, hands it to the system's open or save dialog in
 * DoModal, and afterwards reads the picked paths back out of the structure's name buffer. The
 * structure points into the object's own strings and, by default, its own buffer. A POSITION is a
 * plain pointer into the name buffer, so it is only good until that buffer is filled again.
 */
#include "framework/window/cfiledialog.h"

#include <cstring>

#include "framework/window/cwinapp.h"

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent, DWORD structSize)
    : m_ofn(), m_bOpenFileDialog(openFileDialog), m_pParentWnd(parent), m_defExt(defExt), m_filter(filter),
      m_fileName() {
    m_ofn.lStructSize = structSize ? structSize : sizeof(OPENFILENAMEA);
    m_ofn.hInstance = AfxGetResourceHandle();
    m_ofn.lpstrFile = m_fileName;
    m_ofn.nMaxFile = MAX_PATH;
    if (fileName) lstrcpynA(m_fileName, fileName, MAX_PATH);
    // The explorer style, but with no hook procedure: nothing here customizes the dialog.
    m_ofn.Flags = flags | OFN_EXPLORER;
    if (defExt) m_ofn.lpstrDefExt = m_defExt;
    if (filter) {
        // "Text|*.ext||" becomes "Text\0*.ext\0\0", the form the system reads.
        m_filter.Replace('|', '\0');
        m_ofn.lpstrFilter = m_filter;
    }
}

INT_PTR CFileDialog::DoModal() {
    m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    CWinApp* app = AfxGetApp();
    if (!m_ofn.hwndOwner && app && app->m_pMainWnd) m_ofn.hwndOwner = app->m_pMainWnd->m_hWnd;
    const BOOL picked = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    return picked ? IDOK : IDCANCEL;
}

// After a multiple selection the buffer holds "folder\0name\0name\0\0"; after
// a single one, "path\0\0".
POSITION CFileDialog::GetStartPosition() const {
    char* first = m_ofn.lpstrFile;
    return first && *first ? reinterpret_cast<POSITION>(first) : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    char* current = reinterpret_cast<char*>(pos);
    char* const buffer = m_ofn.lpstrFile;
    // After a single path a second NUL follows the first; after a folder the first name stands
    // there.
    const bool several = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && buffer[std::strlen(buffer) + 1] != '\0';
    if (!several) {
        pos = nullptr;
        return CString(buffer);
    }
    // With "C:\a\0x.txt\0y.txt\0\0" the start is the folder, so 5 characters are skipped to x.txt;
    // this call returns C:\a\x.txt and leaves pos at y.txt, and the next returns C:\a\y.txt and
    // sets pos to nullptr.
    if (current == buffer) current += std::strlen(buffer) + 1;  // the first name follows the folder
    CString path(buffer);
    // A drive's root, such as C:\, already ends with the backslash.
    if (path.GetLength() > 0 && path.GetAt(path.GetLength() - 1) != '\\') path += '\\';
    path += current;
    char* next = current + std::strlen(current) + 1;
    pos = *next ? reinterpret_cast<POSITION>(next) : nullptr;
    return path;
}
