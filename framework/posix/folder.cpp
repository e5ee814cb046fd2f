// The folder walk's POSIX half: names are bytes, UTF-8 where they are text.
#include "framework/folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "framework/folder_walk.h"
#include "framework/utf8.h"

namespace {

// Windows' order of the punctuation that sorts before digits (its word
// sort); "-" and "'" are left out, as that sort leaves them out.
constexpr char kSymbolOrder[] = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

enum class Kind { symbol, digit, letter };

// One character's place in Windows' order: its kind, then its rank within it.
struct SortKey {
    Kind kind;
    std::uint32_t rank;
    bool operator==(const SortKey& other) const { return kind == other.kind && rank == other.rank; }
    bool operator<(const SortKey& other) const { return kind != other.kind ? kind < other.kind : rank < other.rank; }
};

// The letter Windows' order weighs c as first: its capital, without accents
// (é as E, ё as Е), for the scripts of the names loggers' owners give:
// Latin, Greek, Cyrillic.
std::uint32_t BaseCapital(std::uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) {
        // The Latin-1 letters by their base letter; 0 where there is none.
        constexpr char kBase[] = "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUYT";
        return kBase[c - 0xC0] != '\0' ? static_cast<std::uint32_t>(kBase[c - 0xC0]) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c == 0x401 || c == 0x451) return 0x415;  // Ё, ё as Е
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    return c;
}

SortKey KeyOf(std::uint32_t c) {
    if (c == '/') c = '\\';  // the folder separator, as on Windows
    if (c >= '0' && c <= '9') return {Kind::digit, c};
    if (c < 0x80) {
        const char* symbol = std::strchr(kSymbolOrder, static_cast<int>(c));
        if (symbol && c != 0) return {Kind::symbol, static_cast<std::uint32_t>(symbol - kSymbolOrder)};
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return {Kind::symbol, 0x100 + c};
    } else if (c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF)) {
        return {Kind::symbol, 0x100 + c};
    }
    return {Kind::letter, BaseCapital(c)};
}

// The characters of path that Windows' order weighs first (all of them,
// with ignored, "-" and "'" too), as keys. A byte that is no UTF-8 sorts
// after every character.
std::vector<SortKey> KeysOf(const CString& path, bool withIgnored) {
    std::vector<SortKey> keys;
    const auto* bytes = reinterpret_cast<const unsigned char*>(path.GetString());
    const std::size_t size = static_cast<std::size_t>(path.GetLength());
    for (std::size_t i = 0; i < size;) {
        std::uint32_t c = 0;
        const std::size_t length = framework::Utf8SequenceAt(path.GetString(), size, i, c);
        if (length == 0) {
            keys.push_back({Kind::letter, 0x110000u + bytes[i]});
            ++i;
            continue;
        }
        i += length;
        if (!withIgnored && (c == '-' || c == '\'')) continue;
        keys.push_back(c == '-' || c == '\'' ? SortKey{Kind::symbol, 0x80 + c} : KeyOf(c));
    }
    return keys;
}

}  // namespace

const char framework::kFolderSeparator = '/';

framework::SystemPath framework::ToSystemPath(const CString& path) {
    return SystemPath(path.GetString(), static_cast<std::size_t>(path.GetLength()));
}

bool framework::ToAnsiPath(const SystemPath& path, CString& ansi) {
    ansi = CString(path);
    return true;
}

long framework::ListFolder(const SystemPath& folder, std::vector<FolderEntry>& entries) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return errno;
    const std::string prefix = !folder.empty() && folder.back() == '/' ? folder : folder + '/';
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(listing);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat own;
        struct stat target;
        const std::string path = prefix + name;
        // An entry gone since it was listed is taken as a file, which then cannot be opened.
        const bool known = lstat(path.c_str(), &own) == 0;
        const bool link = known && S_ISLNK(own.st_mode);
        const bool folder =
            link ? stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode) : known && S_ISDIR(own.st_mode);
        entries.push_back(FolderEntry{name, folder, link});
    }
    const int error = errno;
    closedir(listing);
    return error;
}

bool framework::IdentifyFolder(const SystemPath& folder, FolderId& id) {
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) return false;
    id = FolderId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    return true;
}

bool IsFolder(const CString& path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Names alike but for "-" and "'": the one with fewer comes first ("ab"
// before "a'b"), then the first to have one.
int framework::CompareNames(const CString& a, const CString& b) {
    const auto order = [](const std::vector<SortKey>& first, const std::vector<SortKey>& second) {
        if (first == second) return 0;
        return std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end()) ? -1 : 1;
    };
    const int byLetters = order(KeysOf(a, false), KeysOf(b, false));
    if (byLetters != 0) return byLetters;
    const std::vector<SortKey> firstWhole = KeysOf(a, true);
    const std::vector<SortKey> secondWhole = KeysOf(b, true);
    if (firstWhole.size() != secondWhole.size()) return firstWhole.size() < secondWhole.size() ? -1 : 1;
    return order(firstWhole, secondWhole);
}
