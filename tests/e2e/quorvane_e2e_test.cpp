// Quorvane.exe worked from the outside, as a person would: clicks, keys,
// the open-file dialog, and reading back what the screen shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/convert.h"
#include "driver.h"
#include "fixtures.h"
#include "framework/message_box.h"
#include "quorvane_version.h"

namespace {

using namespace e2e;

const std::wstring kExe = ProgramUnderTest(QUORVANE_EXE);

const wchar_t kCannotOpenInput[] = L"Не могу открыть файл для чтения";
const wchar_t kCannotOpenOutput[] = L"Не могу открыть файл для вывода";
const wchar_t kNoTracksInFile[] = L"Треков в файле не содержится";
const wchar_t kPltNotTracksBin[] = L"Это файл OziExplorer PLT, а не tracks.bin";
const wchar_t kDone[] = L"Готово";
const wchar_t kNoTrackFilesInFolder[] = L"В папке нет ни одного файла tracks.bin";
const wchar_t kSelectionTooLong[] =
    L"Выбрано слишком много файлов: их имена не помещаются в список. Выберите файлы в несколько приёмов.";

// A second track of one point, told apart from kOnePoint by its coordinates.
const Bytes kElsewhere = {
    0x01, 0x00, 0x00, 0x00,  // header word 0: tracks present
    0x00, 0x00, 0x00, 0x00,  // header word 1: ignored
    0x00, 0x00, 0x00, 0x10,  // longitude 22.500000
    0x00, 0x00, 0x00, 0x20,  // latitude 45.000000
};
// A PLT file's first lines, picked by mistake for a tracks.bin.
const std::string kPltStart = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\n";

// What the conversion core writes for input, converted in place as the
// program does: the output's bytes, with the path in its header.
std::string CoreOutput(const std::wstring& input, const std::wstring& scratch) {
    const CString inputPath(Wide2Narrow(input).c_str());
    const CString target(Wide2Narrow(scratch).c_str());
    const MessagePresenter previous = SetMessagePresenter([](const char*) {});
    ConvertTrackFileTo(inputPath, TrackTarget{target, MakeOutputPath(inputPath)});
    SetMessagePresenter(previous);
    return ReadBytes(scratch);
}

std::string Utf8(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

#define EXPECT_TEXT(expected, actual) EXPECT_EQ(Utf8(expected), Utf8(actual))

// Polls condition until it holds or the timeout passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kTimeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(25);
    }
    return true;
}

void EmptyFullDrive(const std::wstring& drive) {
    for (const wchar_t* name : {L"\\filler", L"\\first.bin", L"\\second.bin", L"\\first_bin.plt"}) {
        DeleteFileW((drive + name).c_str());
    }
}

// Writes path until the drive has no room left.
void FillDrive(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::vector<char> block(4096, 'x');
    DWORD written = 0;
    for (DWORD size = 4096; size >= 1; size /= 2) {
        while (WriteFile(file, block.data(), size, &written, nullptr) && written == size) {
        }
    }
    CloseHandle(file);
}

// The small drive mounted at QUORVANE_FULL_DRIVE (as Z:), holding first.bin
// and second.bin and filled up; emptied again when this goes. Where no small
// drive is mounted the test is skipped, and Ready() is false, as after a
// failure on the way.
class FullDrive {
public:
    FullDrive() { Prepare(); }
    ~FullDrive() {
        if (emptied_) EmptyFullDrive(path_);
    }
    FullDrive(const FullDrive&) = delete;
    FullDrive& operator=(const FullDrive&) = delete;

    bool Ready() const { return ready_; }
    const std::wstring& Path() const { return path_; }

private:
    void Prepare() {
        path_ = L"Z:" + Narrow2Wide(QUORVANE_FULL_DRIVE);
        for (wchar_t& c : path_) c = c == L'/' ? L'\\' : c;
        ULARGE_INTEGER total = {};
        ASSERT_TRUE(GetDiskFreeSpaceExW((path_ + L"\\").c_str(), nullptr, &total, nullptr));
        if (total.QuadPart > 16u << 20) GTEST_SKIP() << "no small drive is mounted at " << QUORVANE_FULL_DRIVE;

        EmptyFullDrive(path_);
        emptied_ = true;
        WriteBytes(path_ + L"\\first.bin", kOnePoint);
        WriteBytes(path_ + L"\\second.bin", kElsewhere);
        FillDrive(path_ + L"\\filler");
        ready_ = !::testing::Test::HasFailure();
    }

    std::wstring path_;
    bool emptied_ = false;
    bool ready_ = false;
};

