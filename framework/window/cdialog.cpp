#include "framework/window/cdialog.h"

#include <algorithm>

#include "framework/window/cwinapp.h"

namespace {

// Centres window over its owner, or on the screen's work area when it has no
// visible owner, keeping it within the work area.
void CenterWindow(HWND window) {
    RECT dialog;
    GetWindowRect(window, &dialog);
    const HWND owner = GetWindow(window, GW_OWNER);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    RECT area = work;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
    const int width = dialog.right - dialog.left;
    const int height = dialog.bottom - dialog.top;
    const int x = std::max<int>(work.left, std::min<int>((area.left + area.right - width) / 2, work.right - width));
    const int y = std::max<int>(work.top, std::min<int>((area.top + area.bottom - height) / 2, work.bottom - height));
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    // The dialog's controls exist: OnInitDialog's result is the message's.
    {WM_INITDIALOG, 0, 0, 0, [](CCmdTarget* target, WPARAM, LPARAM) -> LRESULT {
         return static_cast<CDialog*>(target)->OnInitDialog();
     }},
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() {
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    CWinApp* app = AfxGetApp();
    if (!owner && app && app->m_pMainWnd && app->m_pMainWnd != this) owner = app->m_pMainWnd->m_hWnd;
    const INT_PTR result = DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner,
                                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    m_hWnd = nullptr;
    return result;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// The one dialog procedure of every CDialog: DoModal passes the object, which
// is kept with the window from WM_INITDIALOG on and gets every later message.
// Returning FALSE leaves a message to the system's default dialog handling.
INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* dialog = nullptr;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CDialog*>(lParam);
        dialog->m_hWnd = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(dialog));
    } else {
        dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }
    if (!dialog) return FALSE;  // the messages that come before WM_INITDIALOG

    RECT before = {};
    if (message == WM_INITDIALOG) GetWindowRect(window, &before);
    bool handled = false;
    const LRESULT result = dialog->OnWndMsg(message, wParam, lParam, handled);
    if (message == WM_INITDIALOG) {
        // As in the framework: a dialog that OnInitDialog left where its
        // template put it is centred, over its owner or on the screen.
        RECT after = {};
        GetWindowRect(window, &after);
        if (EqualRect(&before, &after)) CenterWindow(window);
    }
    if (!handled) return FALSE;
    switch (message) {
    // These messages take their result as the procedure's return value.
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return static_cast<INT_PTR>(result);
    default:
        SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
        return TRUE;
    }
}
