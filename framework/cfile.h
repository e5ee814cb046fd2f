// CFile, CStdioFile and CFileException: the framework's files.
//
// CFile is an unbuffered binary file over the operating system's handle;
// CStdioFile adds a buffer for writing. Errors during reading,
// writing and closing throw CFileException; a failed Open returns false.
// The operating-system half of each operation lives in posix/file.cpp or
// win32/file.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/cexception.h"
#include "framework/cstring.h"

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(Cause cause = none, long osError = 0, const CString& fileName = CString())
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

    // The English text for the cause with the file's name in it, for example
    // "Disk full while accessing C:\GPS\tracks_bin.plt."
    CString GetErrorMessage() const override;

    Cause m_cause;
    long m_lOsError;  // errno or GetLastError() of the failed call
    CString m_strFileName;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        shareDenyWrite = 0x0020,
        modeCreate = 0x1000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes the file if it is still open; errors are ignored here, since an
    // exception may be passing.
    virtual ~CFile();

    // modeRead | shareDenyWrite opens an existing file for reading while other
    // processes may read but not write it; modeCreate | modeWrite creates or
    // empties a file for writing, shared with nobody. Folders never open.
    // Returns false on failure and, when error is given, fills it in.
    virtual bool Open(const char* fileName, unsigned openFlags, CFileException* error = nullptr);

    // Reads up to count bytes; returns the number read, fewer only at the end
    // of the file, and 0 there. Throws CFileException on a read error.
    virtual unsigned Read(void* buffer, unsigned count);

    // Writes all count bytes or throws CFileException (diskFull when the disk is).
    virtual void Write(const void* buffer, unsigned count);

    // Moves the file pointer; returns the new position. Throws on failure.
    std::uint64_t Seek(std::int64_t offset, SeekPosition from);

    // Closes the file; throws CFileException when the system reports an error.
    virtual void Close();

    bool IsOpen() const { return m_handle != kNoHandle; }
    const CString& GetFilePath() const { return m_fileName; }

protected:
    // Attaches an already open handle that Close must not close (standard output).
    void AttachBorrowedHandle(std::intptr_t handle, const CString& name);
    [[noreturn]] void ThrowLastError(CFileException::Cause fallback) const;
    void CloseHandleQuietly();
    static std::intptr_t StandardOutputHandle();

    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_handle = kNoHandle;  // file descriptor, or HANDLE on Windows
    bool m_closeHandle = true;
    CString m_fileName;
};

class CStdioFile : public CFile {
public:
    CStdioFile();
    // Writes out what is still buffered and closes, ignoring errors: Close is
    // what reports a failing final write.
    ~CStdioFile() override;

    // Opens as CFile::Open, the buffer empty.
    bool Open(const char* fileName, unsigned openFlags, CFileException* error = nullptr) override;

    // The process's standard output, which Close flushes without closing it.
    // (The Microsoft Foundation Classes have no such call.)
    bool OpenStandardOutput();

    // Writes count bytes through the buffer exactly as they are (the layer
    // translates no line ends: the text carries its own). Large pieces go to
    // the file without being copied. Throws CFileException when the buffer
    // cannot be written out. (WriteString's role, for text of any bytes.)
    void WriteRaw(const char* bytes, std::size_t count);

    // Writes the buffer out, then closes. Throws on a failing write or close.
    void Close() override;

private:
    void Flush();
    void Append(const char* bytes, std::size_t count);

    static constexpr std::size_t kBufferSize = 256 * 1024;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
};

// Whether the paths a and b name one existing file, however each is spelled
// (through links, "." and "..", or in another letter case where the file
// system ignores case). (The Microsoft Foundation Classes have no such call.)
bool IsSameFile(const char* a, const char* b);