TEST(MainDialog, ShowsItsTextsAndCaption) {
    const std::wstring folder = FreshFolder(L"texts");
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    EXPECT_TEXT(L"Quorvane", TextOf(main));
    EXPECT_TEXT(L"Выход", ControlText(main, IDCANCEL));
    EXPECT_TEXT(L"Выбрать файл tracks.bin и конвертировать", ControlText(main, kConvertButton));
    HWND label = FindWindowExW(main, nullptr, L"Static", nullptr);
    ASSERT_TRUE(label);
    EXPECT_TEXT(L"Утилита для \"вытаскивания трека из файла tracks.bin (Русса). Результат - файл в формате "
                L"OziExplorer, с названием Tracks_bin.plt, в той же директории",
                TextOf(label));
    // The exit button is first in the tab order and so has the focus.
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof(thread);
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &thread));
    EXPECT_EQ(thread.hwndFocus, GetDlgItem(main, IDCANCEL));
    Screenshot("main-dialog");
}

// No single-instance check: a second copy opens its own dialog, and each ends alone.
TEST(MainDialog, ASecondCopyRunsOnItsOwn) {
    const std::wstring folder = FreshFolder(L"two-copies");
    Program first(kExe, folder);
    HWND firstMain = first.WaitMainDialog();
    ASSERT_TRUE(firstMain);
    Program second(kExe, folder);
    HWND secondMain = second.WaitMainDialog();
    ASSERT_TRUE(secondMain);
    EXPECT_NE(firstMain, secondMain);
    Click(firstMain, IDCANCEL);
    EXPECT_TRUE(first.WaitExit());
    EXPECT_TRUE(IsWindowVisible(secondMain));
    Click(secondMain, IDCANCEL);
    EXPECT_TRUE(second.WaitExit());
}

// Each way of closing the main dialog ends the program.
enum class CloseBy { exitButton, escapeKey, closeBox, systemMenuClose };

class Closing : public testing::TestWithParam<CloseBy> {};

std::string NameOfWay(const testing::TestParamInfo<CloseBy>& info) {
    static const char* const names[] = {"ExitButton", "EscapeKey", "CloseBox", "SystemMenuClose"};
    return names[static_cast<int>(info.param)];
}

