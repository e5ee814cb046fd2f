#include "conversion/track_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Moves into record, which holds have of its bytes, as many of the size bytes
// at bytes as it lacks, and moves bytes and size past them. Returns whether
// the record is whole.
bool FillRecord(unsigned char* record, std::size_t& have, const unsigned char*& bytes, std::size_t& size) {
    const std::size_t taken = std::min(size, kTrackRecordSize - have);
    std::memcpy(record + have, bytes, taken);
    have += taken;
    bytes += taken;
    size -= taken;
    return have == kTrackRecordSize;
}

}  // namespace

TrackStream::TrackStream(TrackFormat format, const CString& name, TextSink sink)
    : m_writer(MakeTrackWriter(format)), m_sink(std::move(sink)) {
    m_writer->WriteStart(m_start, name);
}

TrackStream::~TrackStream() = default;

bool TrackStream::Feed(const unsigned char* bytes, std::size_t size) {
    if (m_state == State::awaitingHeader) {
        if (!FillRecord(m_header, m_headerBytes, bytes, size)) return true;
        DecideTracks();
    }
    if (m_state == State::noTracks) return false;

    if (m_pieceBytes > 0) {
        if (!FillRecord(m_piece, m_pieceBytes, bytes, size)) return true;
        FormatWholeRecords(m_piece, 1);
        m_pieceBytes = 0;
    }
    const std::size_t records = size / kTrackRecordSize;
    FormatWholeRecords(bytes, records);
    m_pieceBytes = size - records * kTrackRecordSize;
    std::memcpy(m_piece, bytes + records * kTrackRecordSize, m_pieceBytes);
    return true;
}

ConversionReport TrackStream::Finish() {
    if (m_state == State::awaitingHeader) DecideTracks();
    std::string end;
    m_writer->WriteEnd(end);
    ConversionReport report;
    if (m_state == State::noTracks) {
        report.status = ConversionStatus::noTracks;
        m_start += end;
        m_sink(m_start.data(), m_start.size());
    } else {
        Append(end);
        Flush();
    }
    report.pointsWritten = m_writer->PointsWritten();
    report.pointsLeftOut = m_writer->PointsLeftOut();
    return report;
}

// The header check, on the header record as far as the input filled it.
void TrackStream::DecideTracks() {
    if (!HasTracks(ReadTrackRecord(m_header))) {
        m_state = State::noTracks;
        return;
    }
    m_state = State::points;
    m_writer->WriteTrackStart(m_start);
    Append(m_start);
    m_start.clear();
}

void TrackStream::FormatWholeRecords(const unsigned char* bytes, std::size_t records) {
    while (records > 0) {
        if (m_used >= kTextPerPiece) Flush();
        const std::size_t block = std::min(records, kRecordsPerBlock);
        Reserve(m_writer->TextCapacity(block));
        m_used = static_cast<std::size_t>(m_writer->FormatRecords(bytes, block, m_text.get() + m_used) - m_text.get());
        bytes += block * kTrackRecordSize;
        records -= block;
    }
}

// Text of the document's start or end: through the buffer, or on its own when
// it is a piece's worth (a very long name).
void TrackStream::Append(const std::string& text) {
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
void TrackStream::Reserve(std::size_t size) {
    if (m_used + size <= m_capacity) return;
    const std::size_t capacity = std::max({m_used + size, 2 * m_capacity, std::size_t{16 * 1024}});
    std::unique_ptr<char[]> text(new char[capacity]);
    if (m_used > 0) std::memcpy(text.get(), m_text.get(), m_used);
    m_text = std::move(text);
    m_capacity = capacity;
}

void TrackStream::Flush() {
    if (m_used == 0) return;
    const std::size_t used = m_used;
    m_used = 0;
    m_sink(m_text.get(), used);
}

ConversionReport ConvertTrackBytes(const unsigned char* bytes, std::size_t size, TrackFormat format,
                                   const CString& name, const TextSink& sink) {
    TrackStream stream(format, name, sink);
    stream.Feed(bytes, size);
    return stream.Finish();
}
