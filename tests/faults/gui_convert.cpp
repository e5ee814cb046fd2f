// gui_convert QUORVANE.EXE FOLDER NAME...
// gui_convert --command-line QUORVANE.EXE FOLDER ARGUMENT...
//
// Converts the files NAME... of FOLDER (Windows paths) the way a person does
// in Quorvane.exe, through the end-to-end driver: starts the program in
// FOLDER, clicks the convert button, picks the names in the open-file dialog
// and closes every message box with OK. Prints "message: TEXT" (UTF-8) for
// each box, until "Готово" or a box that is none of the per-file messages
// (the framework's report of an error, which ends the batch). Then clicks the
// convert button once more, prints any message box that comes before the
// open-file dialog, cancels that, and ends the program with its exit button.
// With --command-line, starts the program in FOLDER with the ARGUMENTs on its
// command line instead, and prints every message box until the program ends;
// its main dialog must not open. A line break in a message is printed as \n.
// Exits 0 when the program could be driven so, 1 otherwise (with the reason).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"

namespace {

using namespace e2e;

const std::wstring kPerFileMessages[] = {
    L"Не могу открыть файл для чтения",
    L"Не могу открыть файл для вывода",
    L"Треков в файле не содержится",
};
const wchar_t kDone[] = L"Готово";

void Print(const std::wstring& line) {
    const std::wstring text = line + L"\n";
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], length, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
}

// Prints the box's text and closes it with OK; returns the text.
std::wstring TakeBox(Program& program, HWND box) {
    const std::wstring text = ControlText(box, kMessageBoxText);
    std::wstring line;
    for (wchar_t c : text) line += c == L'\n' ? std::wstring(L"\\n") : std::wstring(1, c);
    Print(L"message: " + line);
    Click(box, IDOK);
    program.WaitGone(box);
    return text;
}

bool Drive(const std::wstring& exe, const std::wstring& folder, const std::vector<std::wstring>& names) {
    Program program(exe, folder);
    HWND files = program.OpenFileDialog();
    if (!files) return false;
    program.PickFiles(files, folder, names);
    for (;;) {
        HWND box = program.WaitMessageBox();
        if (!box) return false;
        const std::wstring text = TakeBox(program, box);
        if (text == kDone) break;
        bool perFile = false;
        for (const std::wstring& message : kPerFileMessages) perFile = perFile || text == message;
        if (!perFile) break;
    }
    // The batch is over: the next click brings the open-file dialog, and
    // nothing comes before it.
    HWND main = program.WaitMainDialog();
    if (!main) return false;
    Click(main, kConvertButton);
    HWND next = program.WaitFor("window after the click", [](HWND w) { return IsFileDialog(w) || IsMessageBox(w); });
    while (next && IsMessageBox(next)) {
        TakeBox(program, next);
        next = program.WaitFor("open-file dialog", IsFileDialog);
    }
    if (!next) return false;
    program.CancelFileDialog(next);
    Click(main, IDCANCEL);
    return program.WaitExit();
}

bool DriveCommandLine(const std::wstring& exe, const std::wstring& folder,
                      const std::vector<std::wstring>& arguments) {
    Program program(exe, folder, CommandLineOf(arguments));
    const auto deadline = std::chrono::steady_clock::now() + 4 * kTimeout;
    while (!program.WaitExit(std::chrono::milliseconds(25))) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        for (HWND window : program.Dialogs()) {
            if (IsMainDialog(window)) {
                std::fprintf(stderr, "gui_convert: the main dialog opened\n");
                return false;
            }
            if (IsMessageBox(window)) TakeBox(program, window);
        }
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool commandLine = argc > 1 && std::wstring(argv[1]) == L"--command-line";
    if (argc < (commandLine ? 5 : 4)) {
        std::fprintf(stderr, "usage: gui_convert [--command-line] QUORVANE.EXE FOLDER NAME...\n");
        return 2;
    }
    bool driven = false;
    try {
        if (commandLine) {
            driven = DriveCommandLine(argv[2], argv[3], std::vector<std::wstring>(argv + 4, argv + argc));
        } else {
            driven = Drive(argv[1], argv[2], std::vector<std::wstring>(argv + 3, argv + argc));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gui_convert: %s\n", error.what());
    }
    if (!driven || testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed()) {
        std::fprintf(stderr, "gui_convert: the program could not be driven through the conversion\n");
        return 1;
    }
    return 0;
}