TEST_P(Closing, EndsTheProgram) {
    const std::wstring folder = FreshFolder(L"closing");
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    switch (GetParam()) {
    case CloseBy::exitButton: Click(main, IDCANCEL); break;
    case CloseBy::escapeKey:
        SetForegroundWindow(main);
        PressKey(VK_ESCAPE);
        break;
    case CloseBy::closeBox: ClickAt(CloseBoxOf(main)); break;
    case CloseBy::systemMenuClose: PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
    ASSERT_TRUE(program.WaitExit());
    EXPECT_EQ(program.ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, Closing,
                         testing::Values(CloseBy::exitButton, CloseBy::escapeKey, CloseBy::closeBox,
                                         CloseBy::systemMenuClose),
                         NameOfWay);

TEST(Batch, GoesOnPastAFileThatCannotBeOpened) {
    const std::wstring folder = FreshFolder(L"batch");
    WriteBytes(folder + L"\\first.bin", kOnePoint);
    WriteBytes(folder + L"\\third.bin", kElsewhere);
    Program program(kExe, folder);
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    EXPECT_TEXT(L"Выбрать все - Ctr+A", TextOf(files));
    program.PickFiles(files, folder, {L"first.bin", L"second.bin", L"third.bin"});

    std::wstring caption;
    EXPECT_TEXT(kCannotOpenInput, program.TakeMessage(&caption));
    EXPECT_TEXT(L"Quorvane", caption);
    EXPECT_TEXT(kDone, program.TakeMessage(&caption));
    EXPECT_TEXT(L"Quorvane", caption);

    const std::wstring scratch = FreshFolder(L"batch-core");
    EXPECT_EQ(ReadBytes(folder + L"\\first_bin.plt"), CoreOutput(folder + L"\\first.bin", scratch + L"\\1.plt"));
    EXPECT_EQ(ReadBytes(folder + L"\\third_bin.plt"), CoreOutput(folder + L"\\third.bin", scratch + L"\\3.plt"));
    EXPECT_FALSE(Exists(folder + L"\\second_bin.plt"));
}

TEST(Batch, CancellingTheFileDialogShowsNothing) {
    const std::wstring folder = FreshFolder(L"cancel");
    Program program(kExe, folder);
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.CancelFileDialog(files);
    // The next click opens the file dialog again, with no message before it.
    files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.CancelFileDialog(files);
    Click(program.WaitMainDialog(), IDCANCEL);
    EXPECT_TRUE(program.WaitExit());
}

TEST(Batch, ShowsEachFilesProblemAndGoesOn) {
    const std::wstring folder = FreshFolder(L"problems");
    WriteBytes(folder + L"\\empty.bin", kNoTracks);
    WriteBytes(folder + L"\\blocked.bin", kOnePoint);
    CreateDirectoryW((folder + L"\\blocked_bin.plt").c_str(), nullptr);  // the output cannot be created
    WriteBytes(folder + L"\\good.bin", kElsewhere);
    Program program(kExe, folder);
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.PickFiles(files, folder, {L"empty.bin", L"blocked.bin", L"good.bin"});

    EXPECT_TEXT(kNoTracksInFile, program.TakeMessage());
    EXPECT_TEXT(kCannotOpenOutput, program.TakeMessage());
    EXPECT_TEXT(kDone, program.TakeMessage());

    const std::wstring scratch = FreshFolder(L"problems-core");
    EXPECT_EQ(ReadBytes(folder + L"\\empty_bin.plt"), CoreOutput(folder + L"\\empty.bin", scratch + L"\\e.plt"));
    EXPECT_EQ(ReadBytes(folder + L"\\good_bin.plt"), CoreOutput(folder + L"\\good.bin", scratch + L"\\g.plt"));
}

// How the files of a batch reach the program.
enum class HandOver { picked, dropped };

// A disk that fills up during a batch: the framework reports the write
// error, the batch ends there without "Готово", and the dialog stays usable.
void ExpectAWriteErrorToEndTheBatch(HandOver how) {
    const FullDrive full;
    if (!full.Ready()) return;
    const std::wstring& drive = full.Path();

    Program program(kExe, drive);
    if (how == HandOver::picked) {
        HWND files = program.OpenFileDialog();
        ASSERT_TRUE(files);
        program.PickFiles(files, drive, {L"first.bin", L"second.bin"});
    } else {
        HWND main = program.WaitMainDialog();
        ASSERT_TRUE(main);
        program.DropFiles(main, {drive + L"\\first.bin", drive + L"\\second.bin"});
    }

    HWND report = program.WaitMessageBox();
    ASSERT_TRUE(report);
    EXPECT_TEXT(L"Disk full while accessing " + drive + L"\\first_bin.plt.", ControlText(report, kMessageBoxText));
    EXPECT_TEXT(L"Quorvane", TextOf(report));
    if (how == HandOver::picked) Screenshot("disk-full-report");
    Click(report, IDOK);
    program.WaitGone(report);
    EXPECT_FALSE(Exists(drive + L"\\second_bin.plt"));

    // No "Готово" follows: the next window after a click is the file dialog.
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.CancelFileDialog(files);
}

TEST(Batch, AWriteErrorEndsTheBatchWithTheFrameworksReport) { ExpectAWriteErrorToEndTheBatch(HandOver::picked); }

// Files and folders dropped on the dialog, as from Explorer.

// Expects input's PLT file beside it, byte for byte what the core writes.
void ExpectConverted(const std::wstring& input) {
    const std::wstring scratch = FreshFolder(L"drop-core") + L"\\out.plt";
    if (!Exists(OutputOf(input))) {
        ADD_FAILURE() << "not converted: " << Utf8(input);
        return;
    }
    EXPECT_EQ(ReadBytes(OutputOf(input)), CoreOutput(input, scratch)) << Utf8(input);
}

TEST(Drop, TwoFilesConvertAsOneBatch) {
    const std::wstring folder = FreshFolder(L"drop-two");
    const std::wstring first = folder + L"\\first.bin";
    const std::wstring second = folder + L"\\second.bin";
    WriteBytes(first, kOnePoint);
    WriteBytes(second, kElsewhere);
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    // Explorer drops only on windows that say they take files.
    EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    program.DropFiles(main, {first, second});

    HWND done = program.WaitMessageBox();
    ASSERT_TRUE(done);
    EXPECT_TEXT(kDone, ControlText(done, kMessageBoxText));
    EXPECT_TEXT(L"Quorvane", TextOf(done));
    Screenshot("drop-done");
    ExpectConverted(first);
    ExpectConverted(second);

    // While a message box is open the dialog takes no drop, as it takes no
    // click: the drop is handled before the posted OK, and starts nothing.
    ASSERT_TRUE(DeleteFileW(OutputOf(first).c_str()));
    program.DropFiles(main, {first});
    Click(done, IDOK);
    program.WaitGone(done);
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.CancelFileDialog(files);
    EXPECT_FALSE(Exists(OutputOf(first)));
}

// Every tracks.bin below a dropped folder, whatever its letter case, in the
// order of the paths (case ignored: "a" before "B"), and no other file.
TEST(Drop, AFolderGivesEveryTracksBinBelowIt) {
    const std::wstring root = FreshFolder(L"drop-tree");
    for (const wchar_t* folder : {L"\\a", L"\\B", L"\\B\\c", L"\\B\\c\\d"}) {
        ASSERT_TRUE(CreateDirectoryW((root + folder).c_str(), nullptr));
    }
    const std::wstring top = root + L"\\tracks.bin";
    const std::wstring noTracks = root + L"\\a\\Tracks.Bin";
    const std::wstring blocked = root + L"\\B\\c\\TRACKS.BIN";
    const std::wstring deepest = root + L"\\B\\c\\d\\tracks.bin";
    WriteBytes(top, kOnePoint);
    WriteBytes(noTracks, kNoTracks);
    WriteBytes(blocked, kOnePoint);
    ASSERT_TRUE(CreateDirectoryW(OutputOf(blocked).c_str(), nullptr));  // its output cannot be created
    WriteBytes(deepest, kElsewhere);
    const std::vector<std::wstring> otherNames = {root + L"\\notes.txt", root + L"\\a\\tracks.bin.bak",
                                                  root + L"\\a\\other.bin", root + L"\\B\\c\\d\\xtracks.bin"};
    for (const std::wstring& other : otherNames) WriteBytes(other, kOnePoint);

    Program program(kExe, root);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    program.DropFiles(main, {root});
    EXPECT_TEXT(kNoTracksInFile, program.TakeMessage());    // a\Tracks.Bin
    EXPECT_TEXT(kCannotOpenOutput, program.TakeMessage());  // B\c\TRACKS.BIN
    EXPECT_TEXT(kDone, program.TakeMessage());

    ExpectConverted(top);
    ExpectConverted(noTracks);
    ExpectConverted(deepest);
    for (const std::wstring& other : otherNames) EXPECT_FALSE(Exists(OutputOf(other))) << Utf8(other);
}

// A folder with no tracks.bin says so, once, and nothing else happens.
TEST(Drop, AFolderWithoutTracksBinSaysSo) {
    const std::wstring folder = FreshFolder(L"drop-none");
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\inner").c_str(), nullptr));
    const std::vector<std::wstring> otherNames = {folder + L"\\track.bin", folder + L"\\inner\\tracks.bin.bak"};
    for (const std::wstring& other : otherNames) WriteBytes(other, kOnePoint);
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    program.DropFiles(main, {folder});

    HWND box = program.WaitMessageBox();
    ASSERT_TRUE(box);
    EXPECT_TEXT(kNoTrackFilesInFolder, ControlText(box, kMessageBoxText));
    EXPECT_TEXT(L"Quorvane", TextOf(box));
    Screenshot("drop-folder-without-tracks");
    Click(box, IDOK);
    program.WaitGone(box);
    // No "Готово" follows: the next window after a click is the file dialog.
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.CancelFileDialog(files);
    for (const std::wstring& other : otherNames) EXPECT_FALSE(Exists(OutputOf(other))) << Utf8(other);
}

// Files and folders in one drop, in its order: a name that does not fit the
// code page arrives with "?" and cannot be opened; an empty folder is said
// before the batch, which goes on.
TEST(Drop, FilesAndFoldersTogetherInTheDropsOrder) {
    const std::wstring folder = FreshFolder(L"drop-mixed");
    const std::wstring noTracks = folder + L"\\z-empty.bin";
    const std::wstring unfit = folder + L"\\a-трек 中.bin";  // 中 is not in Windows-1251
    const std::wstring good = folder + L"\\good.bin";
    const std::wstring withTracks = folder + L"\\with";
    const std::wstring without = folder + L"\\without";
    ASSERT_TRUE(CreateDirectoryW(withTracks.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(without.c_str(), nullptr));
    WriteBytes(noTracks, kNoTracks);
    WriteBytes(unfit, kOnePoint);
    WriteBytes(good, kElsewhere);
    WriteBytes(withTracks + L"\\tracks.bin", kOnePoint);

    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    program.DropFiles(main, {noTracks, without, unfit, withTracks, good});
    EXPECT_TEXT(kNoTrackFilesInFolder, program.TakeMessage());
    EXPECT_TEXT(kNoTracksInFile, program.TakeMessage());
    EXPECT_TEXT(kCannotOpenInput, program.TakeMessage());
    EXPECT_TEXT(kDone, program.TakeMessage());

    ExpectConverted(noTracks);
    ExpectConverted(withTracks + L"\\tracks.bin");
    ExpectConverted(good);
}

// Cyrillic names reach the program in its code page; the header holds them.
TEST(Drop, ACyrillicFolderName) {
    const std::wstring folder = FreshFolder(L"Треки похода");
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\День 2").c_str(), nullptr));
    const std::wstring first = folder + L"\\tracks.bin";
    const std::wstring second = folder + L"\\День 2\\TRACKS.bin";
    WriteBytes(first, kOnePoint);
    WriteBytes(second, kElsewhere);
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    program.DropFiles(main, {folder});
    EXPECT_TEXT(kDone, program.TakeMessage());
    ExpectConverted(first);
    ExpectConverted(second);
}

TEST(Drop, AWriteErrorEndsTheBatchWithTheFrameworksReport) { ExpectAWriteErrorToEndTheBatch(HandOver::dropped); }

// The system-menu entry (id 16; the system may set the low four bits).
class AboutEntry : public testing::TestWithParam<UINT> {};

TEST_P(AboutEntry, OpensTheAboutBoxOverTheMainDialog) {
    const std::wstring folder = FreshFolder(L"about");
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    PostMessageW(main, WM_SYSCOMMAND, GetParam(), 0);
    HWND about = program.WaitAboutBox();
    ASSERT_TRUE(about);
    EXPECT_EQ(GetWindow(about, GW_OWNER), main);
    EXPECT_FALSE(IsWindowEnabled(main));
    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        texts.push_back(TextOf(child));
    }
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TEXT(Narrow2Wide("Quorvane Version " QUORVANE_VERSION_SHORT), texts[1]);
    EXPECT_FALSE(texts[2].empty());
    EXPECT_TEXT(L"OK", texts[3]);
    if (GetParam() == 16) Screenshot("about-box");

    Click(about, IDOK);
    program.WaitGone(about);
    EXPECT_TRUE(IsWindowEnabled(main));
    Click(main, IDCANCEL);
    EXPECT_TRUE(program.WaitExit());
}

INSTANTIATE_TEST_SUITE_P(LowBits16To31, AboutEntry, testing::Values(16u, 17u, 31u, 0x10013u));

// The entry is in the system menu: Alt+Space opens the menu, and the entry's
// mnemonic, A of "&About Quorvane...", picks it.
TEST(SystemMenu, HoldsTheAboutEntry) {
    const std::wstring folder = FreshFolder(L"system-menu");
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    SetForegroundWindow(main);
    PressKey(VK_SPACE, VK_MENU);
    ASSERT_TRUE(WaitUntil([] {
        HWND menu = FindWindowW(L"#32768", nullptr);
        return menu && IsWindowVisible(menu);
    }));
    PressKey('A');
    HWND about = program.WaitAboutBox();
    ASSERT_TRUE(about);
    Click(about, IDOK);
    program.WaitGone(about);
}

// Other system commands are the system's: no About box comes of them.
class OtherSystemCommand : public testing::TestWithParam<UINT> {};

TEST_P(OtherSystemCommand, DoesNotOpenTheAboutBox) {
    const std::wstring folder = FreshFolder(L"other-command");
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    PostMessageW(main, WM_SYSCOMMAND, GetParam(), 0);
    // Handled in order: an About box would come before the file dialog.
    Click(main, kConvertButton);
    HWND next = program.WaitFor("window", [](HWND w) { return IsFileDialog(w) || IsAboutBox(w); });
    ASSERT_TRUE(next);
    ASSERT_TRUE(IsFileDialog(next));
    program.CancelFileDialog(next);
}

INSTANTIATE_TEST_SUITE_P(NotTheAboutEntry, OtherSystemCommand, testing::Values(15u, 32u, 0x1010u));

TEST(SystemMenu, MinimizeAndRestoreWorkAsUsual) {
    const std::wstring folder = FreshFolder(L"minimize");
    Program program(kExe, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    PostMessageW(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(main) != FALSE; }));
    Screenshot("main-dialog-minimized");
    EXPECT_TRUE(IsIconic(main));  // and stayed so
    PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(main) == FALSE; }));
    Click(main, IDCANCEL);
    EXPECT_TRUE(program.WaitExit());
}

