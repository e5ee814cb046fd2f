/*
 * Builds the messages of file errors and buffers output on its way to the file. Pieces smaller
 * than the buffer collect in it until it is full; others go straight to Write after a flush, so
 * the bytes keep the order of the calls. Close reports a failing last write by exception, while
 * the destructor swallows it, so a caller that must know whether everything was written calls
 * Close first.
 */
#include "framework/cfile.h"

#include <cstring>

namespace {

const char* CauseText(CFileException::Cause cause) {
    switch (cause) {
    case CFileException::none: return "No error occurred while accessing %1.";
    case CFileException::fileNotFound: return "%1 was not found.";
    case CFileException::badPath: return "%1 contains an invalid path.";
    case CFileException::tooManyOpenFiles: return "%1 could not be opened: too many files are open.";
    case CFileException::accessDenied: return "Access to %1 was denied.";
    case CFileException::invalidFile: return "An invalid file handle was used for %1.";
    case CFileException::removeCurrentDir: return "%1 could not be removed: it is the current directory.";
    case CFileException::directoryFull: return "%1 could not be created: the directory is full.";
    case CFileException::badSeek: return "Seek failed on %1.";
    case CFileException::hardIO: return "A hardware I/O error was reported while accessing %1.";
    case CFileException::sharingViolation: return "A sharing violation occurred while accessing %1.";
    case CFileException::lockViolation: return "A locking violation occurred while accessing %1.";
    case CFileException::diskFull: return "Disk full while accessing %1.";
    case CFileException::endOfFile: return "An attempt was made to access %1 past its end.";
    case CFileException::genericException: break;
    }
    // Reached by genericException and by any value outside the enumeration.
    return "An unexpected error occurred while accessing %1.";
}

}  // namespace

CString CFileException::GetErrorMessage() const {
    const char* text = CauseText(m_cause);
    // Each text holds %1 exactly once; the search result is used unchecked, so a new text needs it
    // too. For "%1 was not found." the part before the mark is empty and mark + 2 points at " was
    // not found."
    const char* mark = std::strstr(text, "%1");
    CString message(text, static_cast<int>(mark - text));
    message += m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
    message += mark + 2;
    return message;
}

CFile::~CFile() { CloseHandleQuietly(); }

void CFile::AttachBorrowedHandle(std::intptr_t handle, const CString& name) {
    m_handle = handle;
    m_closeHandle = false;
    m_fileName = name;
}

CStdioFile::CStdioFile() : m_buffer(new char[kBufferSize]) {}

CStdioFile::~CStdioFile() {
    if (!IsOpen()) return;
    try {
        Flush();
    } catch (const CFileException&) {
        // The exception that is unwinding this stream is the one to report.
    }
}

bool CStdioFile::Open(const char* fileName, unsigned openFlags, CFileException* error) {
    // Bytes left from an earlier file must not reach the new one.
    m_used = 0;
    return CFile::Open(fileName, openFlags, error);
}

bool CStdioFile::OpenStandardOutput() {
    m_used = 0;
    AttachBorrowedHandle(StandardOutputHandle(), "stdout");
    return true;
}

void CStdioFile::WriteRaw(const char* bytes, std::size_t count) {
    if (count < kBufferSize) {
        Append(bytes, count);
        return;
    }
    // What is buffered came earlier and must reach the file first.
    Flush();
    // CFile::Write takes at most 4 GiB - 1 at a time.
    constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
    while (count > 0) {
        const std::size_t piece = count < kMaxPiece ? count : kMaxPiece;
        Write(bytes, static_cast<unsigned>(piece));
        bytes += piece;
        count -= piece;
    }
}

void CStdioFile::Append(const char* bytes, std::size_t count) {
    while (count > 0) {
        // A full buffer is written only when more bytes come: with 200 KiB held, 100 KiB more fill
        // the 56 KiB of room, flush, and leave 44 KiB.
        if (m_used == kBufferSize) Flush();
        const std::size_t room = kBufferSize - m_used;
        const std::size_t piece = count < room ? count : room;
        std::memcpy(m_buffer.get() + m_used, bytes, piece);
        m_used += piece;
        bytes += piece;
        count -= piece;
    }
}

void CStdioFile::Flush() {
    if (m_used == 0) return;
    const std::size_t used = m_used;
    // Emptied first: after a failing write the stream holds nothing that a
    // later flush would try to write again.
    m_used = 0;
    Write(m_buffer.get(), static_cast<unsigned>(used));
}

void CStdioFile::Close() {
    if (!IsOpen()) return;
    try {
        Flush();
    } catch (const CFileException&) {
        // The handle is released even though the flush failed, and the caller gets the flush's
        // exception.
        CloseHandleQuietly();
        throw;
    }
    CFile::Close();
}
