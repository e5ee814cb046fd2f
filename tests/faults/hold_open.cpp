// hold_open MODE FILE FLAG: keeps FILE open as another program would while a
// test runs. Creates the file FLAG once FILE is open and closes FILE when FLAG
// is deleted (or after a minute). MODE "write" opens for writing and lets
// others read and write, as a program appending to the file does; "read"
// opens for reading and lets others do anything, as a viewer does.
// Exits 1 when FILE cannot be opened, 2 on wrong arguments.
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const bool write = std::strcmp(argv[1], "write") == 0;
    const DWORD access = write ? GENERIC_WRITE : GENERIC_READ;
    const DWORD share = write ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file = CreateFileA(argv[2], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const HANDLE flag = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (flag != INVALID_HANDLE_VALUE) CloseHandle(flag);
    for (int waited = 0; waited < 60000 && GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES; waited += 20) Sleep(20);
    CloseHandle(file);
    return 0;
}