// The application's name, the caption of every message box, is the
// executable's file name without its extension.
TEST(MessageBoxes, AreCaptionedWithTheExecutablesName) {
    const std::wstring folder = FreshFolder(L"renamed");
    const std::wstring renamed = folder + L"\\Конвертер треков.exe";
    ASSERT_TRUE(CopyFileW(kExe.c_str(), renamed.c_str(), FALSE));
    Program program(renamed, folder);
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    EXPECT_TEXT(L"Quorvane", TextOf(main));
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.PickFiles(files, folder, {L"missing.bin"});
    std::wstring caption;
    EXPECT_TEXT(kCannotOpenInput, program.TakeMessage(&caption));
    EXPECT_TEXT(L"Конвертер треков", caption);
    EXPECT_TEXT(kDone, program.TakeMessage(&caption));
    EXPECT_TEXT(L"Конвертер треков", caption);
}

// The open-file dialog's name buffer holds hundreds of long names at once.
TEST(LargeSelection, EveryFileIsConverted) {
    const std::wstring folder = FreshFolder(L"many");
    std::vector<std::wstring> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back(L"track " + std::to_wstring(1000 + i) + L" of the long walk along the river.bin");
        WriteBytes(folder + L"\\" + names.back(), i % 2 ? kOnePoint : kElsewhere);
    }
    Program program(kExe, folder);
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.PickFiles(files, folder, names);
    EXPECT_TEXT(kDone, program.TakeMessage());
    const std::wstring scratch = FreshFolder(L"many-core");
    for (const std::wstring& name : names) {
        const std::wstring output = folder + L"\\" + name.substr(0, name.size() - 4) + L"_bin.plt";
        ASSERT_TRUE(Exists(output)) << Utf8(output);
    }
    const std::wstring last = folder + L"\\" + names.back();
    EXPECT_EQ(ReadBytes(last.substr(0, last.size() - 4) + L"_bin.plt"), CoreOutput(last, scratch + L"\\last.plt"));
}

