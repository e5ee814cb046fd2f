/*
 * Turns the bytes of a tracks.bin, cut anywhere, into formatted text, figures and an outline. A
 * TrackStream judges the input's start, then its header, and decodes the records into points;
 * these pass the glitch finder and then go to the writer directly, or through the mending hold,
 * the simplifier, or both. A TrackDocument gathers the formatted text in one buffer and hands it
 * to the sink in large pieces, so the documents's order is the order of the calls. Neither
 * destructor ends anything: the last points and the last text come out only through Finish.
 */
#include "conversion/track_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "conversion/constants.h"
#include "conversion/simplify.h"
#include "conversion/track_outline.h"

namespace {

// Moves into record, which holds have of its bytes, as many of the size bytes
// at bytes as it lacks, and moves bytes and size past them. Returns whether
// the record is whole.
bool FillRecord(unsigned char* record, std::size_t& have, const unsigned char*& bytes, std::size_t& size) {
    // Never takes more than the record lacks: with have 3 and size 10, 5 bytes are taken and the
    // caller goes on with the other 5.
    const std::size_t taken = std::min(size, kTrackRecordSize - have);
    std::memcpy(record + have, bytes, taken);
    have += taken;
    bytes += taken;
    size -= taken;
    return have == kTrackRecordSize;
}

}  // namespace

// The start text only enters the buffer here, so a stream that turns out to be fed another format
// can end without the sink having been called (unless the name is very long).
TrackDocument::TrackDocument(TrackFormat format, const CString& name, TextSink sink, bool segments)
    : m_format(format), m_writer(MakeTrackWriter(format, segments)), m_sink(std::move(sink)) {
    std::string start;
    m_writer->WriteDocumentStart(start, name);
    Append(start);
}

// Text still in the buffer is dropped here, not flushed: a document without Finish is cut short.
TrackDocument::~TrackDocument() = default;

void TrackDocument::StartTrack(const CString& name) {
    std::string start;
    m_writer->WriteTrackStart(start, name);
    Append(start);
}

// Works in blocks so that the buffer needs room for one block beyond the text gathered: 20000
// points go as 8192, 8192 and 3616.
void TrackDocument::WritePoints(const PointCodes* points, std::size_t count) {
    while (count > 0) {
        // Flushing before a block, not after it, keeps the last text back, so that a track's end
        // can join it in one piece.
        if (m_used >= kTextPerPiece) Flush();
        const std::size_t block = std::min(count, kPointsPerBlock);
        // FormatPoints writes straight into the buffer and returns the end of its text, so room
        // for the longest text the block can give must exist first. Reserve may move the buffer,
        // hence m_text is read again after it.
        Reserve(m_writer->TextCapacity(block));
        m_used = static_cast<std::size_t>(m_writer->FormatPoints(points, block, m_text.get() + m_used) - m_text.get());
        points += block;
        count -= block;
    }
}

void TrackDocument::EndTrack() {
    std::string end;
    m_writer->WriteTrackEnd(end);
    Append(end);
}

void TrackDocument::Finish() {
    std::string end;
    m_writer->WriteDocumentEnd(end);
    Append(end);
    Flush();
}

// Text of a document's or a track's start or end: through the buffer, or on
// its own when it is a piece's worth (a very long name).
void TrackDocument::Append(const std::string& text) {
    // What is gathered goes out first, also when text then goes to the sink on its own: the sink
    // must get the pieces in order.
    if (m_used + text.size() > kTextPerPiece) Flush();
    if (text.size() > kTextPerPiece) {
        m_sink(text.data(), text.size());
        return;
    }
    Reserve(text.size());
    std::memcpy(m_text.get() + m_used, text.data(), text.size());
    m_used += text.size();
}

// Room for size more bytes of text. The buffer grows with the text a piece
// gathers, so a small track takes little memory.
void TrackDocument::Reserve(std::size_t size) {
    if (m_used + size <= m_capacity) return;
    // At least doubling keeps the copying in proportion to the text: with 64 KiB nearly full and 1
    // KiB too little, the new buffer has 128 KiB, not 65.
    const std::size_t capacity = std::max({m_used + size, 2 * m_capacity, kMinDocumentBuffer});
    std::unique_ptr<char[]> text(new char[capacity]);
    if (m_used > 0) std::memcpy(text.get(), m_text.get(), m_used);
    m_text = std::move(text);
    m_capacity = capacity;
}

