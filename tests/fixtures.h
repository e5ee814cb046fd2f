// The small tracks.bin files that tests of every part convert: the core's,
// tracks2plt's and Quorvane.exe's end to end (cross-built for Windows, so
// this header needs nothing but the standard library). The fault and
// read-back scripts write the same bytes (tests/faults/lib.sh).
#pragma once

#include <vector>

using Bytes = std::vector<unsigned char>;

// A track of one point.
inline const Bytes kOnePoint = {
    0x01, 0x00, 0x00, 0x00,  // header word 0: tracks present
    0x00, 0x00, 0x00, 0x00,  // header word 1: ignored
    0x94, 0x39, 0xC0, 0x1A,  // longitude code -> 37.618423
    0x49, 0x34, 0xA5, 0x27,  // latitude code  -> 55.751244
};

// A file whose header says it holds no tracks, with a point after it that
// must not be converted.
inline const Bytes kNoTracks = {
    0x00, 0x00, 0x00, 0x00,  // header word 0: no tracks
    0xFF, 0xFF, 0xFF, 0xFF,  // header word 1: ignored, whatever it holds
    0x94, 0x39, 0xC0, 0x1A,  // longitude code -> 37.618423
    0x49, 0x34, 0xA5, 0x27,  // latitude code  -> 55.751244
};
