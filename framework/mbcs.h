// Multibyte character-set queries for the ANSI code page, one backend per platform.
#pragma once

#include <string>

namespace framework {

// True when byte starts a two-byte character in the ANSI code page (only in
// double-byte code pages such as 932; never in 1251 or UTF-8).
bool IsLeadByte(unsigned char byte);

// text, in the ANSI code page, as UTF-8. On POSIX the ANSI code page is UTF-8
// and text comes back as it is, bytes that are no UTF-8 included.
std::string AnsiToUtf8(const char* text);

// text, in the ANSI code page, in Windows' ANSI code page, as the PLT's readers
// read it: unchanged on Windows; on POSIX, where the ANSI code page is UTF-8,
// in Windows-1251, each character it lacks (and each byte that is no UTF-8)
// becoming "?".
std::string AnsiToWindowsAnsi(const char* text);

}  // namespace framework
