#include "ui/quorvane_app.h"

#include <commctrl.h>

#include "ui/quorvane_dlg.h"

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

    CQuorvaneDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // No message loop follows: the program ends here.
    return FALSE;
}
