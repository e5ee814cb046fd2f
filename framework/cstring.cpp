/*
 * Searches and replaces single bytes in strings that may hold double-byte characters, through one
 * scan both share.
 */
#include "framework/cstring.h"

#include "framework/mbcs.h"

namespace {

// Calls visit(index) for the index of every character that starts with byte ch,
// stepping over double-byte characters whole.
template <typename Visit>
void ForEachSingleByte(const std::string& text, char ch, Visit visit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A lead byte that ends the text has no trail byte, so it is compared like a single one.
        if (framework::IsLeadByte(byte) && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == ch) {
            visit(i);
        }
    }
}

}  // namespace

int CString::ReverseFind(char ch) const {
    int found = -1;
    // Indexes come in rising order, so the last one stays.
    ForEachSingleByte(m_text, ch, [&](std::size_t i) { found = static_cast<int>(i); });
    return found;
}

CString CString::Left(int count) const {
    if (count <= 0) return CString();
    return CString(m_text.substr(0, static_cast<std::size_t>(count)));
}

int CString::Replace(char oldChar, char newChar) {
    int replaced = 0;
    ForEachSingleByte(m_text, oldChar, [&](std::size_t i) {
        // One byte for one keeps the length and the scan's indexes valid.
        m_text[i] = newChar;
        ++replaced;
    });
    return replaced;
}
