// Quorvane.exe worked from the outside, as a person would: clicks, keys,
// the open-file dialog, and reading back what the screen shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/convert.h"
#include "driver.h"
#include "framework/message_box.h"

namespace {

using namespace e2e;
using Bytes = std::vector<unsigned char>;

const std::wstring kExe = Narrow2Wide(QUORVANE_EXE);

const wchar_t kCannotOpenInput[] = L"Не могу открыть файл для чтения";
const wchar_t kCannotOpenOutput[] = L"Не могу открыть файл для вывода";
const wchar_t kNoTracks[] = L"Треков в файле не содержится";
const wchar_t kDone[] = L"Готово";

// Two tracks of one point each, told apart by their coordinates.
const Bytes kMoscow = {
    0x01, 0x00, 0x00, 0x00,  // header word 0: tracks present
    0x00, 0x00, 0x00, 0x00,  // header word 1: ignored
    0x94, 0x39, 0xC0, 0x1A,  // longitude 37.618423
    0x49, 0x34, 0xA5, 0x27,  // latitude 55.751244
};
const Bytes kElsewhere = {
    0x01, 0x00, 0x00, 0x00,  // header word 0: tracks present
    0x00, 0x00, 0x00, 0x00,  // header word 1: ignored
    0x00, 0x00, 0x00, 0x10,  // longitude 22.500000
    0x00, 0x00, 0x00, 0x20,  // latitude 45.000000
};
const Bytes kNoTrackFile = {
    0x00, 0x00, 0x00, 0x00,  // header word 0: no tracks
    0x00, 0x00, 0x00, 0x00,  // header word 1: ignored
    0x94, 0x39, 0xC0, 0x1A,  // a point that must not be converted
    0x49, 0x34, 0xA5, 0x27,
};

// What the conversion core writes for input, converted in place as the
// program does: the output's bytes, with the path in its header.
std::string CoreOutput(const std::wstring& input, const std::wstring& scratch) {
    const CString inputPath(Wide2Narrow(input).c_str());
    const CString target(Wide2Narrow(scratch).c_str());
    const MessagePresenter previous = SetMessagePresenter([](const char*) {});
    ConvertTrackFileTo(inputPath, PltTarget{target, MakeOutputPath(inputPath)});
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

// Each way of closing the main dialog ends the program.
enum class CloseBy { exitButton, escapeKey, closeBox, systemMenuClose };

class Closing : public testing::TestWithParam<CloseBy> {};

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
                                         CloseBy::systemMenuClose));

TEST(Batch, GoesOnPastAFileThatCannotBeOpened) {
    const std::wstring folder = FreshFolder(L"batch");
    WriteBytes(folder + L"\\first.bin", kMoscow);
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
    WriteBytes(folder + L"\\empty.bin", kNoTrackFile);
    WriteBytes(folder + L"\\blocked.bin", kMoscow);
    CreateDirectoryW((folder + L"\\blocked_bin.plt").c_str(), nullptr);  // the output cannot be created
    WriteBytes(folder + L"\\good.bin", kElsewhere);
    Program program(kExe, folder);
    HWND files = program.OpenFileDialog();
    ASSERT_TRUE(files);
    program.PickFiles(files, folder, {L"empty.bin", L"blocked.bin", L"good.bin"});

    EXPECT_TEXT(kNoTracks, program.TakeMessage());
    EXPECT_TEXT(kCannotOpenOutput, program.TakeMessage());
    EXPECT_TEXT(kDone, program.TakeMessage());

    const std::wstring scratch = FreshFolder(L"problems-core");
    EXPECT_EQ(ReadBytes(folder + L"\\empty_bin.plt"), CoreOutput(folder + L"\\empty.bin", scratch + L"\\e.plt"));
    EXPECT_EQ(ReadBytes(folder + L"\\good_bin.plt"), CoreOutput(folder + L"\\good.bin", scratch + L"\\g.plt"));
}

}  // namespace
