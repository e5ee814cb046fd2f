#include "framework/mbcs.h"

// The POSIX build works in UTF-8, where every byte of a multibyte sequence
// is >= 0x80 and so never equals an ASCII separator.
bool framework::IsLeadByte(unsigned char) { return false; }

std::string framework::AnsiToUtf8(const char* text) { return text; }
