/*
 * Converts text from the system's ANSI code page to UTF-8 by way of UTF-16, and tells which bytes
 * start a double-byte character in that code page.
 */
#include "framework/mbcs.h"

#include <windows.h>

bool framework::IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

std::string framework::AnsiToUtf8(const char* text) {
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // The length counts the NUL: 1 means empty text, 0 a failed conversion.
    if (wideLength <= 1) return std::string();
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], length, nullptr, nullptr);
    utf8.pop_back();  // the NUL
    return utf8;
}

// Text in the ANSI code page is already as Windows' PLT readers read it.
std::string framework::AnsiToWindowsAnsi(const char* text) { return text; }
