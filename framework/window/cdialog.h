// CDialog: a modal dialog box made from a dialog template in the resources.
#pragma once

#include <windows.h>

#include "framework/window/cwnd.h"

class CDialog : public CWnd {
public:
    // templateId names the DIALOG resource; parent owns the dialog, and with
    // none the application's main window does (when it is a different window).
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Creates the dialog and runs it until EndDialog; returns EndDialog's
    // result (IDOK, IDCANCEL), or -1 when the dialog could not be created.
    virtual INT_PTR DoModal();

    // Runs when the dialog's controls exist, before it is shown: the base
    // fills the controls with UpdateData(FALSE). Returns TRUE to let the
    // system focus the first tab stop.
    virtual BOOL OnInitDialog();

    void EndDialog(int result);

protected:
    // IDOK (the default button, Enter): takes the controls' data, closes with IDOK.
    virtual void OnOK();
    // IDCANCEL (a Cancel button, Esc, the close box): closes with IDCANCEL.
    virtual void OnCancel();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};
