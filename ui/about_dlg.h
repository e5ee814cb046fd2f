// CAboutDlg: the About box, opened from the main dialog's system menu.
#pragma once

#include "framework/window/cdialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