void TrackDocument::Flush() {
    if (m_used == 0) return;
    const std::size_t used = m_used;
    // Emptied before the call, so that a sink that throws does not leave the same text to be
    // handed over again.
    m_used = 0;
    m_sink(m_text.get(), used);
}

TrackStream::TrackStream(TrackFormat format, const CString& name, TextSink sink, const TrackOptions& options)
    : TrackStream(options) {
    m_ownDocument = std::make_unique<TrackDocument>(format, name, std::move(sink), options.breakAtJumps);
    m_document = m_ownDocument.get();
    m_name = name;
}

TrackStream::TrackStream(TrackDocument& document, const CString& name, const TrackOptions& options)
    : TrackStream(options) {
    m_document = &document;
    m_name = name;
}

TrackStream::TrackStream(const TrackOptions& options) : m_options(options) {
    // Without a tolerance above 0 there is no simplifier, and the pointer being null is what sends
    // points straight to the output in Write.
    if (options.simplifyMetres > 0) m_simplifier = std::make_unique<TrackSimplifier>(options.simplifyMetres);
}

// Defined here because the header only declares TrackSimplifier, and destroying the unique_ptr
// needs its full definition.
TrackStream::~TrackStream() = default;

// Bytes are counted even when they are then refused, so inputBytes tells what was handed over, not
// what was converted.
bool TrackStream::Feed(const unsigned char* bytes, std::size_t size) {
    m_report.inputBytes += size;
    if (m_state != State::judging) return TakeBytes(bytes, size);
    // The first kTextFormatBytes are judged together, however they are cut.
    if (m_start.empty() && (size >= kTextFormatBytes || RulesOutTextFormats(bytes, size))) return Judge(bytes, size);
    const std::size_t taken = std::min(size, kTextFormatBytes - m_start.size());
    m_start.insert(m_start.end(), bytes, bytes + taken);
    if (m_start.size() < kTextFormatBytes && !RulesOutTextFormats(m_start.data(), m_start.size())) return true;
    const std::vector<unsigned char> start = std::move(m_start);
    // The bytes gathered go through Judge, which converts them too; only what this call brought
    // beyond them is left to take.
    return Judge(start.data(), start.size()) && TakeBytes(bytes + taken, size - taken);
}

bool TrackStream::Judge(const unsigned char* bytes, std::size_t size) {
    m_report.textFormat = TextFormatOf(bytes, size);
    if (m_report.textFormat != TextFormat::none) {
        m_state = State::otherFormat;
        return false;
    }
    // Set before the bytes are taken, since TakeBytes acts on the state.
    m_state = State::awaitingHeader;
    return TakeBytes(bytes, size);
}

bool TrackStream::TakeBytes(const unsigned char* bytes, std::size_t size) {
    if (m_state == State::otherFormat || m_state == State::noTracks) return false;
    if (size == 0) return true;
    if (m_state == State::awaitingHeader) {
        // A header still incomplete is no refusal: true asks for more bytes.
        if (!FillRecord(m_header, m_headerBytes, bytes, size)) return true;
        DecideTracks();
    }
    if (m_state == State::noTracks) return false;

    // A record begun in an earlier call is completed before the records after it are read, which
    // keeps the points in order.
    if (m_pieceBytes > 0) {
        if (!FillRecord(m_piece, m_pieceBytes, bytes, size)) return true;
        TakeRecords(m_piece, 1);
        m_pieceBytes = 0;
    }
    // Whole records are decoded where they lie, and only the tail is copied: of 21 bytes, 2
    // records are taken and 5 bytes wait in m_piece for the next 3.
    const std::size_t records = size / kTrackRecordSize;
    TakeRecords(bytes, records);
    m_pieceBytes = size - records * kTrackRecordSize;
    std::memcpy(m_piece, bytes + records * kTrackRecordSize, m_pieceBytes);
    return true;
}