// A selection too long even for that buffer is said, and nothing is converted.
TEST(LargeSelection, ASelectionThatDoesNotFitIsSaid) {
    const std::wstring folder = FreshFolder(L"too-many");
    std::vector<std::wstring> names;
    for (int i = 0; i < 1400; ++i) names.push_back(std::wstring(180, L'x') + std::to_wstring(10000 + i) + L".bin");
    WriteBytes(folder + L"\\" + names.front(), kOnePoint);
    Program program(kExe, folder);
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.PickFiles(files, folder, names);
    EXPECT_TEXT(kSelectionTooLong, program.TakeMessage());
    EXPECT_FALSE(Exists(folder + L"\\" + names.front().substr(0, names.front().size() - 4) + L"_bin.plt"));
    files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.CancelFileDialog(files);
}

// Files and folders given on the command line (Send To, a drop on the
// program's icon) make the batch of a drop, without the dialog, and then the
// program ends.

const wchar_t kLeftOut[] =
    L"Не обработано файлов и папок: %COUNT% (имя не записывается в кодировке Windows или папку не удалось "
    L"прочитать):\n";

// The message for entries left out, naming them.
std::wstring LeftOutMessage(const std::vector<std::wstring>& paths) {
    std::wstring text = kLeftOut;
    text.replace(text.find(L"%COUNT%"), 7, std::to_wstring(paths.size()));
    for (const std::wstring& path : paths) text += L"\n" + path;
    return text;
}

