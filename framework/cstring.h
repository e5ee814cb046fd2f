// CString: the framework's narrow string. Paths and messages are CStrings in
// the system's ANSI code page (Windows-1251 on Russian systems, UTF-8 on POSIX).
//
// Unlike the Microsoft Foundation Classes' CString it is not reference-counted:
// it owns a std::string and copies on assignment, which costs nothing for
// strings the size of a path.
#pragma once

#include <string>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length) : m_text(text, static_cast<std::size_t>(length)) {}
    CString(std::string text) : m_text(std::move(text)) {}

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    const char* GetString() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    char GetAt(int index) const { return m_text[static_cast<std::size_t>(index)]; }

    // Index of the last occurrence of ch, or -1. The scan is multibyte-aware in
    // the ANSI code page: a trail byte of a double-byte character never matches.
    int ReverseFind(char ch) const;

    // The first count characters; a negative count gives an empty string, a
    // count past the end the whole string.
    CString Left(int count) const;

    // Replaces every oldChar with newChar (multibyte-aware, as ReverseFind);
    // returns the number replaced.
    int Replace(char oldChar, char newChar);

    CString& operator+=(const CString& text) { m_text += text.m_text; return *this; }
    CString& operator+=(const char* text) { m_text += text; return *this; }
    CString& operator+=(char ch) { m_text += ch; return *this; }

    friend CString operator+(CString left, const CString& right) { return left += right; }
    friend CString operator+(CString left, const char* right) { return left += right; }
    friend CString operator+(const char* left, const CString& right) { return CString(left) += right; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, const char* b) { return a.m_text == b; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }

private:
    std::string m_text;
};
