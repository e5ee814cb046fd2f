#include "driver.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <thread>

namespace e2e {

namespace {

// Pause between two looks in the polling loops; Screenshot uses a longer one of its own.
constexpr auto kPoll = 25ms;
// How long a window of the program may take to answer a message: generous,
// as an emulated 32-bit program on a loaded machine can be slow to.
constexpr UINT kAnswerMs = static_cast<UINT>(std::chrono::milliseconds(kTimeout).count());

// Gives an empty string when the window is already gone, so a window that closes during an
// enumeration simply matches no class name.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool HasChild(HWND dialog, int id) { return GetDlgItem(dialog, id) != nullptr; }

// Throws, so the calling function ends here; ADD_FAILURE, used by the waiting functions, records
// the failure and lets the test go on.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + " failed, error " + std::to_string(GetLastError()));
}

// The system copies the text of WM_SETTEXT into the other process, so a pointer of this process
// may be passed. What is checked is that the window answered in time; the control's own answer in
// result is not looked at.
void SetText(HWND window, const std::wstring& text) {
    DWORD_PTR result = 0;
    Check(SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, kAnswerMs,
                              &result) != 0,
          "WM_SETTEXT");
}

// Removes everything in folder, the folders in it included; links to
// folders are not followed.
void EmptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A folder that does not exist ends here, which is the normal case the first time FreshFolder
    // is asked for a name.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring entry = folder + L"\\" + found.cFileName;
        // The "*" pattern also returns "." and "..", which are directories too. Without the name
        // test below, the recursion would enter the same folder again or climb to its parent.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            DeleteFileW(entry.c_str());
        } else if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) {
            // RemoveDirectoryW takes only an empty folder, so the contents go first. A link is
            // removed without entering it: one that points to a parent would lead the recursion
            // round in a circle and delete files outside the link.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) EmptyFolder(entry);
            RemoveDirectoryW(entry.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

// A variable that is set but empty counts as not set. The built path is read in the ANSI code
// page.
std::wstring ProgramUnderTest(const char* built) {
    const wchar_t* named = _wgetenv(L"QUORVANE_EXE");
    return named && *named ? named : Narrow2Wide(built);
}

// The path is absolute, built on the current directory, so it stays valid for a program started in
// another folder. Calling again with the same name wipes what the earlier call's user left there.
// The results of CreateDirectoryW are ignored because it also fails when the folder already
// exists.
std::wstring FreshFolder(const std::wstring& name) {
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    const std::wstring root = std::wstring(current) + L"\\work";
    CreateDirectoryW(root.c_str(), nullptr);
    const std::wstring folder = root + L"\\" + name;
    EmptyFolder(folder);  // a run that failed may have left files
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring OutputOf(const std::wstring& input) {
    const std::size_t dot = input.rfind(L'.');
    const std::size_t slash = input.rfind(L'\\');
    // A dot counts as an extension only after the last backslash. "C:\a.b\first.bin" gives
    // "C:\a.b\first_bin.plt", but in "C:\a.b\tracks" the dot (4) lies before the backslash (6), so
    // the whole path is kept and becomes "C:\a.b\tracks_bin.plt".
    const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    return (hasExtension ? input.substr(0, dot) : input) + L"_bin.plt";
}

void WriteBytes(const std::wstring& path, const std::vector<unsigned char>& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    Check(file != INVALID_HANDLE_VALUE, "CreateFileW");
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Closed before the check, since a throw there would leave the file open and, with no sharing
    // allowed, locked for the program.
    CloseHandle(file);
    Check(ok && written == bytes.size(), "WriteFile");
}

std::string ReadBytes(const std::wstring& path) {
    // Writers are not shared with, so this fails while another process still has the file open for
    // writing. Read an output once the program has finished it, for instance after its closing
    // message.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    Check(file != INVALID_HANDLE_VALUE, "opening a file to read");
    std::string bytes;
    char buffer[65536];
    // At the end of a file ReadFile succeeds with zero bytes, so the loop has to test got as well
    // as the result.
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

// True for a folder as well as for a file.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring Narrow2Wide(const std::string& text) {
    // The first call only counts the characters and the second converts. The length is passed
    // explicitly, so no terminating NUL is counted; for an empty text both calls return 0 and the
    // result is empty.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Wide2Narrow(const std::wstring& text) {
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    // Characters the code page lacks are replaced during the conversion, so turning the result
    // back with Narrow2Wide need not give the same text.
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

// import writes the picture under a name of its own, and the shell gives it
// its name once it is whole (or import's message the name NAME.failed): Wine
// does not wait for a Linux process, so the name appearing is the sign.
void Screenshot(const std::string& name) {
    const std::string base = std::string(QUORVANE_E2E_RESULTS) + "/" + name;
    const std::string picture = base + ".png", part = base + ".part.png", told = base + ".err", failed = base + ".failed";
    const std::wstring picturePath = L"Z:" + Narrow2Wide(picture), failedPath = L"Z:" + Narrow2Wide(failed);
    DeleteFileW(picturePath.c_str());
    DeleteFileW(failedPath.c_str());
    const std::string script = "if /usr/bin/import -window root '" + part + "' 2>'" + told + "'; then /bin/rm -f '" + told +
                               "'; /bin/mv '" + part + "' '" + picture + "'; else /bin/mv '" + told + "' '" + failed +
                               "'; fi";
    if (!RunLinux(L"/bin/sh -c \"" + Narrow2Wide(script) + L"\"",
                  [&] { return Exists(picturePath) || Exists(failedPath); })) {
        ADD_FAILURE() << "no screenshot " << picture << " within " << kTimeout.count() << " s";
        return;
    }
    if (!Exists(picturePath)) {
        ADD_FAILURE() << "import took no screenshot " << picture << ": " << ReadBytes(failedPath);
        return;
    }
    std::printf("screenshot: %s\n", picture.c_str());
}

// Returns a placeholder instead of throwing, so a comparison in a test fails with readable text.
// The buffer cuts texts longer than 4095 characters. As the last attempt may start just before the
// deadline and itself take kAnswerMs, the call can last about twice kTimeout.
std::wstring TextOf(HWND window) {
    wchar_t text[4096] = {};
    DWORD_PTR length = 0;
    // A thread that has not asked for messages for some seconds counts as
    // hung, and the message is refused at once: so is a program's first
    // message box, shown after a batch that started without its dialog.
    // It is asked again until it answers or the time is up.
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, kAnswerMs,
                                &length)) {
        // A window that has been destroyed will never answer, so it ends the wait at once.
        if (!IsWindow(window) || std::chrono::steady_clock::now() > deadline) return L"<no answer>";
        std::this_thread::sleep_for(kPoll);
    }
    return std::wstring(text, length);
}

std::wstring ControlText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? TextOf(control) : L"<no control>";
}

// Throws when the button is missing. Success means only that the click is queued, so wait for its
// effect before relying on it.
void Click(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    Check(button != nullptr, "finding the button");
    // Posted, not sent: the handler may run a modal loop for a long time.
    Check(PostMessageW(button, BM_CLICK, 0, 0), "PostMessage(BM_CLICK)");
}

bool IsMainDialog(HWND window) { return HasChild(window, kConvertButton); }
bool IsFileDialog(HWND window) { return HasChild(window, kFileNameBox); }
// Control ids are unique only within one dialog, so the open-file dialog is ruled out explicitly.
// A message box without an icon is not recognised.
bool IsMessageBox(HWND window) {
    return HasChild(window, kMessageBoxIcon) && HasChild(window, kMessageBoxText) && !IsFileDialog(window);
}
bool IsAboutBox(HWND window) { return TextOf(window) == L"About Quorvane" && HasChild(window, IDOK); }

// The arguments "a b" and "C:\x\" become  "a b" "C:\x\\" with a space before each, which Program's
// constructor needs because it appends the line directly to the quoted program name. Quotes inside
// an argument are not escaped; Windows file names cannot contain them.
std::wstring CommandLineOf(const std::vector<std::wstring>& arguments) {
    std::wstring line;
    for (const std::wstring& argument : arguments) {
        // Backslashes before the closing quote are doubled, or it would be taken as part of the argument.
        std::size_t trailing = 0;
        while (trailing < argument.size() && argument[argument.size() - 1 - trailing] == L'\\') ++trailing;
        line += L" \"" + argument + std::wstring(trailing, L'\\') + L"\"";
    }
    return line;
}

// False means either that the command could not be started or that done stayed false until the
// deadline. The command's exit status is not seen, so a refused mount, say, costs the full
// timeout. done must be false beforehand, or this returns before the command has had its effect.
bool RunLinux(const std::wstring& command, const std::function<bool()>& done) {
    // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
    std::wstring line = command;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::wstring LinuxPath(const std::wstring& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(found));
    // The function is exported by Wine's kernel32 only; on Windows itself this throws.
    Check(toUnix != nullptr, "finding wine_get_unix_file_name");
    char* unixPath = toUnix(path.c_str());
    Check(unixPath != nullptr, "wine_get_unix_file_name");
    // With -1 as the source length the count includes the NUL: "/tmp" gives 5, and the resize
    // below brings it to 4.
    const int length = MultiByteToWideChar(CP_UTF8, 0, unixPath, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, unixPath, -1, wide.data(), length);
    // The string was allocated on the process heap for the caller, who has to free it.
    HeapFree(GetProcessHeap(), 0, unixPath);
    wide.resize(wide.size() - 1);  // the terminating NUL
    return wide;
}

// The program's name is also put first on the command line, where a program expects it, in quotes
// because the path may hold spaces. If the start fails, Check throws from the constructor; the
// destructor then does not run, and there are no handles to close.
Program::Program(const std::wstring& exe, const std::wstring& folder, const std::wstring& arguments) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    std::wstring command = L"\"" + exe + L"\"" + arguments;
    Check(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                         &m_process),
          "starting the program");
}

