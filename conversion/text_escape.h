// Texts of our own inside XML and JSON documents, which must be UTF-8.
//
// The text is UTF-8 already (framework::AnsiToUtf8 makes it so); a byte that
// starts no well-formed UTF-8 sequence becomes U+FFFD, the replacement
// character, so that no path can make a document invalid.
#pragma once

#include <string>

// Appends text as XML character data, valid in element content and in quoted
// attribute values: & < > " ' as entities, tab, line feed and carriage return
// as character references, and the characters XML 1.0 forbids (the other
// controls below U+0020, U+FFFE, U+FFFF) as U+FFFD.
void AppendXmlText(std::string& out, const std::string& text);

// Appends text as a JSON string, its quotes included: " and \ escaped, the
// controls below U+0020 as \b \f \n \r \t or \u00XX.
void AppendJsonString(std::string& out, const std::string& text);
