// CFile over Win32 file handles, for the Windows build.
#include "framework/cfile.h"

#include <windows.h>

#include <cstring>

namespace {

// Paths as long as this or longer are refused, as the ANSI file functions do.
constexpr std::size_t kMaxPath = MAX_PATH;

// A code with no case gives genericException, the sign for ThrowLastError to use its caller's
// fallback instead.
CFileException::Cause CauseOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return CFileException::fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE: return CFileException::badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return CFileException::tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return CFileException::accessDenied;
    case ERROR_INVALID_HANDLE: return CFileException::invalidFile;
    case ERROR_CURRENT_DIRECTORY: return CFileException::removeCurrentDir;
    case ERROR_CANNOT_MAKE: return CFileException::directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return CFileException::badSeek;
    case ERROR_SHARING_VIOLATION: return CFileException::sharingViolation;
    case ERROR_LOCK_VIOLATION: return CFileException::lockViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return CFileException::diskFull;
    case ERROR_HANDLE_EOF: return CFileException::endOfFile;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return CFileException::hardIO;
    default: return CFileException::genericException;
    }
}

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

bool CFile::Open(const char* fileName, unsigned openFlags, CFileException* error) {
    CloseHandleQuietly();
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Stands when the name is too long to try: with MAX_PATH at 260, 259 characters go to
    // CreateFileA and 260 are reported as badPath.
    DWORD failure = ERROR_FILENAME_EXCED_RANGE;
    if (std::strlen(fileName) < kMaxPath) {
        const bool writing = (openFlags & modeWrite) != 0;
        const DWORD access = writing ? GENERIC_WRITE : GENERIC_READ;
        // With shareDenyWrite others may still read the file; without it, no other handle can read
        // or write it while this one is open. The system enforces this across processes.
        const DWORD share = (openFlags & shareDenyWrite) ? FILE_SHARE_READ : 0;
        // CREATE_ALWAYS empties an existing file, but only once sharing allows the open, so a file
        // held with shareDenyWrite keeps its contents and the call fails.
        const DWORD disposition = (openFlags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
        handle = CreateFileA(fileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Can be nonzero after success too (ERROR_ALREADY_EXISTS when CREATE_ALWAYS replaces a
        // file), so the handle decides below, not this value.
        failure = GetLastError();
    }
    if (handle == INVALID_HANDLE_VALUE) {
        if (error) *error = CFileException(CauseOf(failure), static_cast<long>(failure), fileName);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    m_closeHandle = true;
    m_fileName = fileName;
    return true;
}

// Loops because ReadFile may return fewer bytes than asked, as on a pipe. A result below count
// means that the end was reached.
unsigned CFile::Read(void* buffer, unsigned count) {
    auto* bytes = static_cast<char*>(buffer);
    unsigned total = 0;
    while (total < count) {
        DWORD got = 0;
        if (!ReadFile(AsHandle(m_handle), bytes + total, count - total, &got, nullptr)) {
            // A pipe whose writer has closed its end fails with ERROR_BROKEN_PIPE; this is taken
            // as the end of the data, and the bytes read so far are returned.
            if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) break;
            ThrowLastError(CFileException::hardIO);
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

void CFile::Write(const void* buffer, unsigned count) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        DWORD put = 0;
        if (!WriteFile(AsHandle(m_handle), bytes, count, &put, nullptr)) ThrowLastError(CFileException::hardIO);
        // Without this, a write that succeeds but takes no bytes could keep the loop running
        // forever.
        if (put == 0) throw CFileException(CFileException::diskFull, ERROR_DISK_FULL, m_fileName);
        bytes += put;
        count -= put;
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    const DWORD method = from == begin ? FILE_BEGIN : from == current ? FILE_CURRENT : FILE_END;
    // Distance and position are 64-bit, so offsets past 4 GB work; the position returned counts
    // from the start of the file, whatever from was.
    if (!SetFilePointerEx(AsHandle(m_handle), distance, &position, method)) ThrowLastError(CFileException::badSeek);
    return static_cast<std::uint64_t>(position.QuadPart);
}

void CFile::Close() {
    if (!IsOpen()) return;
    const HANDLE handle = AsHandle(m_handle);
    const bool owned = m_closeHandle;
    // Cleared first, so that when CloseHandle fails the exception leaves a closed object and a
    // later Close does nothing.
    m_handle = kNoHandle;
    if (owned && !CloseHandle(handle)) ThrowLastError(CFileException::hardIO);
}

// Drops any error from CloseHandle. A handle that is not owned is only forgotten.
void CFile::CloseHandleQuietly() {
    if (IsOpen() && m_closeHandle) CloseHandle(AsHandle(m_handle));
    m_handle = kNoHandle;
}

void CFile::ThrowLastError(CFileException::Cause fallback) const {
    // Read before another call can replace it. A cause CauseOf knows wins over fallback: a disk
    // that fills during Write gives diskFull, not hardIO.
    const DWORD error = GetLastError();
    const CFileException::Cause cause = CauseOf(error);
    throw CFileException(cause == CFileException::genericException ? fallback : cause, static_cast<long>(error),
                         m_fileName);
}

std::intptr_t CFile::StandardOutputHandle() {
    return reinterpret_cast<std::intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
}

namespace {

// The volume and index of the file at path; false when it cannot be opened,
// or its file system gives no index (0 for every file).
bool FileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
    // Asking for attributes only lets this succeed while the file is open elsewhere without
    // sharing. FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder.
    HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const BOOL known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    return known && (info.nFileIndexHigh != 0 || info.nFileIndexLow != 0);
}

}  // namespace

// False can also mean that an identity could not be had, so it does not prove two different files.
// An index is unique only within its volume, hence the serial number is compared too.
bool IsSameFile(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return FileIdentity(a, first) && FileIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}