Program::~Program() {
    // A wait of zero only asks: WAIT_TIMEOUT means that the process still runs.
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_process.hProcess, 99);
        // TerminateProcess returns before the process is gone. Waiting lets its windows close and
        // its files be released before the next test empties a folder.
        WaitForSingleObject(m_process.hProcess, 5000);
    }
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

std::vector<HWND> Program::Dialogs() const {
    struct Search {
        DWORD id;
        std::vector<HWND> found;
    } search{m_process.dwProcessId, {}};
    struct Visit {
        // A static member has no this pointer and so can serve as a callback; the context carries
        // the address of search instead. That stays valid because EnumWindows returns only after
        // the last call. Returning TRUE continues the enumeration.
        static BOOL CALLBACK Window(HWND window, LPARAM context) {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->id && IsWindowVisible(window) && ClassOf(window) == L"#32770") s->found.push_back(window);
            return TRUE;
        }
    };
    EnumWindows(&Visit::Window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The windows are looked at before the clock, so even a zero timeout gives one look. A process
// that has ended can show nothing more, so the wait stops early then. Callers must check for
// nullptr, as the failure is recorded but nothing is thrown.
HWND Program::WaitFor(const char* what, const std::function<bool(HWND)>& test, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        for (HWND window : Dialogs()) {
            if (test(window)) return window;
        }
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0) break;
        std::this_thread::sleep_for(kPoll);
    } while (std::chrono::steady_clock::now() < deadline);
    ADD_FAILURE() << "no " << what << " appeared";
    return nullptr;
}

