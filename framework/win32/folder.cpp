// The folder walk's Windows half: names in Unicode, read as UTF-8.
#include "framework/folder.h"

#include <windows.h>


#include "framework/folder_walk.h"

namespace {

std::wstring Widen(UINT codePage, const std::string& text) {
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, &wide[0], size);
    return wide;
}

// flags: WC_NO_BEST_FIT_CHARS for the ANSI code page, which would otherwise
// write a look-alike letter ("e" for "é"); UTF-8 takes none.
std::string Narrow(UINT codePage, DWORD flags, const std::wstring& wide) {
    const int length = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), length, &bytes[0], size, nullptr, nullptr);
    return bytes;
}

// Junctions and symbolic links (reparse points that stand for another
// name) are not entered: what they lead to is somewhere else. Other
// reparse points, such as the folders of a cloud service, hold files of
// their own and are walked, the folder identities keeping the walk finite.
// Wine reports its links with no tag at all.
bool IsLink(const WIN32_FIND_DATAW& found) {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    const DWORD tag = found.dwReserved0;
    return tag == 0 || IsReparseTagNameSurrogate(tag);
}

}  // namespace

const char framework::kFolderSeparator = '\\';

framework::SystemPath framework::ToSystemPath(const CString& path) {
    return Narrow(CP_UTF8, 0, Widen(CP_ACP, std::string(path.GetString(), path.GetLength())));
}

bool framework::ToAnsiPath(const SystemPath& path, CString& ansi) {
    const std::wstring wide = Widen(CP_UTF8, path);
    const std::string bytes = Narrow(CP_ACP, WC_NO_BEST_FIT_CHARS, wide);
    ansi = CString(bytes);
    return Widen(CP_ACP, bytes) == wide;
}

long framework::ListFolder(const SystemPath& folder, std::vector<FolderEntry>& entries) {
    const std::wstring wide = Widen(CP_UTF8, folder);
    const bool endsInSlash = !wide.empty() && (wide.back() == L'\\' || wide.back() == L'/');
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((endsInSlash ? wide + L"*" : wide + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // The root of an empty drive has not even "." and "..".
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<long>(error);
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(FolderEntry{Narrow(CP_UTF8, 0, name), isFolder, IsLink(found)});
    } while (FindNextFileW(search, &found));
    // A listing cut short (a drive taken away) leaves the rest out.
    const DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : static_cast<long>(error);
}

// A file system that gives no file index (0 for every file) tells no
// folder from another.
bool framework::IdentifyFolder(const SystemPath& folder, FolderId& id) {
    HANDLE handle = CreateFileW(Widen(CP_UTF8, folder).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return false;
    id = FolderId{info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return true;
}

bool IsFolder(const CString& path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int framework::CompareNames(const CString& a, const CString& b) {
    return lstrcmpiA(a, b);
}
