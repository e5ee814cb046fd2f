// Writing the command's messages so that the terminal or console shows them.
#pragma once

// Writes line and a line end to stderr. line is in the program's narrow code
// page (UTF-8 on POSIX, the ANSI code page on Windows).
void PrintErrorLine(const char* line);