// The dialog is visible before its modal loop runs, and the loop shows it
// again (SW_SHOWNORMAL) when it first finds its queue empty, which undoes a
// minimize that came before: the dialog is returned once the program has
// waited for input (the system's input-idle event).
HWND Program::WaitMainDialog() {
    HWND main = WaitFor("main dialog", IsMainDialog);
    if (main && WaitForInputIdle(m_process.hProcess, kAnswerMs) != 0) {
        ADD_FAILURE() << "the main dialog appeared, but the program never waited for input";
        return nullptr;
    }
    return main;
}
HWND Program::WaitFileDialog() { return WaitFor("open-file dialog", IsFileDialog); }
HWND Program::WaitMessageBox() { return WaitFor("message box", IsMessageBox); }
HWND Program::WaitAboutBox() { return WaitFor("About box", IsAboutBox); }

void Program::WaitGone(HWND window) {
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    // Hidden counts as gone, since a dialog may be hidden before it is destroyed.
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "a window stayed open";
            return;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

HWND Program::OpenFileDialog() {
    HWND main = WaitMainDialog();
    if (!main) return nullptr;
    Click(main, kConvertButton);
    // The next window to appear must be the file dialog, not a message box.
    HWND next = WaitFor("window after the click", [](HWND w) { return IsFileDialog(w) || IsMessageBox(w); });
    // Waiting for either kind of window reports an unexpected message at once and with its text,
    // where WaitFileDialog would run into its timeout. The box is left open.
    if (next && IsMessageBox(next)) {
        ADD_FAILURE() << "a message box came before the file dialog: " << Wide2Narrow(ControlText(next, kMessageBoxText));
        return nullptr;
    }
    return next;
}

void Program::PickFiles(HWND fileDialog, const std::wstring& folder, const std::vector<std::wstring>& names) {
    // The Edit inside the file-name box, a combo box (in Wine within a ComboBoxEx).
    struct Visit {
        static BOOL CALLBACK Child(HWND child, LPARAM found) {
            if (ClassOf(child) != L"Edit") return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            // FALSE ends the enumeration at the first Edit. EnumChildWindows also descends into
            // children of children, so the depth of the nesting does not matter.
            return FALSE;
        }
    };
    HWND nameBox = nullptr;
    EnumChildWindows(GetDlgItem(fileDialog, kFileNameBox), &Visit::Child, reinterpret_cast<LPARAM>(&nameBox));
    Check(nameBox != nullptr, "finding the file-name box");
    // The folder first: Open on a folder moves the dialog there. The click is
    // sent, so that it is over before the names are typed.
    SetText(nameBox, folder);
    DWORD_PTR ignored = 0;
    Check(SendMessageTimeoutW(GetDlgItem(fileDialog, IDOK), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored) != 0,
          "pressing Open on the folder");
    // A single name is typed bare; a.bin and b.bin become "a.bin" "b.bin" with a space after each.
    std::wstring typed;
    if (names.size() == 1) {
        typed = names[0];
    } else {
        for (const std::wstring& name : names) typed += L"\"" + name + L"\" ";
    }
    // Long selections go in pieces, as a single message's text is limited.
    SendMessageTimeoutW(nameBox, EM_LIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &ignored);
    // The first piece replaces the folder typed before, and the rest are appended. For 1400 names
    // of 189 characters, each with two quotes and a space, the text has 268800 characters: one
    // piece through SetText and 16 in the loop.
    constexpr std::size_t kPiece = 16384;
    SetText(nameBox, typed.substr(0, kPiece));
    for (std::size_t at = kPiece; at < typed.size(); at += kPiece) {
        const std::wstring piece = typed.substr(at, kPiece);
        DWORD_PTR end = 0;
        SendMessageTimeoutW(nameBox, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &end);
        // An empty selection at the end of the text makes EM_REPLACESEL insert the piece there.
        // The length is asked anew for each piece because the text has grown.
        SendMessageTimeoutW(nameBox, EM_SETSEL, end, static_cast<LPARAM>(end), SMTO_ABORTIFHUNG, kAnswerMs, &ignored);
        SendMessageTimeoutW(nameBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()), SMTO_ABORTIFHUNG,
                            kAnswerMs, &ignored);
    }
    Click(fileDialog, IDOK);
    // Otherwise the caller could still find this dialog while looking for the next window.
    WaitGone(fileDialog);
}

