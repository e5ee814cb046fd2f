// CQuorvaneDlg: the main dialog, whose button converts the files the user
// picks, and which converts the files and folders dropped on it.
#pragma once

#include <windows.h>

#include "framework/window/cdialog.h"

class CQuorvaneDlg : public CDialog {
public:
    // Loads the application icon; the dialog has no owner.
    explicit CQuorvaneDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedConvert();
    void OnDropFiles(HDROP hDropInfo);

    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()
};
