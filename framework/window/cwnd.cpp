#include "framework/window/cwnd.h"

#include <shellapi.h>

#include <exception>

#include "framework/window/cwinapp.h"

namespace {

// Stands for an exception that is not the framework's, so that the guard
// reports it the same way.
class UnexpectedException : public CException {
public:
    explicit UnexpectedException(const char* what) : m_what(what) {}
    CString GetErrorMessage() const override {
        CString text("An unexpected error occurred");
        if (!m_what.IsEmpty()) text += ": " + m_what;
        return text + ".";
    }

private:
    CString m_what;
};

LRESULT Report(CException& e, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const MSG msg = {window, message, wParam, lParam, 0, {0, 0}};
    CWinApp* app = AfxGetApp();
    return app ? app->ProcessWndProcException(&e, &msg) : 0;
}

}  // namespace

void CWnd::DragAcceptFiles(BOOL bAccept) { ::DragAcceptFiles(m_hWnd, bAccept); }

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}

LRESULT CWnd::Default() {
    if (m_defaultWanted) *m_defaultWanted = true;
    return 0;
}

LRESULT CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    const HWND window = m_hWnd;
    try {
        return Dispatch(message, wParam, lParam, handled);
    } catch (CException& e) {
        handled = true;
        return Report(e, window, message, wParam, lParam);
    } catch (const std::exception& e) {
        handled = true;
        UnexpectedException unexpected(e.what());
        return Report(unexpected, window, message, wParam, lParam);
    } catch (...) {
        handled = true;
        UnexpectedException unexpected("");
        return Report(unexpected, window, message, wParam, lParam);
    }
}

// Finds the handler in this window's message map; a command that the window
// does not handle goes on to the application's map.
LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    const MessageMapEntry* entry = FindMessageEntry(GetMessageMap(), message, code, id);
    if (!entry) {
        handled = message == WM_COMMAND && AfxGetApp() && AfxGetApp()->OnCmdMsg(id, code);
        return 0;
    }
    bool defaultWanted = false;
    bool* outer = m_defaultWanted;  // a handler may run a modal loop that dispatches more messages
    m_defaultWanted = &defaultWanted;
    struct Restore {
        bool*& slot;
        bool* value;
        ~Restore() { slot = value; }
    } restore{m_defaultWanted, outer};
    const LRESULT result = entry->handler(this, wParam, lParam);
    handled = !defaultWanted;
    return result;
}