void Program::CancelFileDialog(HWND fileDialog) {
    Click(fileDialog, IDCANCEL);
    WaitGone(fileDialog);
}

void Program::DropFiles(HWND window, const std::vector<std::wstring>& paths) {
    DROPFILES header = {};
    // The names are found by this offset from the start of the block, not by a pointer, so the
    // block works at whatever address it gets in the other process.
    header.pFiles = sizeof(header);  // the names follow the header
    header.pt = {40, 40};            // in the client area
    header.fWide = TRUE;
    std::wstring names;
    for (const std::wstring& path : paths) names += path + L'\0';
    names += L'\0';  // an empty name ends the list
    // For "C:\a" and "C:\b" the names take 4+1+4+1+1 = 11 wide characters, or 22 bytes, after the
    // header.
    std::vector<char> block(sizeof(header) + names.size() * sizeof(wchar_t));
    std::memcpy(block.data(), &header, sizeof(header));
    std::memcpy(block.data() + sizeof(header), names.data(), names.size() * sizeof(wchar_t));

    // A fixed HGLOBAL is the address of its memory, so a block in the
    // program's memory serves as the HDROP. It is left there: Wine's
    // DragFinish hands it to GlobalFree, which frees no memory it did not
    // allocate, and the block goes with the process.
    void* remote =
        VirtualAllocEx(m_process.hProcess, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    Check(remote != nullptr, "VirtualAllocEx");
    SIZE_T written = 0;
    Check(WriteProcessMemory(m_process.hProcess, remote, block.data(), block.size(), &written) &&
              written == block.size(),
          "WriteProcessMemory");
    Check(PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0), "PostMessage(WM_DROPFILES)");
}

