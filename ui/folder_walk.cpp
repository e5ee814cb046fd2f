#include "ui/folder_walk.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

// A folder as its file system knows it, whichever path leads there.
struct FolderId {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const FolderId& other) const {
        return volume == other.volume && indexHigh == other.indexHigh && indexLow == other.indexLow;
    }
};

// Whether folder could be identified. A file system that gives no file
// index (0 for every file) tells no folder from another: no id is taken then.
bool IdentifyFolder(const std::wstring& folder, FolderId& id) {
    HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const BOOL known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known || (info.nFileIndexHigh == 0 && info.nFileIndexLow == 0)) return false;
    id = FolderId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

std::wstring Widen(const char* text, int length) {
    const int size = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, length, &wide[0], size);
    return wide;
}

// Writes wide in the ANSI code page, "?" for each character it lacks (no
// look-alike letters); returns whether that names the same file, that is,
// whether it reads back as wide.
bool Narrow(const std::wstring& wide, CString& narrow) {
    const int length = static_cast<int>(wide.size());
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int size = WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), length, &bytes[0], size, nullptr, nullptr);
    narrow = CString(bytes);
    return Widen(bytes.data(), size) == wide;
}

class Walk {
public:
    explicit Walk(TrackFileSearch& search) : m_search(search) {}

    void Folder(const std::wstring& folder) {
        FolderId id;
        const bool identified = IdentifyFolder(folder, id);
        if (identified) {
            if (std::find(m_inside.begin(), m_inside.end(), id) != m_inside.end()) return;
            m_inside.push_back(id);
        }
        List(folder);
        if (identified) m_inside.pop_back();
    }

private:
    // Junctions and symbolic links (reparse points that stand for another
    // name) are not entered: what they lead to is somewhere else. Other
    // reparse points, such as the folders of a cloud service, hold files of
    // their own and are walked, the folder identities keeping the walk finite.
    // Wine reports its links with no tag at all.
    static bool IsLink(const WIN32_FIND_DATAW& found) {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
        const DWORD tag = found.dwReserved0;
        return tag == 0 || IsReparseTagNameSurrogate(tag);
    }

    void List(const std::wstring& folder) {
        const bool endsInSlash = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
        const std::wstring prefix = endsInSlash ? folder : folder + L"\\";
        WIN32_FIND_DATAW found;
        HANDLE entries = FindFirstFileW((prefix + L"*").c_str(), &found);
        if (entries == INVALID_HANDLE_VALUE) {
            // The root of an empty drive has not even "." and "..".
            if (GetLastError() != ERROR_FILE_NOT_FOUND) LeaveOut(folder);
            return;
        }
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (!IsLink(found)) Folder(prefix + name);
            } else if (_wcsicmp(name.c_str(), L"tracks.bin") == 0) {
                CString path;
                if (Narrow(prefix + name, path)) {
                    m_search.trackFiles.push_back(path);
                } else {
                    m_search.leftOut.push_back(path);
                }
            }
        } while (FindNextFileW(entries, &found));
        // A listing cut short (a drive taken away) leaves the rest out.
        const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
        FindClose(entries);
        if (!complete) LeaveOut(folder);
    }

    void LeaveOut(const std::wstring& path) {
        CString narrow;
        Narrow(path, narrow);
        m_search.leftOut.push_back(narrow);
    }

    TrackFileSearch& m_search;
    std::vector<FolderId> m_inside;  // the folders being walked, outermost first
};

}  // namespace

void FindTrackFiles(const CString& folder, TrackFileSearch& search) {
    Walk(search).Folder(Widen(folder, folder.GetLength()));
}
