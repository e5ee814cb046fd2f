// What a conversion tells of one file: every figure a front end shows,
// counted once, as the file is read. Front ends word it; the core never does.
#pragma once

#include <cstdint>

#include "conversion/glitches.h"
#include "conversion/text_formats.h"
#include "conversion/track_record.h"
#include "framework/cfile.h"
#include "framework/cstring.h"

// What happened to one file.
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

    // The spikes and jumps of the track (glitches.h), found in every
    // conversion; left out or broken at only on request (TrackOptions).
    GlitchReport glitches;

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

