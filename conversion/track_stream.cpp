/*
 * Turns the bytes of a track file, cut anywhere, into text for a sink, and gathers counts and an
 * outline on the way. Input moves through states: its start is judged for a text format, the
 * header record decides whether there are tracks, and later bytes are regrouped into whole
 * records. Records are formatted block by block into the document's buffer, which goes to the sink
 * once it holds a piece's worth. With a simplifier, points are only collected during Feed and
 * reach the writer in Finish. Finish must therefore come last, and the text still buffered depends
 * on it.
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
    // With 5 bytes held and 10 arriving, 3 are taken and 7 stay for the caller; with 2 arriving,
    // both are taken and the record waits at 7.
    const std::size_t taken = std::min(size, kTrackRecordSize - have);
    std::memcpy(record + have, bytes, taken);
    have += taken;
    bytes += taken;
    size -= taken;
    return have == kTrackRecordSize;
}

// Low byte first, the inverse of ReadTrackRecord on any host.
void PutWord(unsigned char* out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(word >> (8 * i));
}

}  // namespace

TrackDocument::TrackDocument(TrackFormat format, const CString& name, TextSink sink)
    : m_format(format), m_writer(MakeTrackWriter(format)), m_sink(std::move(sink)) {
    std::string start;
    m_writer->WriteDocumentStart(start, name);
    Append(start);
}

// Does not flush: text still buffered is lost unless Finish ran.
TrackDocument::~TrackDocument() = default;

void TrackDocument::Finish() {
    std::string end;
    m_writer->WriteDocumentEnd(end);
    Append(end);
    Flush();
}

// Text of a document's or a track's start or end: through the buffer, or on
// its own when it is a piece's worth (a very long name).
void TrackDocument::Append(const std::string& text) {
    // Flushing first keeps the order: text larger than a piece then finds the buffer empty and can
    // go straight to the sink.
    if (m_used + text.size() > TrackStream::kTextPerPiece) Flush();
    if (text.size() > TrackStream::kTextPerPiece) {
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
    // At least doubling keeps the copying of earlier text rare as the buffer grows.
    const std::size_t capacity = std::max({m_used + size, 2 * m_capacity, kMinDocumentBuffer});
    std::unique_ptr<char[]> text(new char[capacity]);
    if (m_used > 0) std::memcpy(text.get(), m_text.get(), m_used);
    m_text = std::move(text);
    m_capacity = capacity;
}

void TrackDocument::FlushIfFull() {
    if (m_used >= TrackStream::kTextPerPiece) Flush();
}

void TrackDocument::Flush() {
    if (m_used == 0) return;
    const std::size_t used = m_used;
    // Cleared before the call, so a sink that throws is not handed the same text again. The buffer
    // itself stays for reuse.
    m_used = 0;
    m_sink(m_text.get(), used);
}

TrackStream::TrackStream(TrackFormat format, const CString& name, TextSink sink, const TrackOptions& options)
    : TrackStream(options) {
    m_ownDocument = std::make_unique<TrackDocument>(format, name, std::move(sink));
    m_document = m_ownDocument.get();
    m_name = name;
}

TrackStream::TrackStream(TrackDocument& document, const CString& name, const TrackOptions& options)
    : TrackStream(options) {
    // m_ownDocument stays null here, so this stream's Finish ends the track but leaves the
    // document open for the next one.
    m_document = &document;
    m_name = name;
}

TrackStream::TrackStream(const TrackOptions& options) : m_outline(options.outline) {
    if (options.simplifyMetres > 0) m_simplifier = std::make_unique<TrackSimplifier>(options.simplifyMetres);
}

// Defined here because the header only declares TrackSimplifier, and unique_ptr needs the whole
// type to delete it.
TrackStream::~TrackStream() = default;

bool TrackStream::Feed(const unsigned char* bytes, std::size_t size) {
    m_report.inputBytes += size;
    if (m_state != State::judging) return TakeBytes(bytes, size);
    // The first kTextFormatBytes are judged together, however they are cut.
    if (m_start.empty() && (size >= kTextFormatBytes || RulesOutTextFormats(bytes, size))) return Judge(bytes, size);
    // Takes only what the judgement still lacks; the rest of this piece follows through TakeBytes
    // once the start has been judged and consumed.
    const std::size_t taken = std::min(size, kTextFormatBytes - m_start.size());
    m_start.insert(m_start.end(), bytes, bytes + taken);
    if (m_start.size() < kTextFormatBytes && !RulesOutTextFormats(m_start.data(), m_start.size())) return true;
    const std::vector<unsigned char> start = std::move(m_start);
    return Judge(start.data(), start.size()) && TakeBytes(bytes + taken, size - taken);
}

bool TrackStream::Judge(const unsigned char* bytes, std::size_t size) {
    m_report.textFormat = TextFormatOf(bytes, size);
    if (m_report.textFormat != TextFormat::none) {
        m_state = State::otherFormat;
        return false;
    }
    // The judged bytes are input too, so the state moves on and they are taken as the header and
    // first records.
    m_state = State::awaitingHeader;
    return TakeBytes(bytes, size);
}

bool TrackStream::TakeBytes(const unsigned char* bytes, std::size_t size) {
    if (m_state == State::otherFormat || m_state == State::noTracks) return false;
    // Finish can pass an empty start through Judge; it leaves before the memcpy calls.
    if (size == 0) return true;
    if (m_state == State::awaitingHeader) {
        if (!FillRecord(m_header, m_headerBytes, bytes, size)) return true;
        DecideTracks();
    }
    if (m_state == State::noTracks) return false;

    // After the header, a Feed leaving 13 bytes gives one record and 5 bytes in m_piece. If the
    // next brings 10, 3 complete that record and the other 7 wait in turn.
    if (m_pieceBytes > 0) {
        if (!FillRecord(m_piece, m_pieceBytes, bytes, size)) return true;
        TakeRecords(m_piece, 1);
        m_pieceBytes = 0;
    }
    const std::size_t records = size / kTrackRecordSize;
    TakeRecords(bytes, records);
    m_pieceBytes = size - records * kTrackRecordSize;
    std::memcpy(m_piece, bytes + records * kTrackRecordSize, m_pieceBytes);
    return true;
}

ConversionReport TrackStream::Finish() {
    m_report.inputBytes = std::max(m_report.inputBytes, m_inputSize);
    if (m_state == State::judging) {
        const std::vector<unsigned char> start = std::move(m_start);
        Judge(start.data(), start.size());
    }
    // Returns before the own document is ended, so a start still in its buffer is not flushed.
    if (m_state == State::otherFormat) {
        m_report.status = ConversionStatus::otherFormat;
        return m_report;
    }
    if (m_state == State::awaitingHeader) DecideTracks();
    if (m_state == State::noTracks) {
        m_report.status = ConversionStatus::noTracks;
    } else {
        // The kept points must be written before the track's end text and drawn before the outline
        // is finished.
        if (m_simplifier) {
            m_simplifier->Finish();
            WriteKept();
        }
        if (m_document) {
            TrackWriter& writer = *m_document->m_writer;
            std::string end;
            writer.WriteTrackEnd(end);
            m_document->Append(end);
            m_report.pointsWritten = writer.PointsWritten();
            m_report.pointsLeftOut = writer.PointsLeftOut();
            // With a simplifier the writer sees only kept points: of 100 records with 40 kept,
            // this difference would report 60 as dropped. TakeRecords has counted them in that
            // case.
            if (!CountsItself()) {
                m_report.pointsDropped = m_report.recordsRead - writer.PointsPassed();
                m_report.pointsAbove90 = writer.PointsAbove90();
            }
        } else {
            // The positions GPX, KML and GeoJSON would hold.
            m_report.pointsWritten =
                m_simplifier ? m_simplifier->KeptCount() - m_report.pointsAbove90 : m_report.Positions();
            // Subtracting from KeptCount relies on simplifying keeping every point above 90: 50
            // kept, 2 of them above 90, gives 48 written and 2 left out.
            m_report.pointsLeftOut = m_report.pointsAbove90;
        }
    }
    if (m_outline) m_outline->Finish();
    if (m_ownDocument) m_ownDocument->Finish();
    return m_report;
}

// The header check, on the header record as far as the input filled it.
void TrackStream::DecideTracks() {
    // m_header starts as zeros, so a lone byte 01 reads as word 0 = 1 and the track goes ahead
    // without points, while no bytes at all read as no tracks.
    if (!HasTracks(ReadTrackRecord(m_header))) {
        m_state = State::noTracks;
        return;
    }
    m_state = State::points;
    if (m_document) {
        std::string start;
        m_document->m_writer->WriteTrackStart(start, m_name);
        m_document->Append(start);
    }
}

// Counts, measures and outlines the points of the records, and writes them
// unless simplifying must see the whole track first.
void TrackStream::TakeRecords(const unsigned char* bytes, std::size_t records) {
    m_report.recordsRead += records;
    if (CountsItself()) {
        for (std::size_t i = 0; i < records; ++i) {
            const PointCodes point = ReadPointCodes(bytes + i * kTrackRecordSize);
            if (!PassesPointFilter(point)) {
                ++m_report.pointsDropped;
                continue;
            }
            // Added before the latitude check, since PLT also holds the points above 90.
            if (m_simplifier) m_simplifier->Add(point);
            if (point.latitude >= kFirstValueAbove90) {
                ++m_report.pointsAbove90;
            } else if (m_outline) {
                m_outline->Measure(point);
                // With a simplifier, drawing waits for WriteKept, which offers only the kept
                // points.
                if (!m_simplifier) m_outline->Draw(point);
            }
        }
    }
    if (!m_simplifier) FormatRecords(bytes, records);
}

void TrackStream::FormatRecords(const unsigned char* bytes, std::size_t records) {
    if (!m_document) return;
    TrackDocument& document = *m_document;
    while (records > 0) {
        document.FlushIfFull();
        // 20000 records go as blocks of 8192, 8192 and 3616, with a chance to flush before each.
        const std::size_t block = std::min(records, kRecordsPerBlock);
        document.Reserve(document.m_writer->TextCapacity(block));
        // Fetched after Reserve, which may have replaced the buffer. The writer returns the end of
        // its text, so the difference from this start is the new m_used.
        char* const text = document.m_text.get();
        document.m_used =
            static_cast<std::size_t>(document.m_writer->FormatRecords(bytes, block, text + document.m_used) - text);
        bytes += block * kTrackRecordSize;
        records -= block;
    }
}

// The points simplifying kept, written and drawn as records of the file.
void TrackStream::WriteKept() {
    // Kept points are encoded back into 8-byte records so that they take the same FormatRecords
    // path as unsimplified input.
    std::unique_ptr<unsigned char[]> block(new unsigned char[kRecordsPerBlock * kTrackRecordSize]);
    std::size_t filled = 0;
    m_simplifier->ForEachKept([&](std::uint64_t, const PointCodes& point) {
        if (m_outline && point.latitude < kFirstValueAbove90) {
            m_outline->MeasureKept(point);
            m_outline->Draw(point);
        }
        if (!m_document) return;
        PutWord(block.get() + filled * kTrackRecordSize, point.longitude);
        PutWord(block.get() + filled * kTrackRecordSize + 4, point.latitude);
        if (++filled == kRecordsPerBlock) {
            FormatRecords(block.get(), filled);
            filled = 0;
        }
    });
    // The last, partly filled block; with nothing filled the call does nothing.
    FormatRecords(block.get(), filled);
}

ConversionReport ConvertTrackBytes(const unsigned char* bytes, std::size_t size, TrackFormat format,
                                   const CString& name, const TextSink& sink, const TrackOptions& options) {
    TrackStream stream(format, name, sink, options);
    stream.Feed(bytes, size);
    return stream.Finish();
}

// Both passes go in index order, so files keep their relative order within each group: for GPX,
// positions 5, 1, 0, 1 give 1, 3, 0, 2. A file with no positions stays with the later group.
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
