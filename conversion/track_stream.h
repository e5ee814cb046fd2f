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

#include "conversion/conversion_report.h"
#include "conversion/glitches.h"
#include "conversion/text_formats.h"
#include "conversion/track_record.h"
#include "conversion/track_writer.h"
#include "framework/cstring.h"

class TrackOutline;
class TrackSimplifier;

// Receives the text of a conversion, piece by piece, in order.
using TextSink = std::function<void(const char* text, std::size_t size)>;

// How a file's track is written.
struct TrackOptions {
    // Leave out points while every point left out lies within this many
    // metres of the line through the points kept (simplify.h); 0 keeps every
    // point. The first and the last position are always kept, and so is
    // every point above 90 degrees in PLT. Spikes left out are left out first.
    double simplifyMetres = 0.0;
    // Leave out the points of every spike (glitches.h). Glitches are found
    // and reported either way.
    bool dropSpikes = false;
    // Start a new segment after every jump (TrackWriter::NewSegment). A
    // stream of its own document makes the document with segments; a
    // stream into a TrackDocument cuts where the document was made to.
    bool breakAtJumps = false;
    // When set, measured and outlined as the track is read (track_outline.h):
    // every position is measured, and the drawn points are those written.
    TrackOutline* outline = nullptr;

    bool Mends() const { return dropSpikes || breakAtJumps; }
};

// One document of any number of files' tracks, in the order they are
// written: for PLT the header once, then every file's point lines, the first
// line of each file after the first marked as a break in the track; for GPX,
// KML and GeoJSON one track (trk, Placemark, Feature) per file, named after
// it. A file without tracks adds nothing. Text goes to sink in pieces of
// kTextPerPiece bytes or more (but the last) and at most kMaxPiece bytes
// (for a name below 16 KiB).
//
// GPX wants its waypoints before its tracks, and a file of one position is a
// waypoint: MergeOrder gives the order to write the files in.
class TrackDocument {
public:
    // The points formatted at a time; the text gathered before it goes to
    // the sink, a piece large enough to be written in one system call.
    static constexpr std::size_t kPointsPerBlock = 8192;
    static constexpr std::size_t kTextPerPiece = 256 * 1024;
    static constexpr std::size_t kMaxPiece = 1024 * 1024;

    // name: for PLT the track description of header line 5, unused by the
    // others. segments: whether its tracks may be cut (MakeTrackWriter).
    TrackDocument(TrackFormat format, const CString& name, TextSink sink, bool segments = false);
    ~TrackDocument();

    void StartTrack(const CString& name);
    // The track's next points, those that pass the point filter.
    void WritePoints(const PointCodes* points, std::size_t count);
    void NewSegment() { m_writer->NewSegment(); }
    void EndTrack();

    // Ends the document and hands the rest of its text to the sink.
    void Finish();

    TrackFormat Format() const { return m_format; }

private:
    void Append(const std::string& text);
    void Reserve(std::size_t size);
    void Flush();

    TrackFormat m_format;
    std::unique_ptr<TrackWriter> m_writer;
    TextSink m_sink;
    std::unique_ptr<char[]> m_text;  // the text not yet handed to the sink
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
};

// Converts a tracks.bin handed over in pieces of any size into one document of
// format, or into a track of a TrackDocument, or only into its figures. The
// sink may throw (a file's CFileException); the stream is then done with.
//
// Each record is decoded once, into the points that pass the point filter,
// which go on to the glitch finder, the outline, the simplifier and the
// writer in turn. Mending (TrackOptions::Mends) holds points back until the
// finder has judged them: GlitchFinder::kLookAhead positions and a few.
class TrackStream {
public:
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

    // The caller has judged the input's start by TextFormatOf and found no
    // text format: the stream takes it as a tracks.bin without judging it.
    void TakeAsTracksBin() { m_state = State::awaitingHeader; }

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
    void TakePoints(const PointCodes* points, std::size_t count);
    void Release(std::uint64_t below);
    void Write(const PointCodes* points, std::size_t count);
    void NewSegment();
    void WriteKept();

    std::unique_ptr<TrackDocument> m_ownDocument;
    TrackDocument* m_document = nullptr;  // null when no text is written
    CString m_name;
    TrackOptions m_options;
    std::unique_ptr<TrackSimplifier> m_simplifier;
    GlitchFinder m_finder;
    ConversionReport m_report;
    std::uint64_t m_inputSize = 0;
    std::uint64_t m_written = 0;  // the points written (or kept, to be), positions or not
    std::vector<PointCodes> m_points;  // a block's points, decoded
    // Mending: the points held back (the first numbered m_heldNumber), the
    // glitches found and not yet passed, and the points released to write.
    std::vector<PointCodes> m_held;
    std::size_t m_heldFrom = 0;
    std::uint64_t m_heldNumber = 1;
    std::vector<Glitch> m_glitches;
    std::size_t m_nextGlitch = 0;
    std::vector<PointCodes> m_released;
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
