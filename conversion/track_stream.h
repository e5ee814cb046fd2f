// Converting the bytes of tracks.bin files, in memory, into the text of a
// track format: the one conversion every front end goes through. Converting a
// file (convert.h) reads it into a TrackStream; the page feeds one the pieces
// of a file the browser reads.
//
// A TrackStream takes one file's bytes. It writes them as a document of its
// own, or as one track of a TrackDocument that gathers several files into one
// document (a trip of daily logs as one file), or writes no text at all and
// only counts, measures and outlines the track (TrackOptions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "conversion/text_formats.h"
#include "conversion/track_record.h"
#include "conversion/track_writer.h"
#include "framework/cfile.h"
#include "framework/cstring.h"

class TrackOutline;
class TrackSimplifier;

// What happened to one file. Front ends word it; the core never does.
enum class ConversionStatus {
    converted,           // the output is complete (possibly with no points)
    noTracks,            // the header says the file holds no tracks: the output is the document without a track
    cannotOpenInput,     // nothing was created
    cannotCreateOutput,  // nothing was written
    readError,           // the input failed while it was read; the output keeps what was written before
    writeError,          // the output failed while it was written or closed; it keeps what reached it
    otherFormat,         // the input is a text track file (textFormat), not a tracks.bin: nothing was created or written
};

// Every figure a front end tells of a file, counted once, as it is read.
struct ConversionReport {
    ConversionStatus status = ConversionStatus::converted;

    // The input. inputBytes counts what was read, or the length the stream
    // was told (TrackStream::SetInputSize) when that is more: a file without
    // tracks is not read past its header record.
    std::uint64_t inputBytes = 0;
    std::uint64_t recordsRead = 0;    // whole point records after the header record
    std::uint64_t pointsDropped = 0;  // point records the point filter drops (a coordinate of zero)
    std::uint64_t pointsAbove90 = 0;  // points with a latitude above 90 degrees: in PLT, no position in the others
    TextFormat textFormat = TextFormat::none;  // the format of an input refused as otherFormat

    // The output: the points it holds (after simplifying), and those it left
    // out for want of a position of its format (pointsAbove90 in GPX, KML and
    // GeoJSON, 0 in PLT). With no text written (TrackOptions::writeText
    // false), pointsWritten counts the positions a GPX, KML or GeoJSON
    // output would hold.
    std::uint64_t pointsWritten = 0;
    std::uint64_t pointsLeftOut = 0;

    // For the four failures: the file that failed, the system's error code
    // (errno, or GetLastError() on Windows; 0 when the system gave none) and
    // the framework's cause, from which CFileException words it.
    CString file;
    long systemError = 0;
    CFileException::Cause cause = CFileException::none;

    // The points that pass the point filter: the points of the PLT before simplifying.
    std::uint64_t PltPoints() const { return recordsRead - pointsDropped; }
    // Those with a position: the points of GPX, KML and GeoJSON before simplifying.
    std::uint64_t Positions() const { return PltPoints() - pointsAbove90; }
    // The points a PLT output holds: pointsWritten counts the positions kept
    // when no text was written, and the PLT keeps every point above 90.
    std::uint64_t PltPointsWritten() const { return pointsWritten + pointsLeftOut; }
    bool EmptyFile() const { return inputBytes == 0; }
    // Shorter than the header record: judged on the bytes it has, the rest read as zero.
    bool ShortHeader() const { return inputBytes < kTrackRecordSize; }
    // The bytes after the last whole record, which make no point (0 to 7).
    std::uint64_t BytesLeftOver() const {
        return inputBytes < kTrackRecordSize ? 0 : (inputBytes - kTrackRecordSize) % kTrackRecordSize;
    }
    // Whether reading the input or writing the output failed, which ends a
    // batch of files in every front end.
    bool ReadOrWriteFailed() const {
        return status == ConversionStatus::readError || status == ConversionStatus::writeError;
    }
};

// Receives the text of a conversion, piece by piece, in order.
using TextSink = std::function<void(const char* text, std::size_t size)>;

// How a file's track is written.
struct TrackOptions {
    // Leave out points while every point left out lies within this many
    // metres of the line through the points kept (simplify.h); 0 keeps every
    // point. The first and the last position are always kept, and so is
    // every point above 90 degrees in PLT.
    double simplifyMetres = 0.0;
    // When set, measured and outlined as the track is read (track_outline.h);
    // the drawn points are those written.
    TrackOutline* outline = nullptr;
};

// One document of any number of files' tracks, in the order they are
// written: for PLT the header once, then every file's point lines, the first
// line of each file after the first marked as a break in the track; for GPX,
// KML and GeoJSON one track (trk, Placemark, Feature) per file, named after
// it. A file without tracks adds nothing. Text goes to sink as TrackStream
// says.
//
// GPX wants its waypoints before its tracks, and a file of one position is a
// waypoint: MergeOrder gives the order to write the files in.
class TrackDocument {
public:
    // name: for PLT the track description of header line 5, unused by the others.
    TrackDocument(TrackFormat format, const CString& name, TextSink sink);
    ~TrackDocument();

