// The framework's window half where it decides things itself: the order in
// which message maps are searched, the window-procedure guard, and how the
// open-file dialog's list of names becomes paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/window/cdialog.h"
#include "framework/cfile.h"
#include "framework/window/cfiledialog.h"
#include "framework/window/cwinapp.h"

namespace {

// Records what reaches the application instead of showing it.
class RecordingApp : public CWinApp {
public:
    LRESULT ProcessWndProcException(CException* e, const MSG* pMsg) override {
        reports.push_back(std::string(e->GetErrorMessage()) + " @" + std::to_string(pMsg->message));
        return 0;
    }
    std::vector<std::string> reports;
};

RecordingApp theApp;

// A dialog never shown: its handlers are reached through OnWndMsg directly.
class ProbeDlg : public CDialog {
public:
    ProbeDlg() : CDialog(1) {}
    std::vector<std::string> calls;

protected:
    void OnOK() override { calls.push_back("derived OnOK"); }
    void OnCancelClicked() { calls.push_back("derived IDCANCEL"); }
    void OnPaint() {
        calls.push_back("OnPaint");
        CDialog::OnPaint();  // asks for the default painting
    }
    void OnDiskFull() { throw CFileException(CFileException::diskFull, 112, "C:\\GPS\\tracks_bin.plt"); }
    void OnOther() { throw std::runtime_error("boom"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ProbeDlg, CDialog)
    ON_WM_PAINT()
    ON_BN_CLICKED(IDCANCEL, &ProbeDlg::OnCancelClicked)  // found before CDialog's IDCANCEL entry
    ON_BN_CLICKED(100, &ProbeDlg::OnDiskFull)
    ON_BN_CLICKED(101, &ProbeDlg::OnOther)
END_MESSAGE_MAP()

LRESULT Send(CWnd& wnd, UINT message, WPARAM wParam, bool& handled) { return wnd.OnWndMsg(message, wParam, 0, handled); }

TEST(MessageMap, DerivedEntriesAndOverridesComeFirstUnknownMessagesGoToTheDefault) {
    ProbeDlg dlg;
    bool handled = false;
    Send(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), handled);  // CDialog's entry, virtual OnOK
    EXPECT_TRUE(handled);
    Send(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), handled);
    EXPECT_TRUE(handled);
    Send(dlg, WM_PAINT, 0, handled);  // handled, but the default is asked for
    EXPECT_FALSE(handled);
    Send(dlg, WM_COMMAND, MAKEWPARAM(100, EN_CHANGE), handled);  // another notification code
    EXPECT_FALSE(handled);
    Send(dlg, WM_TIMER, 0, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"derived OnOK", "derived IDCANCEL", "OnPaint"}));
}

TEST(WindowProcedureGuard, ReportsWhatLeavesAHandlerAndKeepsTheWindow) {
    ProbeDlg dlg;
    theApp.reports.clear();
    bool handled = false;
    Send(dlg, WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), handled);
    EXPECT_TRUE(handled);
    Send(dlg, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(theApp.reports, (std::vector<std::string>{
                                  "Disk full while accessing C:\\GPS\\tracks_bin.plt. @273",
                                  "An unexpected error occurred: boom. @273",
                              }));
}

// The paths GetNextPathName gives for what the dialog wrote into its buffer.
std::vector<std::string> PathsFrom(const std::string& written, DWORD flags = OFN_ALLOWMULTISELECT) {
    CFileDialog dialog(TRUE, nullptr, nullptr, flags);
    std::vector<char> buffer(written.begin(), written.end());
    buffer.resize(buffer.size() + 2, '\0');
    dialog.m_ofn.lpstrFile = buffer.data();
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    std::vector<std::string> paths;
    for (POSITION pos = dialog.GetStartPosition(); pos;) paths.push_back(std::string(dialog.GetNextPathName(pos)));
    return paths;
}

TEST(CFileDialog, GetNextPathNameJoinsTheFolderWithEachName) {
    const struct {
        std::string written;
        std::vector<std::string> paths;
    } cases[] = {
        {std::string("C:\\GPS\0a.bin\0b.bin\0", 20), {"C:\\GPS\\a.bin", "C:\\GPS\\b.bin"}},
        {std::string("C:\\\0a.bin\0b.bin\0", 16), {"C:\\a.bin", "C:\\b.bin"}},        // a root keeps one "\"
        {std::string("C:\\GPS\\tracks.bin\0", 18), {"C:\\GPS\\tracks.bin"}},         // one file: its whole path
        {std::string(), {}},                                                        // nothing picked
    };
    for (const auto& c : cases) EXPECT_EQ(PathsFrom(c.written), c.paths) << c.written;
}

}  // namespace
