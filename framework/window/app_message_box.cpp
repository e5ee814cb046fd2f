/*
 * Shows message boxes owned by the application's main window, and gives exceptions their report
 * through the same function.
 */
#include "framework/window/app_message_box.h"

#include "framework/cexception.h"
#include "framework/window/cwinapp.h"

int framework::AppMessageBox(const char* text, UINT type) {
    CWinApp* app = AfxGetApp();
    HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    // With a null caption Windows titles the box "Error".
    const char* caption = app ? app->m_pszAppName : nullptr;
    return MessageBoxA(owner, text, caption, type);
}

int CException::ReportError(unsigned type) const {
    return framework::AppMessageBox(GetErrorMessage(), type);
}
