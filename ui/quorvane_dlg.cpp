#include "ui/quorvane_dlg.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "framework/window/cfiledialog.h"
#include "framework/window/cpaintdc.h"
#include "framework/window/cwinapp.h"
#include "framework/folder_walk.h"
#include "framework/message_box.h"
#include "res/resource.h"
#include "ui/about_dlg.h"
#include "ui/convert_track_file.h"

namespace {

constexpr char kMessageDone[] = "Готово";
constexpr char kMessageNoTrackFilesInFolder[] = "В папке нет ни одного файла tracks.bin";
constexpr char kMessageSelectionTooLong[] =
    "Выбрано слишком много файлов: их имена не помещаются в список. Выберите файлы в несколько приёмов.";
// What folder walks left out: the count, the reason, the first few paths
// (one a line) and how many more there are.
constexpr char kMessageLeftOut[] = "Не обработано файлов и папок: ";
constexpr char kMessageLeftOutWhy[] =
    " (имя не записывается в кодировке Windows или папку не удалось прочитать):";
constexpr char kMessageLeftOutMore[] = "и ещё ";
constexpr std::size_t kLeftOutNamed = 5;

// Room for the folder and every picked name, NULs included: thousands of names.
constexpr DWORD kSelectionBufferSize = 256 * 1024;

// Whether the file dialog's list of names (each ending with a NUL, the last
// followed by one more) ends within the first size bytes of buffer. Windows
// fails the dialog with FNERR_BUFFERTOOSMALL when the names do not fit; other
// implementations of the dialog (Wine) fill the buffer and cut the list short.
bool SelectionFits(const std::vector<char>& buffer, DWORD size) {
    for (DWORD i = 1; i < size; ++i) {
        if (buffer[i] == '\0' && buffer[i - 1] == '\0') return true;
    }
    return false;
}

// The batch, whether the files were picked or dropped: converts each path in
// turn, then says it is done. A file's own problem is shown by
// ConvertTrackFile and the batch goes on; a read or write error
// (CFileException) leaves here, ending the batch without "Готово", and is
// reported by the framework.
void ConvertFiles(const std::vector<CString>& paths) {
    for (const CString& path : paths) ConvertTrackFile(path);
    AfxMessageBox(kMessageDone);
}

// Says how many entries the folder walks left out, naming the first few.
void ReportLeftOut(const std::vector<CString>& leftOut) {
    CString text = kMessageLeftOut + CString(std::to_string(leftOut.size())) + kMessageLeftOutWhy + "\n";
    for (std::size_t i = 0; i < leftOut.size() && i < kLeftOutNamed; ++i) text += "\n" + leftOut[i];
    if (leftOut.size() > kLeftOutNamed) {
        text += CString("\n") + kMessageLeftOutMore + CString(std::to_string(leftOut.size() - kLeftOutNamed));
    }
    AfxMessageBox(text);
}

}  // namespace

void ConvertFilesAndFolders(const std::vector<CString>& given) {
    const GivenFiles files = FilesOf(given, "tracks.bin");
    std::vector<CString> leftOut;
    for (const GivenFiles::Problem& problem : files.problems) {
        if (problem.emptyFolder) {
            AfxMessageBox(kMessageNoTrackFilesInFolder);
        } else {
            leftOut.push_back(problem.path);
        }
    }
    if (!files.files.empty()) ConvertFiles(files.files);
    if (!leftOut.empty()) ReportLeftOut(leftOut);
}

BEGIN_MESSAGE_MAP(CQuorvaneDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_CONVERT, &CQuorvaneDlg::OnBnClickedConvert)
    ON_WM_DROPFILES()
END_MESSAGE_MAP()

CQuorvaneDlg::CQuorvaneDlg(CWnd* pParent)
    : CDialog(IDD_QUORVANE_DIALOG, pParent),
      m_hIcon(LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME))) {}

void CQuorvaneDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

// Before the dialog shows: adds "About" to the system menu, sets the icons and
// takes dropped files.
BOOL CQuorvaneDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX, "system commands keep their low four bits clear");
    if (HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE)) {
        char aboutText[256] = {};
        if (LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, aboutText, sizeof(aboutText)) > 0) {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    DragAcceptFiles();
    return TRUE;
}

// A system-menu command: the About entry opens the About box (the system
// uses the low four bits of the id itself); the rest go to the system.
void CQuorvaneDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

// Paints the icon centred in the client area while minimized; otherwise the
// dialog paints itself.
void CQuorvaneDlg::OnPaint() {
    if (IsIconic(m_hWnd)) {
        CPaintDC dc(this);
        SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(m_hWnd, &rect);
        const int x = (rect.right - rect.left - cxIcon + 1) / 2;
        const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
        DrawIcon(dc.GetSafeHdc(), x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

// The cursor shown while the minimized window is dragged.
HCURSOR CQuorvaneDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

// The convert button: converts every file the user picks, in the file
// dialog's order, as one batch.
void CQuorvaneDlg::OnBnClickedConvert() {
    CFileDialog dlgFile(TRUE, "tracks.bin", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT,
                        "файлы (tracks.bin)|tracks.bin||", nullptr, 0);
    dlgFile.m_ofn.lpstrTitle = "Выбрать все - Ctr+A";
    // Two NULs past the end that the dialog may use end the list whatever it writes.
    std::vector<char> selection(kSelectionBufferSize + 2, '\0');
    dlgFile.m_ofn.lpstrFile = selection.data();
    dlgFile.m_ofn.nMaxFile = kSelectionBufferSize;

    const bool picked = dlgFile.DoModal() == IDOK;
    const bool tooLong = picked ? !SelectionFits(selection, kSelectionBufferSize)
                                : CommDlgExtendedError() == FNERR_BUFFERTOOSMALL;
    if (tooLong) AfxMessageBox(kMessageSelectionTooLong);
    // Cancelling says nothing.
    if (!picked || tooLong) return;

    std::vector<CString> paths;
    for (POSITION pos = dlgFile.GetStartPosition(); pos;) paths.push_back(dlgFile.GetNextPathName(pos));
    ConvertFiles(paths);
}

// Files and folders dropped on the dialog (from Explorer): one batch, as if
// picked with the button (ConvertFilesAndFolders). A name that does not fit
// the ANSI code page comes with "?" in its place and so cannot be opened,
// which the batch says.
void CQuorvaneDlg::OnDropFiles(HDROP hDropInfo) {
    // A message box or the About box is open (it disables the dialog): the
    // drop is not taken, as no click would be.
    if (!IsWindowEnabled(m_hWnd)) {
        DragFinish(hDropInfo);
        return;
    }
    std::vector<CString> dropped;
    const UINT count = DragQueryFileA(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::vector<char> name(DragQueryFileA(hDropInfo, i, nullptr, 0) + 1, '\0');
        DragQueryFileA(hDropInfo, i, name.data(), static_cast<UINT>(name.size()));
        dropped.push_back(name.data());
    }
    DragFinish(hDropInfo);

    ConvertFilesAndFolders(dropped);
}
