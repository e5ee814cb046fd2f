#include "conversion/convert.h"

#include <algorithm>
#include <memory>

#include "framework/cfile.h"

namespace {

// The input is read this many bytes at a time: CFile::Read fills them, or
// reads to the end.
constexpr std::size_t kReadBlock = TrackDocument::kPointsPerBlock * kTrackRecordSize;

ConversionReport Failure(ConversionStatus status, const CFileException& error) {
    ConversionReport report;
    report.status = status;
    report.file = error.m_strFileName;
    report.systemError = error.m_lOsError;
    report.cause = error.m_cause;
    return report;
}

// The start of an input, read before anything is made of it: a file of a
// text format is refused on it, before its output is created.
struct InputStart {
    std::unique_ptr<unsigned char[]> bytes{new unsigned char[kTextFormatBytes]};
    std::size_t size = 0;
    std::uint64_t length = 0;  // the whole input's, when it can seek
    bool sized = false;
};

// Reads the start of input; throws the CFileException of a read error.
void ReadStart(CFile& input, InputStart& start) {
    try {
        // The whole length tells the bytes left over of a file without
        // tracks, which is not read past its header.
        start.length = input.Seek(0, CFile::end);
        input.Seek(0, CFile::begin);
        start.sized = true;
    } catch (const CFileException&) {
        // A file that cannot seek (a pipe) is read to its end instead.
    }
    start.size = input.Read(start.bytes.get(), kTextFormatBytes);
}

// Reads input to its end, or as far as it can change the output, into stream
// and finishes it: its report, or readError, or writeError when the stream's
// sink threw. start: what ReadStart read of it, when it was called.
ConversionReport ReadInto(CFile& input, TrackStream& stream, InputStart* start = nullptr) {
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kReadBlock]);
    try {
        InputStart own;
        if (!start) {
            try {
                ReadStart(input, own);
            } catch (const CFileException& readError) {
                return Failure(ConversionStatus::readError, readError);
            }
            start = &own;
        }
        if (start->sized) stream.SetInputSize(start->length);
        bool more = start->size == kTextFormatBytes;
        if (start->size > 0) more = stream.Feed(start->bytes.get(), start->size) && more;
        while (more) {
            std::size_t filled;
            try {
                filled = input.Read(block.get(), kReadBlock);
            } catch (const CFileException& readError) {
                return Failure(ConversionStatus::readError, readError);
            }
            more = filled > 0 && stream.Feed(block.get(), filled) && filled == kReadBlock;
        }
        return stream.Finish();
    } catch (const CFileException& writeError) {
        return Failure(ConversionStatus::writeError, writeError);
    }
}

// report, unless closing input fails.
ConversionReport Closed(CFile& input, const ConversionReport& report) {
    try {
        input.Close();
    } catch (const CFileException& readError) {
        return Failure(ConversionStatus::readError, readError);
    }
    return report;
}

}  // namespace

CString MakeOutputPath(const CString& inputPath, const char* extension) {
    const int folderEnd = std::max(inputPath.ReverseFind('\\'), inputPath.ReverseFind('/'));
    const int dot = inputPath.ReverseFind('.');
    const CString stem = dot > folderEnd ? inputPath.Left(dot) : inputPath;
    return stem + "_bin." + extension;
}

CString TrackName(TrackFormat format, const CString& inputPath, const CString& outputPath) {
    return format == TrackFormat::plt ? outputPath : inputPath;
}

ConversionReport ConvertTrackFileTo(const CString& inputPath, const TrackTarget& target, const TrackOptions& options) {
    CFileException error;
    CFile input;
    if (!input.Open(inputPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        return Failure(ConversionStatus::cannotOpenInput, error);
    }
    InputStart start;
    try {
        ReadStart(input, start);
    } catch (const CFileException& readError) {
        return Failure(ConversionStatus::readError, readError);
    }
    ConversionReport refused;
    refused.textFormat = TextFormatOf(start.bytes.get(), start.size);
    if (refused.textFormat != TextFormat::none) {
        refused.status = ConversionStatus::otherFormat;
        refused.inputBytes = start.sized ? start.length : start.size;
        return Closed(input, refused);
    }
    CStdioFile output;
    const bool created = target.standardOutput ? output.OpenStandardOutput()
                                               : output.Open(target.path, CFile::modeCreate | CFile::modeWrite, &error);
    if (!created) return Failure(ConversionStatus::cannotCreateOutput, error);

    // Text of 256 KiB and more goes to the file in one system call.
    TrackStream stream(
        target.format, target.description,
        [&output](const char* text, std::size_t size) { output.WriteRaw(text, size); }, options);
    stream.TakeAsTracksBin();
    const ConversionReport report = ReadInto(input, stream, &start);
    if (report.ReadOrWriteFailed()) return report;
    try {
        output.Close();
    } catch (const CFileException& writeError) {
        return Failure(ConversionStatus::writeError, writeError);
    }
    return Closed(input, report);
}

ConversionReport ConvertTrackFileInto(const CString& inputPath, TrackDocument* document, const CString& trackName,
                                      const TrackOptions& options) {
    CFileException error;
    CFile input;
    if (!input.Open(inputPath, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        return Failure(ConversionStatus::cannotOpenInput, error);
    }
    std::unique_ptr<TrackStream> stream = document ? std::make_unique<TrackStream>(*document, trackName, options)
                                                   : std::make_unique<TrackStream>(options);
    const ConversionReport report = ReadInto(input, *stream);
    return report.ReadOrWriteFailed() ? report : Closed(input, report);
}
