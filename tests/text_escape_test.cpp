// Names as XML character data and as JSON strings, whatever their bytes.
#include <string>

#include <gtest/gtest.h>

#include "conversion/text_escape.h"

namespace {

struct EscapeCase {
    std::string text;
    const char* xml;
    const char* json;
};

const EscapeCase kEscapeCases[] = {
    {"C:\\GPS\\tracks.bin", "C:\\GPS\\tracks.bin", "\"C:\\\\GPS\\\\tracks.bin\""},
    {"a&b<c>\"d\"'e'", "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;", "\"a&b<c>\\\"d\\\"'e'\""},
    {"\t\n\r\x01\x1f\x7f", "&#9;&#10;&#13;\xEF\xBF\xBD\xEF\xBF\xBD\x7f", "\"\\t\\n\\r\\u0001\\u001f\x7f\""},
    {"\xD0\xA2\xE2\x82\xAC\xF0\x9F\x97\xBA", "\xD0\xA2\xE2\x82\xAC\xF0\x9F\x97\xBA",  // Т, €, a map
     "\"\xD0\xA2\xE2\x82\xAC\xF0\x9F\x97\xBA\""},
    // Bytes that start no UTF-8 sequence: Windows-1251 "Т", a lone continuation
    // byte, an overlong "/", a surrogate, beyond U+10FFFF, a sequence cut short.
    {"\xD2|\x80|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\xE2\x82",
     "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD",
     "\"\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|"
     "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\""},
    {"\xEF\xBF\xBE", "\xEF\xBF\xBD", "\"\xEF\xBF\xBE\""},  // U+FFFE: no XML character, fine in JSON
};

TEST(TextEscape, NamesBecomeValidXmlAndJsonWhateverTheirBytes) {
    for (const auto& c : kEscapeCases) {
        std::string xml;
        AppendXmlText(xml, c.text);
        EXPECT_EQ(xml, c.xml) << c.text;
        std::string json;
        AppendJsonString(json, c.text);
        EXPECT_EQ(json, c.json) << c.text;
    }
}

}  // namespace
