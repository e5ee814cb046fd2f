// CQuorvaneDlg: the main dialog, whose button converts the files the user
// picks, and which converts the files and folders dropped on it.
#pragma once

#include <windows.h>

#include <vector>

#include "framework/cstring.h"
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

// The batch of files and folders dropped on the dialog or given on the
// command line, in their order: a file is converted as it is; a folder
// stands for every tracks.bin in it and below it (FindFiles), sorted by
// path, and one that holds none says so before the batch. "Готово" ends the
// batch; then one message says what the folder walks left out, if anything.
// Throws CFileException on a read or write error, ending the batch.
void ConvertFilesAndFolders(const std::vector<CString>& given);
