// CPaintDC: the device context for painting a window during WM_PAINT.
#pragma once

#include <windows.h>

#include "framework/window/cwnd.h"

class CPaintDC {
public:
    // Begins painting wnd (BeginPaint); the destructor ends it (EndPaint).
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }

    HDC m_hDC;
    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};