    // Ends the document and hands the rest of its text to the sink.
    void Finish();

    TrackFormat Format() const { return m_format; }

private:
    friend class TrackStream;
    void Append(const std::string& text);
    void Reserve(std::size_t size);
    void FlushIfFull();
    void Flush();

    TrackFormat m_format;
    std::unique_ptr<TrackWriter> m_writer;
    TextSink m_sink;
    std::unique_ptr<char[]> m_text;  // the text not yet handed to the sink
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
};

// Converts a tracks.bin handed over in pieces of any size into one document of
// format, or into a track of a TrackDocument, handing its text to the sink in
// pieces of kTextPerPiece bytes or more (but the last) and at most kMaxPiece
// bytes (for a name below 16 KiB). The sink may throw (a file's
// CFileException); the stream is then done with.
class TrackStream {
public:
    // The records formatted at a time; the text gathered before it goes to
    // the sink, a piece large enough to be written in one system call.
    static constexpr std::size_t kRecordsPerBlock = 8192;
    static constexpr std::size_t kTextPerPiece = 256 * 1024;
    static constexpr std::size_t kMaxPiece = 1024 * 1024;

    // A document of its own. name: for PLT the track description of header
    // line 5 (the output's path), for the other formats the track's name; in
    // the ANSI code page.
    TrackStream(TrackFormat format, const CString& name, TextSink sink, const TrackOptions& options = {});
    // The next track of document, called name in GPX, KML and GeoJSON.
    // document outlives the stream; one stream of a document at a time.
    TrackStream(TrackDocument& document, const CString& name, const TrackOptions& options = {});
    // No text: the figures, the outline and what simplifying keeps, only.
    explicit TrackStream(const TrackOptions& options);
    ~TrackStream();

    // The input's whole length, when known: it lets the report tell the bytes
    // left over of a file that is not read to its end (one without tracks).
    void SetInputSize(std::uint64_t size) { m_inputSize = size; }

    // Takes the next size bytes of the input. Returns false once the rest of
    // the input can change nothing (the file holds no tracks, or is of a text
    // format). The text format is judged by TextFormatOf on the input's first
    // kTextFormatBytes (or all of a shorter input), however they are cut:
    // nothing is converted before then, unless its first bytes rule out
    // every text format (RulesOutTextFormats), as a tracks.bin's do.
    bool Feed(const unsigned char* bytes, std::size_t size);

    // Ends the input and hands the rest of the text to the sink (a document of
    // its own ends too). An input shorter than the header record is judged on
    // the bytes it has, the rest read as zero; a piece shorter than a record
    // at the end is no point. Returns converted or noTracks, with the figures;
    // or otherFormat, with no text written.
    ConversionReport Finish();

private:
    // Judges the input by its start (its first size bytes), then takes them.
    bool Judge(const unsigned char* bytes, std::size_t size);
    bool TakeBytes(const unsigned char* bytes, std::size_t size);
    void DecideTracks();
    void TakeRecords(const unsigned char* bytes, std::size_t records);
    void FormatRecords(const unsigned char* bytes, std::size_t records);
    void WriteKept();
    // Whether the stream counts the points itself: when its writer sees no
    // points or not all of them. Otherwise the writer counts them as it writes.
    bool CountsItself() const { return m_simplifier || m_outline || !m_document; }

    std::unique_ptr<TrackDocument> m_ownDocument;
    TrackDocument* m_document = nullptr;  // null when no text is written
    CString m_name;
    TrackOutline* m_outline = nullptr;
    std::unique_ptr<TrackSimplifier> m_simplifier;
    ConversionReport m_report;
    std::uint64_t m_inputSize = 0;
    unsigned char m_header[kTrackRecordSize] = {};  // as far as it came, the rest zero
    std::size_t m_headerBytes = 0;
    unsigned char m_piece[kTrackRecordSize] = {};  // the start of a record split between two Feeds
    std::size_t m_pieceBytes = 0;
    std::vector<unsigned char> m_start;  // the input's start while shorter than kTextFormatBytes
    enum class State { judging, awaitingHeader, points, noTracks, otherFormat } m_state = State::judging;
};

// Converts the size bytes of a whole tracks.bin at bytes, as TrackStream does.
ConversionReport ConvertTrackBytes(const unsigned char* bytes, std::size_t size, TrackFormat format,
                                   const CString& name, const TextSink& sink, const TrackOptions& options = {});

// The order to write files in one document of format, given how many
// positions each will write (ConversionReport::pointsWritten of a stream
// without text, with the same simplifyMetres): GPX puts the files of one
// position, its waypoints, before the others; every other format keeps the
// order given. Returns indexes into positions.
std::vector<std::size_t> MergeOrder(TrackFormat format, const std::vector<std::uint64_t>& positions);