std::wstring Program::TakeMessage(std::wstring* caption) {
    HWND box = WaitMessageBox();
    if (!box) return L"<no message box>";
    // Text and caption are read before the click, as the box is gone afterwards. Waiting for it to
    // go keeps the next TakeMessage from finding the same box again. Without a box, caption is
    // left as it was.
    const std::wstring text = ControlText(box, kMessageBoxText);
    if (caption) *caption = TextOf(box);
    Click(box, IDOK);
    WaitGone(box);
    return text;
}

bool Program::WaitExit(std::chrono::milliseconds timeout) {
    return WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
}

// A process that still runs reports STILL_ACTIVE (259) here, so call this after WaitExit has
// returned true.
DWORD Program::ExitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

void PressKey(WORD virtualKey, WORD modifier) {
    std::vector<INPUT> keys;
    auto add = [&keys](WORD key, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = flags;
        keys.push_back(input);
    };
    // The modifier goes down first and up last, so that it is held around the key: four events
    // with a modifier, two without. Sent in one SendInput call, they cannot be mixed with other
    // input.
    if (modifier) add(modifier, 0);
    add(virtualKey, 0);
    add(virtualKey, KEYEVENTF_KEYUP);
    if (modifier) add(modifier, KEYEVENTF_KEYUP);
    const UINT count = static_cast<UINT>(keys.size());
    Check(SendInput(count, keys.data(), sizeof(INPUT)) == count, "SendInput");
}

// The cursor is moved before SetCursorPos returns, and the buttons' input
// takes the cursor's position when it is queued.
void ClickAt(POINT point) {
    Check(SetCursorPos(point.x, point.y), "SetCursorPos");
    POINT at = {};
    Check(GetCursorPos(&at) && at.x == point.x && at.y == point.y, "moving the cursor to the point");
    INPUT buttons[2] = {};
    buttons[0].type = buttons[1].type = INPUT_MOUSE;
    buttons[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    buttons[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    Check(SendInput(2, buttons, sizeof(INPUT)) == 2, "SendInput");
}

// Asks the window itself which part of it lies under each point of its top
// band, from the right edge inwards.
POINT CloseBoxOf(HWND window) {
    RECT frame;
    GetWindowRect(window, &frame);
    const int captionHeight = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFIXEDFRAME);
    for (int y = frame.top + 2; y < frame.top + captionHeight; y += 2) {
        for (int x = frame.right - 2; x > frame.right - 60; --x) {
            // Set to 0 for each point, so a message that gets no answer counts as no hit.
            DWORD_PTR hit = 0;
            SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, kAnswerMs, &hit);
            // The first hit lies at the upper right edge of the box, so the point is moved 3 left
            // and 2 down, into it: a hit at (390, 106) gives (387, 108).
            if (hit == HTCLOSE) return POINT{x - 3, y + 2};
        }
    }
    throw std::runtime_error("no close box found");
}

}  // namespace e2e