// Takes the messages the program shows, in order, each captioned with its
// name; no main dialog is open at any of them.
void ExpectMessagesWithoutTheDialog(Program& program, const std::vector<std::wstring>& messages) {
    for (const std::wstring& expected : messages) {
        HWND box = program.WaitMessageBox();
        ASSERT_TRUE(box) << "waiting for " << Utf8(expected);
        for (HWND window : program.Dialogs()) EXPECT_FALSE(IsMainDialog(window));
        EXPECT_TEXT(expected, ControlText(box, kMessageBoxText));
        EXPECT_TEXT(L"Quorvane", TextOf(box));
        Click(box, IDOK);
        program.WaitGone(box);
    }
}

// One command line over a fresh copy of the same folder: arguments that
// begin with "\" are paths in that folder, the others are relative to it
// (the program's current folder) or name nothing; then the messages, in
// order, and the inputs converted and not converted (paths in the folder).
struct CommandLineCase {
    const char* name;
    std::vector<std::wstring> arguments;
    std::vector<std::wstring> messages;
    std::vector<std::wstring> converted;
    std::vector<std::wstring> notConverted;
};

void PrintTo(const CommandLineCase& given, std::ostream* out) { *out << given.name; }

class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, ConvertsAsOneBatchAndEnds) {
    const CommandLineCase& given = GetParam();
    const std::wstring folder = FreshFolder(L"command-line-" + Narrow2Wide(given.name));
    for (const wchar_t* inner : {L"\\Треки похода", L"\\tree", L"\\tree\\a", L"\\tree\\B", L"\\tree\\B\\c"}) {
        ASSERT_TRUE(CreateDirectoryW((folder + inner).c_str(), nullptr));
    }
    WriteBytes(folder + L"\\first.bin", kOnePoint);
    WriteBytes(folder + L"\\a-трек 中.bin", kOnePoint);
    WriteBytes(folder + L"\\Треки похода\\второй трек.bin", kElsewhere);
    WriteBytes(folder + L"\\tree\\tracks.bin", kOnePoint);
    WriteBytes(folder + L"\\tree\\a\\Tracks.Bin", kNoTracks);
    WriteBytes(folder + L"\\tree\\B\\other.bin", kOnePoint);
    WriteBytes(folder + L"\\tree\\B\\c\\tracks.bin", kElsewhere);
    WriteBytes(folder + L"\\день.plt", Bytes(kPltStart.begin(), kPltStart.end()));

