#include "cli/console.h"

#include <windows.h>

#include <cstring>
#include <string>

// A console shows its own code page (866 on Russian systems), not the ANSI
// one our texts are in, so text for a console goes through UTF-16. Redirected
// output keeps the ANSI bytes, as other Windows programs write them.
void PrintErrorLine(const char* line) {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(err, &mode)) {
        const int length = MultiByteToWideChar(CP_ACP, 0, line, -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
        MultiByteToWideChar(CP_ACP, 0, line, -1, &wide[0], length);
        wide.back() = L'\n';
        WriteConsoleW(err, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    std::string bytes = std::string(line) + "\r\n";
    WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
