// CWinApp: the application object, and the program's entry point that runs it.
//
// The program defines exactly one global object of a class derived from
// CWinApp. The entry point (WinMain, in win32/cwinapp.cpp) finds it, names it
// after the executable, routes AfxMessageBox to message boxes and calls
// InitInstance; the process ends when InitInstance returns.
#pragma once

#include <windows.h>

#include "framework/cexception.h"
#include "framework/cstring.h"
#include "framework/window/cwnd.h"
#include "framework/window/message_map.h"

// The command that opens the application's help (57670).
constexpr UINT ID_HELP = 0xE146;

class CWinApp : public CCmdTarget {
public:
    // Registers this object as the application; appName nullptr means the
    // executable's file name without its extension.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    // Starts the program. The base does nothing and returns TRUE. The layer
    // runs no message loop of its own: the windows are modal dialogs, so the
    // process ends when this returns, whatever the result.
    virtual BOOL InitInstance();

    // Reports an exception that left a window's message handler, with
    // ReportError and the stop icon; returns the result the message gets.
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);

    // Opens the application's help file (its executable's path with .HLP).
    void OnHelp();

    const char* m_pszAppName = nullptr;
    const char* m_pszRegistryKey = nullptr;
    const char* m_pszHelpFilePath = nullptr;
    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;  // the window that owns message boxes and ownerless dialogs

protected:
    // Keeps the registry key under which settings would be stored
    // ("Software\<key>\<application name>"); nothing is written.
    void SetRegistryKey(const char* key);

private:
    friend int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int);
    void NameAfterModule(HINSTANCE instance);

    CString m_appName;
    CString m_registryKey;
    CString m_helpFilePath;
};

// The application object; nullptr before it is constructed.
CWinApp* AfxGetApp();

// The module that holds the program's resources (dialogs, icons, strings).
HINSTANCE AfxGetResourceHandle();

// Prepares the program to hold ActiveX controls in its dialogs. This layer
// hosts none, so there is nothing to prepare.
void AfxEnableControlContainer();
