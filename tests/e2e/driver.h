// Drives a running Quorvane.exe the way a person would: finds its windows,
// reads what they show, clicks buttons, types into the open-file dialog,
// presses keys. Everything goes through the windows of the other process
// (texts are read as Unicode), never through the program's internals.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

constexpr auto kTimeout = 15s;  // for anything the program should do at once

// Ids of the controls that tell the windows apart.
constexpr int kConvertButton = 1000;
constexpr int kFileNameBox = 0x47C;     // the open-file dialog's file-name combo box
constexpr int kMessageBoxIcon = 0x440;  // a message box's icon
constexpr int kMessageBoxText = 0xFFFF;

// The Quorvane.exe the tests work: the one named by the environment variable
// QUORVANE_EXE (a Windows path), or else built (that of the build tree).
std::wstring ProgramUnderTest(const char* built);

// Files and folders (Windows paths, as the program sees them).
std::wstring FreshFolder(const std::wstring& name);  // an empty folder under the current one
std::wstring OutputOf(const std::wstring& input);   // the PLT file the program writes for input
void WriteBytes(const std::wstring& path, const std::vector<unsigned char>& bytes);
std::string ReadBytes(const std::wstring& path);  // throws when it cannot read
bool Exists(const std::wstring& path);
std::wstring Narrow2Wide(const std::string& text);  // from the ANSI code page
std::string Wide2Narrow(const std::wstring& text);  // to the ANSI code page

// Arguments as a command line holds them: each in quotes, a space before each.
std::wstring CommandLineOf(const std::vector<std::wstring>& arguments);

// Runs a Linux command (a program's path and its arguments) and waits until
// done says it has had its effect: Wine does not wait for a Linux process.
// Returns whether it had it within the timeout.
bool RunLinux(const std::wstring& command, const std::function<bool()>& done);
// The Linux path of a Windows one (of drive Z: or any other).
std::wstring LinuxPath(const std::wstring& path);

// Saves a picture of the whole virtual screen as results/NAME.png.
void Screenshot(const std::string& name);

// The text of a window or control (WM_GETTEXT across processes).
std::wstring TextOf(HWND window);
std::wstring ControlText(HWND dialog, int id);
// Clicks a button the way the mouse would, without waiting for its handler.
void Click(HWND dialog, int id);

// One running copy of the program.
class Program {
public:
    // Starts exe in folder (its current directory), with arguments (the
    // command line after the program's name, as CommandLineOf writes it).
    Program(const std::wstring& exe, const std::wstring& folder, const std::wstring& arguments = L"");
    // Ends the program if it still runs.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The program's visible dialog boxes (#32770), top-level, in z-order.
    std::vector<HWND> Dialogs() const;

    // Waits for a window of the program that satisfies test; fails the test
    // and returns nullptr after the timeout.
    HWND WaitFor(const char* what, const std::function<bool(HWND)>& test, std::chrono::milliseconds timeout = kTimeout);

    // The main dialog, once the program waits for input in it.
    HWND WaitMainDialog();
    HWND WaitFileDialog();
    HWND WaitMessageBox();
    HWND WaitAboutBox();

    // Waits until window is gone (closed or hidden).
    void WaitGone(HWND window);

    // Clicks the convert button and waits for the open-file dialog.
    HWND OpenFileDialog();
    // In the open-file dialog: goes to folder, then picks names there (each
    // quoted, as the dialog writes several names) and presses Open.
    void PickFiles(HWND fileDialog, const std::wstring& folder, const std::vector<std::wstring>& names);
    void CancelFileDialog(HWND fileDialog);

    // Drops paths (files and folders) on window as Explorer does: a DROPFILES
    // block with wide names in the program's own memory, whose address is the
    // HDROP, posted as WM_DROPFILES. Returns before the program handles it.
    void DropFiles(HWND window, const std::vector<std::wstring>& paths);

    // Waits for the next message box, returns its text and closes it with OK.
    std::wstring TakeMessage(std::wstring* caption = nullptr);

    // Waits for the process to end; returns whether it did within the timeout.
    bool WaitExit(std::chrono::milliseconds timeout = kTimeout);
    DWORD ExitCode() const;

    DWORD Id() const { return m_process.dwProcessId; }

private:
    PROCESS_INFORMATION m_process = {};
};

bool IsMainDialog(HWND window);
bool IsFileDialog(HWND window);
bool IsMessageBox(HWND window);
bool IsAboutBox(HWND window);

// Keyboard and mouse input, as from the devices: goes to the active window.
// Presses and releases virtualKey, with modifier (VK_MENU for Alt...) held if given.
void PressKey(WORD virtualKey, WORD modifier = 0);
// Clicks the left button at a point of the screen.
void ClickAt(POINT point);
// A point of window's title bar where the close box is; fails when it finds none.
POINT CloseBoxOf(HWND window);

}  // namespace e2e
