// CWnd: a C++ object attached to a window, which receives the window's
// messages through its message map.
#pragma once

#include <windows.h>

#include "framework/window/message_map.h"

class CWnd;

// What DoDataExchange is asked to do: fill the controls from the members
// (m_bSaveAndValidate false) or the members from the controls (true).
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

class CWnd : public CCmdTarget {
public:
    // Runs the handler for one message of this window under the window-procedure
    // guard: an exception that leaves a handler goes to the application's
    // ProcessWndProcException and the window stays. Sets handled to false when
    // no handler took the message, or the handler asked for the default
    // processing, which the caller then gives it.
    LRESULT OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    // Lets the window take files dropped on it from Explorer (WM_DROPFILES),
    // or stops it.
    void DragAcceptFiles(BOOL bAccept = TRUE);

    HWND m_hWnd = nullptr;

protected:
    // Copies data between the members and the controls; the base exchanges nothing.
    virtual void DoDataExchange(CDataExchange* pDX);

    // Calls DoDataExchange; returns TRUE.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // Hands the message being handled to the window's default processing.
    // The default runs once the handler has returned, not during this call.
    LRESULT Default();

    // Paints the default way.
    void OnPaint() { Default(); }
    // Carries out a system command the default way (move, minimize, close...).
    void OnSysCommand(UINT, LPARAM) { Default(); }

private:
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    bool* m_defaultWanted = nullptr;  // of the message being handled, if any
};