ConversionReport TrackStream::Finish() {
    m_report.inputBytes = std::max(m_report.inputBytes, m_inputSize);
    // An input too short to have been judged while it was fed is judged now, on what was gathered.
    if (m_state == State::judging) {
        const std::vector<unsigned char> start = std::move(m_start);
        Judge(start.data(), start.size());
    }
    if (m_state == State::otherFormat) {
        m_report.status = ConversionStatus::otherFormat;
        return m_report;
    }
    // The header never filled up. Its missing bytes are zero, so an input of the single byte 1 has
    // tracks (word 0 is 1) but no points, and an empty one has none.
    if (m_state == State::awaitingHeader) DecideTracks();
    if (m_state == State::noTracks) {
        m_report.status = ConversionStatus::noTracks;
    } else {
        // The order matters: ending the finder makes the last held points final, releasing them
        // feeds the simplifier, and only then can that choose the points to write, before the
        // track's end.
        m_finder.Finish();
        if (m_options.Mends()) Release(m_finder.Final());
        if (m_simplifier) {
            m_simplifier->Finish();
            WriteKept();
        }
        if (m_document) m_document->EndTrack();
        // Every point above 90 degrees is written (or kept, to be): the PLT
        // holds it, GPX, KML and GeoJSON leave it out.
        const bool plt = m_document && m_document->Format() == TrackFormat::plt;
        // With 100 points of which 3 lie above 90 degrees, PLT reports 100 written and GPX 97 with
        // 3 left out. A stream without a document counts as GPX does.
        m_report.pointsLeftOut = plt ? 0 : m_report.pointsAbove90;
        m_report.pointsWritten = m_written - m_report.pointsLeftOut;
    }
    m_report.glitches = m_finder.Report();
    if (m_options.outline) m_options.outline->Finish();
    // Reached without tracks too, so such a file still gives a complete, empty document. A shared
    // document is left open for the next stream.
    if (m_ownDocument) m_ownDocument->Finish();
    return m_report;
}

// The header check, on the header record as far as the input filled it.
void TrackStream::DecideTracks() {
    if (!HasTracks(ReadTrackRecord(m_header))) {
        m_state = State::noTracks;
        return;
    }
    m_state = State::points;
    // Started only once the header shows tracks, so a file without them leaves no trace in a
    // shared document.
    if (m_document) m_document->StartTrack(m_name);
}

// Decodes the records, once: the points that pass the point filter go on.
void TrackStream::TakeRecords(const unsigned char* bytes, std::size_t records) {
    m_report.recordsRead += records;
    m_points.resize(std::min(records, TrackDocument::kPointsPerBlock));
    while (records > 0) {
        const std::size_t block = std::min(records, TrackDocument::kPointsPerBlock);
        PointCodes* const points = m_points.data();
        std::size_t count = 0;
        std::uint64_t above90 = 0;
        for (std::size_t i = 0; i < block; ++i) {
            const PointCodes point = ReadPointCodes(bytes + i * kTrackRecordSize);
            const bool passes = PassesPointFilter(point);
            // Stored whether it passes or not, and kept only if count moves on; otherwise the next
            // point overwrites it. This spares a branch per record, and count never exceeds i, so
            // the store stays inside the block.
            points[count] = point;
            count += passes;
            above90 += passes & (point.latitude >= kFirstValueAbove90);
        }
        m_report.pointsDropped += block - count;
        m_report.pointsAbove90 += above90;
        TakePoints(points, count);
        bytes += block * kTrackRecordSize;
        records -= block;
    }
}

void TrackStream::TakePoints(const PointCodes* points, std::size_t count) {
    // The finder gets the points above 90 degrees as well, so its numbering stays in step with
    // m_heldNumber, which counts them too.
    m_finder.Add(points, count);
    if (TrackOutline* outline = m_options.outline) {
        for (std::size_t i = 0; i < count; ++i) {
            // Measured before mending and simplifying: the track's own length includes the spikes
            // that are left out later.
            if (points[i].latitude < kFirstValueAbove90) outline->Measure(points[i]);
        }
    }
    if (!m_options.Mends()) {
        Write(points, count);
        return;
    }
    m_held.insert(m_held.end(), points, points + count);
    Release(m_finder.Final());
}

