// The user's language and console: what tracks2plt needs to speak to them.
// One implementation per platform (posix/, win32/).
#pragma once

#include <string>

// Whether the user's language is Russian and their console can show it: on
// POSIX the language of the first of LC_ALL, LC_MESSAGES and LANG that is
// set (whether or not that locale is installed), in the character set it
// names (UTF-8 when it names none); on Windows the user's interface language.
bool UserSpeaksRussian();

// How --help says the language of messages is chosen, in English or in
// Russian: one of our own texts.
const char* LanguageRule(bool russian);

// text, one of our own (UTF-8 in the POSIX build, the ANSI code page in the
// Windows one), in the console's character set; empty when it cannot be.
std::string ForConsole(const char* text);

// The system's words for error (errno, or GetLastError() on Windows), in
// Russian where the user speaks it and the system has the words; empty for 0.
std::string SystemErrorText(long error);

// Writes line and a line end to standard error, text to standard output.
// Both are in the console's character set, file names as the system gave them.
void PrintErrorLine(const std::string& line);
void PrintOutput(const char* text);
