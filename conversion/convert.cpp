#include "conversion/convert.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "conversion/track_record.h"
#include "framework/cfile.h"
#include "framework/message_box.h"

const char kMessageCannotOpenInput[] = "Не могу открыть файл для чтения";
const char kMessageCannotOpenOutput[] = "Не могу открыть файл для вывода";
const char kMessageNoTracks[] = "Треков в файле не содержится";

namespace {

// The input is read this many records at a time.
constexpr std::size_t kRecordsPerBlock = 8192;

// Text is written once at least this much has gathered (and at the end): a
// piece this large goes to the file in one system call, without being copied
// through the stream's buffer (CStdioFile::WriteRaw).
constexpr std::size_t kTextPerWrite = 256 * 1024;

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

}  // namespace

CString MakeOutputPath(const CString& inputPath, const char* extension) {
    const int folderEnd = std::max(inputPath.ReverseFind('\\'), inputPath.ReverseFind('/'));
    const int dot = inputPath.ReverseFind('.');
    const CString stem = dot > folderEnd ? inputPath.Left(dot) : inputPath;
    return stem + "_bin." + extension;
}

void ConvertTrackFile(CString inputPath) {
    const CString outputPath = MakeOutputPath(inputPath);
    ConvertTrackFileTo(inputPath, TrackTarget{outputPath, outputPath});
}

ConversionResult ConvertTrackFileTo(const CString& inputPath, const TrackTarget& target,
                                    std::uint64_t* pointsLeftOut) {
    if (pointsLeftOut) *pointsLeftOut = 0;
    CFile input;
    if (!input.Open(inputPath, CFile::modeRead | CFile::shareDenyWrite)) {
        AfxMessageBox(kMessageCannotOpenInput);
        return ConversionResult::cannotOpenInput;
    }
    CStdioFile output;
    const bool created = target.standardOutput
                             ? output.OpenStandardOutput()
                             : output.Open(target.path, CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    if (!created) {
        AfxMessageBox(kMessageCannotOpenOutput);
        return ConversionResult::cannotOpenOutput;
    }
    const std::unique_ptr<TrackWriter> writer = MakeTrackWriter(target.format);
    writer->WriteStart(output, target.description);

    constexpr std::size_t kBlockBytes = kRecordsPerBlock * kTrackRecordSize;
    const std::unique_ptr<unsigned char[]> block(new unsigned char[kBlockBytes]);
    const std::unique_ptr<char[]> text(new char[kTextPerWrite + writer->TextCapacity(kRecordsPerBlock)]);

    input.Seek(0, CFile::begin);
    std::size_t filled = ReadBlock(input, block.get(), kBlockBytes);

    // An input shorter than a record is judged on the bytes it has, the rest
    // read as zero.
    unsigned char header[kTrackRecordSize] = {};
    const std::size_t headerBytes = std::min(filled, kTrackRecordSize);
    std::memcpy(header, block.get(), headerBytes);
    if (!HasTracks(ReadTrackRecord(header))) {
        AfxMessageBox(kMessageNoTracks);
        writer->WriteEnd(output);
        input.Close();
        output.Close();
        return ConversionResult::noTracks;
    }
    writer->WriteTrackStart(output);

    std::size_t start = headerBytes;
    char* end = text.get();
    for (;;) {
        const std::size_t records = (filled - start) / kTrackRecordSize;
        end = writer->FormatRecords(block.get() + start, records, end);
        if (static_cast<std::size_t>(end - text.get()) >= kTextPerWrite) {
            output.WriteRaw(text.get(), static_cast<std::size_t>(end - text.get()));
            end = text.get();
        }
        const std::size_t consumed = start + records * kTrackRecordSize;
        // A block is short only at the end of the file. What is left then is a
        // piece shorter than a record: no point was recorded there.
        if (filled < kBlockBytes) break;
        const std::size_t carried = filled - consumed;
        std::memmove(block.get(), block.get() + consumed, carried);
        filled = carried + ReadBlock(input, block.get() + carried, kBlockBytes - carried);
        start = 0;
        if (filled == carried) break;
    }
    output.WriteRaw(text.get(), static_cast<std::size_t>(end - text.get()));
    writer->WriteEnd(output);
    input.Close();
    output.Close();
    if (pointsLeftOut) *pointsLeftOut = writer->PointsLeftOut();
    return ConversionResult::converted;
}
