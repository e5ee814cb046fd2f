// The PLT's track name in Windows-1251 from the POSIX build, whose paths are
// UTF-8: as PLT readers read line 5, and as the Windows programs write it.
#include <string>

#include <gtest/gtest.h>

#include "conversion/plt_writer.h"
#include "framework/mbcs.h"

namespace {

TEST(AnsiToWindowsAnsi, GivesWindows1251AndQuestionMarksForTheRest) {
    struct Case {
        const char* utf8;
        const char* windows1251;
    } const cases[] = {
        {"Поход/tracks_bin.plt", "\xCF\xEE\xF5\xEE\xE4/tracks_bin.plt"},
        {"Ёлки, ёж № 5 «в» – €", "\xA8\xEB\xEA\xE8, \xB8\xE6 \xB9 5 \xAB\xE2\xBB \x96 \x88"},
        {"Ґанок Її Єє Ўў Ђђ", "\xA5\xE0\xED\xEE\xEA \xAF\xBF \xAA\xBA \xA1\xA2 \x80\x90"},
        {"日本 Ω é", "?? ? ?"},          // characters Windows-1251 lacks
        {"😀", "?"},                     // one character beyond the Basic Multilingual Plane
        {"a\xFF" "b\xD0", "a?b?"},       // bytes that are no UTF-8: a stray byte, a cut sequence
        {"\xC0\xAF", "??"},              // an overlong "/": no UTF-8, and no separator
        {"\xED\xA0\x80", "???"},         // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(framework::AnsiToWindowsAnsi(c.utf8), c.windows1251) << c.utf8;
}

TEST(WritePltHeader, WritesTheNameInWindows1251) {
    std::string text;
    WritePltHeader(text, "Треки, Руссы/трек_bin.plt");
    EXPECT_NE(text.find("\r\n0,5,255,\xD2\xF0\xE5\xEA\xE8; \xD0\xF3\xF1\xF1\xFB/\xF2\xF0\xE5\xEA_bin.plt,0,0,2,8421376\r\n999\r\n"),
              std::string::npos);
}

}  // namespace
