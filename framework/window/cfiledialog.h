// CFileDialog: the system's dialog for picking files to open (or a file to
// save), in the explorer style. Unlike the Microsoft Foundation Classes' one it
// is no CDialog: it only fills the structure and calls GetOpenFileNameA or
// GetSaveFileNameA.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "framework/cstring.h"
#include "framework/window/cwnd.h"

// Where GetNextPathName is in the list of picked files; nullptr at its end.
using POSITION = struct PositionTag*;

class CFileDialog {
public:
    // openFileDialog: TRUE for an open dialog, FALSE for a save dialog.
    // defExt: extension appended to a name typed without one; fileName: the
    // name shown at first; flags: OFN_... (OFN_EXPLORER is added); filter:
    // pairs "shown text|pattern|", ending with "|"; parent: the owner, by
    // default the application's main window; structSize: 0 for
    // sizeof(OPENFILENAMEA).
    explicit CFileDialog(BOOL openFileDialog, const char* defExt = nullptr, const char* fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                         CWnd* parent = nullptr, DWORD structSize = 0);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // Runs the dialog; returns IDOK when the user picked, IDCANCEL when the
    // user cancelled or the dialog failed (CommDlgExtendedError tells which,
    // FNERR_BUFFERTOOSMALL when the names do not fit m_ofn.lpstrFile).
    virtual INT_PTR DoModal();

    // The first picked file, for GetNextPathName; nullptr when there is none.
    POSITION GetStartPosition() const;
    // The full path of the file at pos (the folder joined with its name), in
    // the order the dialog gave them; moves pos on, to nullptr after the last.
    CString GetNextPathName(POSITION& pos) const;

    // The structure passed to the system; its fields may be changed before
    // DoModal (lpstrTitle, or lpstrFile and nMaxFile for a bigger name buffer).
    OPENFILENAMEA m_ofn;

private:
    BOOL m_bOpenFileDialog;
    CWnd* m_pParentWnd;
    CString m_defExt;
    CString m_filter;
    char m_fileName[MAX_PATH];  // the default name buffer
};
