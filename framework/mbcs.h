// Multibyte character-set queries for the ANSI code page, one backend per platform.
#pragma once

namespace framework {

// True when byte starts a two-byte character in the ANSI code page (only in
// double-byte code pages such as 932; never in 1251 or UTF-8).
bool IsLeadByte(unsigned char byte);

}  // namespace framework
