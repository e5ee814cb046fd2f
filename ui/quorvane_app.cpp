#include "ui/quorvane_app.h"

#include <commctrl.h>

#include <cstdlib>
#include <vector>

#include "framework/cexception.h"
#include "ui/quorvane_dlg.h"

namespace {

// The path of a command-line argument, made full as a dropped path is; an
// argument it cannot be made of is kept as it is.
CString FullPath(const char* argument) {
    const DWORD size = GetFullPathNameA(argument, 0, nullptr, nullptr);
    std::vector<char> full(size + 1, '\0');
    const DWORD length = size > 0 ? GetFullPathNameA(argument, size, full.data(), nullptr) : 0;
    return length > 0 && length < size ? CString(full.data()) : CString(argument);
}

// The files and folders on the command line, as the runtime split it (quotes
// around a path with spaces) in the ANSI code page, converted as one batch.
// No window is open, so a read or write error that ends the batch is reported
// here, as the window-procedure guard would.
void ConvertCommandLine() {
    std::vector<CString> given;
    for (int i = 1; i < __argc; ++i) given.push_back(FullPath(__argv[i]));
    try {
        ConvertFilesAndFolders(given);
    } catch (CException& e) {
        e.ReportError(MB_ICONSTOP);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CQuorvaneApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// The one application object, found by the framework's entry point.
CQuorvaneApp theApp;

BOOL CQuorvaneApp::InitInstance() {
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    SetRegistryKey("Local AppWizard-Generated Applications");

    // Files or folders given (Send To, a drop on the program's icon): their
    // batch alone, without the dialog.
    if (__argc > 1) {
        ConvertCommandLine();
        return FALSE;
    }

    CQuorvaneDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // No message loop follows: the program ends here.
    return FALSE;
}
