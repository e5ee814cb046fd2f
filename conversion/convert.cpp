#include "conversion/convert.h"

#include <algorithm>
#include <memory>

#include "framework/cfile.h"

namespace {

// The input is read this many bytes at a time.
constexpr std::size_t kReadBlock = TrackStream::kRecordsPerBlock * kTrackRecordSize;

// Reads until buffer is full or the file ends; fewer bytes only at the end.
std::size_t ReadBlock(CFile& input, unsigned char* buffer, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        const unsigned got = input.Read(buffer + filled, static_cast<unsigned>(size - filled));
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

ConversionReport Failure(ConversionStatus status, const CFileException& error) {
    ConversionReport report;
    report.status = status;
    report.file = error.m_strFileName;
    report.systemError = error.m_lOsError;
    report.cause = error.m_cause;
    return report;
}

}  // namespace

CString MakeOutputPath(const CString& inputPath, const char* extension) {
    const int folderEnd = std::max(inputPath.ReverseFind('\\'), inputPath.ReverseFind('/'));
    const int dot = inputPath.ReverseFind('.');
    const CString stem = dot > folderEnd ? inputPath.Left(dot) : inputPath;
    return stem + "_bin." + extension;
}

ConversionReport ConvertTrackFileTo(const CString& inputPath, const TrackTarget& target) {
    CFileException error;
    CFile input;
    if (!input.Open(inputPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        return Failure(ConversionStatus::cannotOpenInput, error);
    }
    CStdioFile output;
    const bool created = target.standardOutput ? output.OpenStandardOutput()
                                               : output.Open(target.path, CFile::modeCreate | CFile::modeWrite, &error);
    if (!created) return Failure(ConversionStatus::cannotCreateOutput, error);

    // Text of 256 KiB and more goes to the file in one system call.
    TrackStream stream(target.format, target.description,
                       [&output](const char* text, std::size_t size) { output.WriteRaw(text, size); });
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kReadBlock]);
    ConversionReport report;
    try {
        for (;;) {
            std::size_t filled;
            try {
                filled = ReadBlock(input, block.get(), kReadBlock);
            } catch (const CFileException& readError) {
                return Failure(ConversionStatus::readError, readError);
            }
            if (filled == 0 || !stream.Feed(block.get(), filled) || filled < kReadBlock) break;
        }
        report = stream.Finish();
        output.Close();
    } catch (const CFileException& writeError) {
        return Failure(ConversionStatus::writeError, writeError);
    }
    try {
        input.Close();
    } catch (const CFileException& readError) {
        return Failure(ConversionStatus::readError, readError);
    }
    return report;
}