// Mending: passes on the points held that are numbered below below, those of
// spikes left out, with a new segment after each jump.
void TrackStream::Release(std::uint64_t below) {
    for (Glitch& glitch : m_finder.TakeFound()) m_glitches.push_back(glitch);
    m_released.clear();
    // The number and the place in m_held advance together, also for a point left out. A spike from
    // point 5 to last 7 drops 5, 6 and 7; at 8 it is passed.
    for (; m_heldNumber < below && m_heldFrom < m_held.size(); ++m_heldNumber, ++m_heldFrom) {
        while (m_nextGlitch < m_glitches.size() && m_glitches[m_nextGlitch].last < m_heldNumber) ++m_nextGlitch;
        if (m_nextGlitch < m_glitches.size()) {
            const Glitch& glitch = m_glitches[m_nextGlitch];
            // A spike's points are positions: a point above 90 among them stays.
            if (glitch.kind == GlitchKind::spike && m_options.dropSpikes && m_heldNumber >= glitch.point &&
                m_held[m_heldFrom].latitude < kFirstValueAbove90) {
                continue;
            }
            if (glitch.kind == GlitchKind::jump && m_options.breakAtJumps && m_heldNumber == glitch.point + 1) {
                // The points before the cut belong to the old segment, so they are written before
                // it: for a jump at point 10, those up to 10 go first and 11 opens the new one.
                Write(m_released.data(), m_released.size());
                m_released.clear();
                NewSegment();
            }
        }
        m_released.push_back(m_held[m_heldFrom]);
    }
    Write(m_released.data(), m_released.size());
    // What was passed on goes once it is most of what is held.
    if (m_heldFrom > m_held.size() / 2) {
        // Waiting until more than half has gone means fewer points are moved than removed, so the
        // cost stays in proportion to the track.
        m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(m_heldFrom));
        m_heldFrom = 0;
    }
    // A glitch that reaches past the points released stays, as the next call still needs it.
    m_glitches.erase(m_glitches.begin(), m_glitches.begin() + static_cast<std::ptrdiff_t>(m_nextGlitch));
    m_nextGlitch = 0;
}

// The points to write, as mending left them: simplified first, or written and drawn.
void TrackStream::Write(const PointCodes* points, std::size_t count) {
    if (count == 0) return;
    if (m_simplifier) {
        // Not counted in m_written here: WriteKept counts those that remain.
        for (std::size_t i = 0; i < count; ++i) m_simplifier->Add(points[i]);
        return;
    }
    m_written += count;
    if (TrackOutline* outline = m_options.outline) {
        const bool mended = m_options.Mends();
        for (std::size_t i = 0; i < count; ++i) {
            if (points[i].latitude >= kFirstValueAbove90) continue;
            // Without mending nothing is measured as kept, and KeptLengthKm falls back to the
            // track's own length.
            if (mended) outline->MeasureKept(points[i]);
            outline->Draw(points[i]);
        }
    }
    if (m_document) m_document->WritePoints(points, count);
}

void TrackStream::NewSegment() {
    if (m_simplifier) {
        // The points are still in the simplifier, so the cut is noted there and made in the
        // document by WriteKept.
        m_simplifier->NewSegment();
    } else if (m_document) {
        m_document->NewSegment();
    }
}

// The points simplifying kept, written and drawn, each segment's on its own.
void TrackStream::WriteKept() {
    std::vector<PointCodes> block;
    block.reserve(TrackDocument::kPointsPerBlock);
    const std::vector<std::uint64_t>& segments = m_simplifier->Segments();
    std::size_t nextSegment = 0;
    auto write = [&] {
        m_written += block.size();
        if (m_document) m_document->WritePoints(block.data(), block.size());
        block.clear();
    };
    m_simplifier->ForEachKept([&](std::uint64_t index, const PointCodes& point) {
        // A segment's first point need not be kept, so the cut comes before the first kept point
        // at or after it. Starts at 100 and 120 with kept points 90 and 130 give one cut, before
        // 130.
        if (nextSegment < segments.size() && segments[nextSegment] <= index) {
            while (nextSegment < segments.size() && segments[nextSegment] <= index) ++nextSegment;
            // Empties the block into the old segment before the cut; an empty block writes
            // nothing.
            write();
            if (m_document) m_document->NewSegment();
        }
        if (TrackOutline* outline = m_options.outline; outline && point.latitude < kFirstValueAbove90) {
            outline->MeasureKept(point);
            outline->Draw(point);
        }
        block.push_back(point);
        if (block.size() == TrackDocument::kPointsPerBlock) write();
    });
    write();
}

ConversionReport ConvertTrackBytes(const unsigned char* bytes, std::size_t size, TrackFormat format,
                                   const CString& name, const TextSink& sink, const TrackOptions& options) {
    TrackStream stream(format, name, sink, options);
    // The result can be ignored: Finish reports a refusal in its status.
    stream.Feed(bytes, size);
    return stream.Finish();
}

// Two passes keep the given order within each group: for GPX, positions 5, 1, 0, 1 give the order
// 1, 3, 0, 2, a file of no positions staying with the others.
std::vector<std::size_t> MergeOrder(TrackFormat format, const std::vector<std::uint64_t>& positions) {
    std::vector<std::size_t> order;
    if (format == TrackFormat::gpx) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (positions[i] == 1) order.push_back(i);
        }
    }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (format != TrackFormat::gpx || positions[i] != 1) order.push_back(i);
    }
    return order;
}
