#include "cli/console.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// A console shows its own code page (866 on Russian systems), not the ANSI
// one our texts are in, so text for a console goes through UTF-16. Redirected
// output keeps the ANSI bytes, as other Windows programs write them.
bool WriteToConsole(HANDLE handle, const std::string& text) {
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) return false;
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    DWORD written = 0;
    WriteConsoleW(handle, wide.c_str(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return true;
}

}  // namespace

// Our Russian texts are Windows-1251, so they need that ANSI code page too.
bool UserSpeaksRussian() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN && GetACP() == 1251; }

std::string ForConsole(const char* text) { return text; }

std::string SystemErrorText(long error) {
    if (error == 0) return std::string();
    char* words = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const WORD language = UserSpeaksRussian() ? MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)
                                              : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
    DWORD length = FormatMessageA(flags, nullptr, static_cast<DWORD>(error), language,
                                  reinterpret_cast<char*>(&words), 0, nullptr);
    if (length == 0) {
        length = FormatMessageA(flags, nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<char*>(&words), 0,
                                nullptr);
    }
    std::string text = length > 0 ? std::string(words, length) : "error " + std::to_string(error);
    LocalFree(words);
    // The system's sentence ends with a full stop and CR LF; a reason after a
    // colon has neither.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

void PrintErrorLine(const std::string& line) {
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (WriteToConsole(err, line + "\n")) return;
    const std::string bytes = line + "\r\n";
    DWORD written = 0;
    WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void PrintOutput(const char* text) {
    std::fflush(stdout);
    if (!WriteToConsole(GetStdHandle(STD_OUTPUT_HANDLE), text)) std::fputs(text, stdout);
}

const char* LanguageRule(bool russian) {
    return russian ? "\n"
                     "Сообщения и справка на русском, если язык интерфейса Windows русский,\n"
                     "а кодовая страница ANSI - 1251 (Windows-1251), иначе на английском.\n"
                   : "\n"
                     "Messages and this help are in Russian where the Windows interface language\n"
                     "is Russian and the ANSI code page is 1251 (Windows-1251), in English\n"
                     "otherwise.\n";
}
