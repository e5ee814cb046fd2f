// CFile over POSIX descriptors, for the native build.
#include "framework/cfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Codes with no case become genericException, which ThrowLastError replaces with its caller's
// fallback; Open reports it as it is.
CFileException::Cause CauseOf(int error) {
    switch (error) {
    case ENOENT: return CFileException::fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return CFileException::badPath;
    case EMFILE:
    case ENFILE: return CFileException::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return CFileException::accessDenied;
    case EBADF: return CFileException::invalidFile;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return CFileException::diskFull;
    case EIO: return CFileException::hardIO;
    case EBUSY: return CFileException::sharingViolation;
    default: return CFileException::genericException;
    }
}

// POSIX has no share modes, so shareDenyWrite is kept within this process:
// the files opened with it, which no CFile here may then open for writing.
// (Converting a file onto itself would otherwise empty it before reading.)
struct DenyWriteEntry {
    // The descriptor finds the entry again on closing; device and inode identify the file, so a
    // second path or hard link to it matches too.
    int fd;
    dev_t device;
    ino_t inode;
};
std::vector<DenyWriteEntry> g_denyWrite;

bool IsDeniedWriting(const struct stat& info) {
    return std::any_of(g_denyWrite.begin(), g_denyWrite.end(), [&](const DenyWriteEntry& entry) {
        return entry.device == info.st_dev && entry.inode == info.st_ino;
    });
}

// Does nothing for a descriptor opened without shareDenyWrite, so the closing methods need not
// check first.
void ForgetDenyWrite(int fd) {
    g_denyWrite.erase(std::remove_if(g_denyWrite.begin(), g_denyWrite.end(),
                                     [fd](const DenyWriteEntry& entry) { return entry.fd == fd; }),
                      g_denyWrite.end());
}

}  // namespace

// A file already open is closed first, its errors ignored. On failure the object stays closed and
// error, when not null, gets the cause, the errno value and the name.
bool CFile::Open(const char* fileName, unsigned openFlags, CFileException* error) {
    CloseHandleQuietly();
    const bool writing = (openFlags & modeWrite) != 0;
    int flags = (writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
    // Truncated only once it is known that no reader denies writing.
    if (openFlags & modeCreate) flags |= O_CREAT;
    int fd = ::open(fileName, flags, 0666);
    int failure = fd < 0 ? errno : 0;
    struct stat info;
    // Each check needs those before it to have passed, so info is read only after fstat filled it.
    // POSIX lets a folder be opened for reading, so folders are turned away here. Truncation comes
    // last and only for regular files; a denied write becomes EBUSY, reported as sharingViolation.
    if (fd >= 0 && ::fstat(fd, &info) != 0) failure = errno;
    else if (fd >= 0 && S_ISDIR(info.st_mode)) failure = EISDIR;
    else if (fd >= 0 && writing && IsDeniedWriting(info)) failure = EBUSY;
    else if (fd >= 0 && (openFlags & modeCreate) && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) failure = errno;
    if (fd >= 0 && failure != 0) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        if (error) *error = CFileException(CauseOf(failure), failure, fileName);
        return false;
    }
    if (openFlags & shareDenyWrite) g_denyWrite.push_back({fd, info.st_dev, info.st_ino});
    m_handle = fd;
    m_closeHandle = true;
    m_fileName = fileName;
    return true;
}

// One read may return less than asked, as on a pipe, so the loop runs until count bytes are in or
// the end is reached. With 10 bytes left, a count of 16 returns 10.
unsigned CFile::Read(void* buffer, unsigned count) {
    auto* bytes = static_cast<char*>(buffer);
    unsigned total = 0;
    while (total < count) {
        const ssize_t got = ::read(static_cast<int>(m_handle), bytes + total, count - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowLastError(CFileException::hardIO);
        }
        if (got == 0) break;
        total += static_cast<unsigned>(got);
    }
    return total;
}

void CFile::Write(const void* buffer, unsigned count) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t put = ::write(static_cast<int>(m_handle), bytes, count);
        if (put < 0) {
            if (errno == EINTR) continue;
            ThrowLastError(CFileException::hardIO);
        }
        // A write that takes nothing could repeat forever, so it counts as a full disk.
        if (put == 0) throw CFileException(CFileException::diskFull, ENOSPC, m_fileName);
        bytes += put;
        count -= static_cast<unsigned>(put);
    }
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(static_cast<int>(m_handle), offset, whence);
    if (position < 0) ThrowLastError(CFileException::badSeek);
    return static_cast<std::uint64_t>(position);
}

void CFile::Close() {
    if (!IsOpen()) return;
    const int fd = static_cast<int>(m_handle);
    const bool owned = m_closeHandle;
    // Cleared before closing, so that the object counts as closed even when an exception follows.
    m_handle = kNoHandle;
    if (!owned) return;
    // The entry goes first: once closed, the descriptor's number can be given to another file.
    ForgetDenyWrite(fd);
    if (::close(fd) != 0 && errno != EINTR) ThrowLastError(CFileException::hardIO);
}

void CFile::CloseHandleQuietly() {
    if (IsOpen() && m_closeHandle) {
        ForgetDenyWrite(static_cast<int>(m_handle));
        ::close(static_cast<int>(m_handle));
    }
    m_handle = kNoHandle;
}

void CFile::ThrowLastError(CFileException::Cause fallback) const {
    // Taken before another call can change it. For lseek on a pipe, CauseOf has no case for
    // ESPIPE, so Seek's badSeek is thrown; EBADF stays invalidFile.
    const int error = errno;
    const CFileException::Cause cause = CauseOf(error);
    throw CFileException(cause == CFileException::genericException ? fallback : cause, error, m_fileName);
}

std::intptr_t CFile::StandardOutputHandle() { return STDOUT_FILENO; }

// Follows symbolic links. False when either path cannot be examined, such as an output file not
// yet created.
bool IsSameFile(const char* a, const char* b) {
    struct stat first;
    struct stat second;
    return ::stat(a, &first) == 0 && ::stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