    std::vector<std::wstring> arguments;
    for (const std::wstring& argument : given.arguments) {
        arguments.push_back(argument.rfind(L"\\", 0) == 0 ? folder + argument : argument);
    }
    Program program(kExe, folder, CommandLineOf(arguments));
    ExpectMessagesWithoutTheDialog(program, given.messages);
    ASSERT_TRUE(program.WaitExit());
    EXPECT_EQ(program.ExitCode(), 0u);
    for (const std::wstring& input : given.converted) ExpectConverted(folder + input);
    for (const std::wstring& input : given.notConverted) EXPECT_FALSE(Exists(OutputOf(folder + input))) << Utf8(input);
}

const CommandLineCase kCommandLines[] = {
    {"TwoFiles",
     {L"\\first.bin", L"Треки похода\\второй трек.bin"},
     {kDone},
     {L"\\first.bin", L"\\Треки похода\\второй трек.bin"},
     {}},
    // Every tracks.bin below the folder, in the order of their paths.
    {"AFolderTree",
     {L"tree"},
     {kNoTracksInFile, kDone},
     {L"\\tree\\tracks.bin", L"\\tree\\a\\Tracks.Bin", L"\\tree\\B\\c\\tracks.bin"},
     {L"\\tree\\B\\other.bin", L"\\first.bin"}},
    // A track file of a text format: refused by name, nothing written for it.
    {"ATextTrackFileAmongOthers",
     {L"\\день.plt", L"\\first.bin"},
     {kPltNotTracksBin, kDone},
     {L"\\first.bin"},
     {L"\\день.plt"}},
    // A name the command line cannot carry in the code page (中) arrives
    // with "?" in its place, and cannot be opened either.
    {"FilesThatCannotBeOpenedAmongOthers",
     {L"\\first.bin", L"missing.bin", L"\\a-трек 中.bin", L"\\Треки похода\\второй трек.bin",
      L"\\tree\\a\\Tracks.Bin"},
     {kCannotOpenInput, kCannotOpenInput, kNoTracksInFile, kDone},
     {L"\\first.bin", L"\\Треки похода\\второй трек.bin", L"\\tree\\a\\Tracks.Bin"},
     {L"\\a-трек 中.bin", L"\\tree\\tracks.bin"}},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, testing::ValuesIn(kCommandLines),
                         [](const testing::TestParamInfo<CommandLineCase>& info) { return info.param.name; });

// Blanks after the program's name are no arguments: the dialog opens, as
// without any.
TEST(CommandLineOfBlanks, OpensTheDialog) {
    const std::wstring folder = FreshFolder(L"command-line-blank");
    Program program(kExe, folder, L"   ");
    HWND main = program.WaitMainDialog();
    ASSERT_TRUE(main);
    EXPECT_EQ(program.Dialogs().size(), 1u);
    Click(main, IDCANCEL);
    EXPECT_TRUE(program.WaitExit());
}

// A write error ends the batch with the framework's report, as in the
// dialog, and then the program.
TEST(CommandLineWriteError, IsReportedAndEndsTheProgram) {
    const FullDrive full;
    if (!full.Ready()) return;
    const std::wstring& drive = full.Path();

    Program program(kExe, drive, CommandLineOf({drive + L"\\first.bin", drive + L"\\second.bin"}));
    HWND report = program.WaitMessageBox();
    ASSERT_TRUE(report);
    EXPECT_TEXT(L"Disk full while accessing " + drive + L"\\first_bin.plt.", ControlText(report, kMessageBoxText));
    EXPECT_TEXT(L"Quorvane", TextOf(report));
    Click(report, IDOK);
    EXPECT_TRUE(program.WaitExit());
    EXPECT_FALSE(Exists(drive + L"\\second_bin.plt"));
}

