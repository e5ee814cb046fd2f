// Converting the bytes of a tracks.bin file, in memory, into the text of a
// track format: the one conversion every front end goes through. Converting a
// file (convert.h) reads it into a TrackStream; the page feeds one the pieces
// of a file the browser reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "conversion/track_record.h"
#include "conversion/track_writer.h"
#include "framework/cfile.h"
#include "framework/cstring.h"

// What happened to one file. Front ends word it; the core never does.
enum class ConversionStatus {
    converted,           // the output is complete (possibly with no points)
    noTracks,            // the header says the file holds no tracks: the output is the document without a track
    cannotOpenInput,     // nothing was created
    cannotCreateOutput,  // nothing was written
    readError,           // the input failed while it was read; the output keeps what was written before
    writeError,          // the output failed while it was written or closed; it keeps what reached it
};

struct ConversionReport {
    ConversionStatus status = ConversionStatus::converted;
    std::uint64_t pointsWritten = 0;  // the points the output holds
    std::uint64_t pointsLeftOut = 0;  // passed the point filter, but no position of the format (TrackWriter::PointsLeftOut)
    // For the four failures: the file that failed, the system's error code
    // (errno, or GetLastError() on Windows; 0 when the system gave none) and
    // the framework's cause, from which CFileException words it.
    CString file;
    long systemError = 0;
    CFileException::Cause cause = CFileException::none;
};

// Receives the text of a conversion, piece by piece, in order.
using TextSink = std::function<void(const char* text, std::size_t size)>;

// Converts a tracks.bin handed over in pieces of any size into one document of
// format, handing its text to sink in pieces of kTextPerPiece bytes or more
// (but the last) and at most kMaxPiece bytes (for a name below 16 KiB). The
// sink may throw (a file's CFileException); the stream is then done with.
class TrackStream {
public:
    // The records formatted at a time; the text gathered before it goes to
    // the sink, a piece large enough to be written in one system call.
    static constexpr std::size_t kRecordsPerBlock = 8192;
    static constexpr std::size_t kTextPerPiece = 256 * 1024;
    static constexpr std::size_t kMaxPiece = 1024 * 1024;

    // name: for PLT the track description of header line 5 (the output's
    // path), for the other formats the track's name; in the ANSI code page.
    TrackStream(TrackFormat format, const CString& name, TextSink sink);
    ~TrackStream();

    // Takes the next size bytes of the input. Returns false once the rest of
    // the input can change nothing (the file holds no tracks).
    bool Feed(const unsigned char* bytes, std::size_t size);

    // Ends the input and hands the rest of the text to the sink. An input
    // shorter than the header record is judged on the bytes it has, the rest
    // read as zero; a piece shorter than a record at the end is no point.
    // Returns converted or noTracks, with the points written and left out.
    ConversionReport Finish();

private:
    void DecideTracks();
    void FormatWholeRecords(const unsigned char* bytes, std::size_t records);
    void Append(const std::string& text);
    void Reserve(std::size_t size);
    void Flush();

    std::unique_ptr<TrackWriter> m_writer;
    TextSink m_sink;
    std::string m_start;             // the document's start, until the header record decides what follows
    std::unique_ptr<char[]> m_text;  // the text not yet handed to the sink, once points may follow
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
    unsigned char m_header[kTrackRecordSize] = {};  // as far as it came, the rest zero
    std::size_t m_headerBytes = 0;
    unsigned char m_piece[kTrackRecordSize] = {};  // the start of a record split between two Feeds
    std::size_t m_pieceBytes = 0;
    enum class State { awaitingHeader, points, noTracks } m_state = State::awaitingHeader;
};

// Converts the size bytes of a whole tracks.bin at bytes, as TrackStream does.
ConversionReport ConvertTrackBytes(const unsigned char* bytes, std::size_t size, TrackFormat format,
                                   const CString& name, const TextSink& sink);
