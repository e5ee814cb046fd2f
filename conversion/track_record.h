// The records of a tracks.bin file and their decoding into degrees.
//
// The file is a flat sequence of 8-byte records from offset 0, with no magic
// number, version or length field. Record 0 is the header, every later record
// one track point. Each record is two little-endian unsigned 32-bit words:
//
//   bytes 0-3  word 0   header: track presence (0 = the file holds no tracks)
//                       point:  longitude code
//   bytes 4-7  word 1   header: ignored
//                       point:  latitude code
//
// A coordinate code keeps its value in bits 0-30; bit 31 is not part of it.
// The value v scales to degrees as v * 360 / (2^32 - 1), so every code gives
// a non-negative angle below 180: the file carries no sign or hemisphere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/constants.h"

struct TrackRecord {
    std::uint32_t word0;  // header: track presence; point: longitude code
    std::uint32_t word1;  // header: ignored; point: latitude code
};

constexpr std::size_t kTrackRecordSize = 8;

// A coordinate's value: its code with bit 31 cleared.
constexpr std::uint32_t kCoordinateValueMask = 0x7FFFFFFFu;

// A decoded point, in decimal degrees.
struct TrackPoint {
    double latitude;
    double longitude;
};

// The record stored in the 8 bytes at bytes (little-endian on every host).
inline TrackRecord ReadTrackRecord(const unsigned char* bytes) {
    auto word = [bytes](int at) {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
               std::uint32_t{bytes[at + 3]} << 24;
    };
    return TrackRecord{word(0), word(4)};
}

// Degrees of a coordinate code: bit 31 cleared, then v * 360.0 / (2^32 - 1)
// in that order, so the division is the only rounding step. The divisor is
// 2^32 - 1, not 2^32: v = 0x40000000 gives 90.00000002095476.
inline double DecodeCoordinate(std::uint32_t code) {
    return static_cast<double>(code & kCoordinateValueMask) * 360.0 / static_cast<double>(kCoordinateDivisor);
}

// Latitude from word 1, longitude from word 0.
inline TrackPoint DecodeTrackRecord(const TrackRecord& record) {
    return TrackPoint{DecodeCoordinate(record.word1), DecodeCoordinate(record.word0)};
}

// The header check: the whole word 0, bit 31 included, against zero.
inline bool HasTracks(const TrackRecord& header) { return header.word0 != 0; }

// The point filter: a point is written only when neither coordinate is zero.
inline bool PassesPointFilter(const TrackPoint& point) { return point.latitude != 0.0 && point.longitude != 0.0; }

// A point record as its two coordinate values, undecoded. The writers filter
// and print these (FormatCoordinate) with the results DecodeTrackRecord's
// TrackPoint would give, without the doubles' divisions.
struct PointCodes {
    std::uint32_t latitude;   // word 1, bit 31 cleared
    std::uint32_t longitude;  // word 0, bit 31 cleared
};

inline PointCodes ReadPointCodes(const unsigned char* bytes) {
    const TrackRecord record = ReadTrackRecord(bytes);
    return PointCodes{record.word1 & kCoordinateValueMask, record.word0 & kCoordinateValueMask};
}

// The point filter on values: a coordinate decodes to 0.0 exactly when its value is 0.
inline bool PassesPointFilter(const PointCodes& point) { return point.latitude != 0 && point.longitude != 0; }

// The values that decode above 90 degrees are those from 2^30 on: decoding
// keeps order, 2^30 gives 90.00000002095476 and 2^30 - 1 gives 89.99999993713573.
constexpr std::uint32_t kFirstValueAbove90 = 0x40000000u;