// A folder walk over a tree with a link back to its parent ends, and
// converts each real tracks.bin once; tracks.bin files in folders whose names
// the code page cannot hold are named after the batch, with "?" for what it
// lacks. Links are made with Linux's ln: Wine reports a link to a folder as
// a reparse point, and makes none itself. A loop that no link marks, the
// tree mounted again inside itself, is there too where mount --bind is
// allowed (as root).
enum class GivenBy { drop, commandLine };

void PrintTo(GivenBy given, std::ostream* out) { *out << (given == GivenBy::drop ? "drop" : "command line"); }

// Runs a Linux command when it goes out of scope, to undo another.
struct UndoneAfterwards {
    std::wstring command;
    std::function<bool()> done;
    ~UndoneAfterwards() {
        if (!command.empty()) RunLinux(command, done);
    }
};

class FolderWalk : public testing::TestWithParam<GivenBy> {};

TEST_P(FolderWalk, EndsOnALinkLoopAndNamesWhatItLeavesOut) {
    const bool dropped = GetParam() == GivenBy::drop;
    const std::wstring root = FreshFolder(dropped ? L"walk-dropped" : L"walk-command-line");
    for (const wchar_t* folder : {L"\\sub", L"\\sub\\again", L"\\中", L"\\é"}) {
        ASSERT_TRUE(CreateDirectoryW((root + folder).c_str(), nullptr));
    }
    const std::wstring top = root + L"\\tracks.bin";
    const std::wstring inside = root + L"\\sub\\tracks.bin";
    const std::wstring unfit = root + L"\\中\\tracks.bin";   // 中 is not in Windows-1251
    const std::wstring lookAlike = root + L"\\é\\tracks.bin";  // nor é, which the ANSI functions read as "e"
    WriteBytes(top, kOnePoint);
    WriteBytes(inside, kNoTracks);
    WriteBytes(unfit, kOnePoint);
    WriteBytes(lookAlike, kElsewhere);

    const std::wstring link = root + L"\\sub\\up";
    const std::wstring linkPath = LinuxPath(root + L"\\sub") + L"/up";
    UndoneAfterwards linkRemoved{L"/bin/rm -f \"" + linkPath + L"\"", [&link] { return !Exists(link); }};
    ASSERT_TRUE(RunLinux(L"/bin/ln -s .. \"" + linkPath + L"\"", [&link] { return Exists(link); }));
    ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

    const std::wstring again = root + L"\\sub\\again";
    const auto mounted = [again] { return Exists(again + L"\\tracks.bin"); };
    UndoneAfterwards unmounted;
    if (RunLinux(L"/bin/mount --bind \"" + LinuxPath(root) + L"\" \"" + LinuxPath(again) + L"\"", mounted)) {
        unmounted.command = L"/bin/umount \"" + LinuxPath(again) + L"\"";
        unmounted.done = [mounted] { return !mounted(); };
        EXPECT_FALSE(GetFileAttributesW(again.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    } else {
        std::printf("no bind mount: the loop that no link marks is left out\n");
    }

    const std::vector<std::wstring> messages = {
        kNoTracksInFile,  // sub\tracks.bin, once
        kDone,
        LeftOutMessage({root + L"\\?\\tracks.bin", root + L"\\?\\tracks.bin"}),
    };
    if (dropped) {
        Program program(kExe, root);
        HWND main = program.WaitMainDialog();
        ASSERT_TRUE(main);
        program.DropFiles(main, {root});
        for (const std::wstring& message : messages) EXPECT_TEXT(message, program.TakeMessage());
    } else {
        Program program(kExe, root, CommandLineOf({root}));
        ExpectMessagesWithoutTheDialog(program, messages);
        EXPECT_TRUE(program.WaitExit());
    }
    // Converted through the real path alone: a second time through the link
    // would have written another path into its header.
    ExpectConverted(top);
    ExpectConverted(inside);
    EXPECT_FALSE(Exists(OutputOf(unfit)));
    EXPECT_FALSE(Exists(OutputOf(lookAlike)));
}

INSTANTIATE_TEST_SUITE_P(DropAndCommandLine, FolderWalk, testing::Values(GivenBy::drop, GivenBy::commandLine),
                         [](const testing::TestParamInfo<GivenBy>& info) {
                             return info.param == GivenBy::drop ? "Dropped" : "OnTheCommandLine";
                         });

}  // namespace
