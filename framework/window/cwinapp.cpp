// The application object and the program's entry point.
#include "framework/window/cwinapp.h"

#include "framework/message_box.h"

namespace {

CWinApp* g_app = nullptr;

// A message box of the application: modal to its main window, captioned with
// its name, the exclamation icon when type names none.
int AppMessageBox(const char* text, unsigned type) {
    CWinApp* app = AfxGetApp();
    HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    const char* caption = app ? app->m_pszAppName : nullptr;
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    return MessageBoxA(owner, text, caption, type);
}

}  // namespace

CWinApp::CWinApp(const char* appName) {
    g_app = this;
    if (appName) {
        m_appName = appName;
        m_pszAppName = m_appName;
    }
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

LRESULT CWinApp::ProcessWndProcException(CException* e, const MSG* pMsg) {
    e->ReportError(MB_ICONSTOP);
    // A paint that failed would otherwise be asked for again at once.
    if (pMsg && pMsg->message == WM_PAINT) ValidateRect(pMsg->hwnd, nullptr);
    return 0;
}

void CWinApp::OnHelp() {
    WinHelpA(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, m_pszHelpFilePath, HELP_FINDER, 0);
}

void CWinApp::SetRegistryKey(const char* key) {
    m_registryKey = key;
    m_pszRegistryKey = m_registryKey;
}

// The application's name (unless given) and its help file come from the
// executable's path: C:\Tools\Quorvane.exe gives Quorvane and C:\Tools\Quorvane.HLP.
void CWinApp::NameAfterModule(HINSTANCE instance) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(instance, path, MAX_PATH);
    const CString modulePath(path);
    const int nameStart = modulePath.ReverseFind('\\') + 1;
    const int dot = modulePath.ReverseFind('.');
    const int nameEnd = dot > nameStart ? dot : modulePath.GetLength();
    if (!m_pszAppName) {
        m_appName = CString(path + nameStart, nameEnd - nameStart);
        m_pszAppName = m_appName;
    }
    m_helpFilePath = modulePath.Left(nameEnd) + ".HLP";
    m_pszHelpFilePath = m_helpFilePath;
}

CWinApp* AfxGetApp() { return g_app; }

HINSTANCE AfxGetResourceHandle() { return GetModuleHandleA(nullptr); }

void AfxEnableControlContainer() {}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->m_hInstance = instance;
    app->NameAfterModule(instance);
    SetMessagePresenter(MessagePresenter(AppMessageBox));
    app->InitInstance();
    return 0;
}
