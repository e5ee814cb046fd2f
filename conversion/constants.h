// The numbers the core's arithmetic shares, each given once with what it is.
#pragma once

#include <cstddef>
#include <cstdint>

// π, to more digits than a double holds.
constexpr double kPi = 3.14159265358979323846;

// 2^32 - 1, what a coordinate's value is divided by: the value v (bits 0-30
// of its code) is v * 360 / kCoordinateDivisor degrees (track_record.h).
constexpr std::uint64_t kCoordinateDivisor = 4294967295u;

// Radians per unit of a coordinate's value.
constexpr double kRadiansPerValue = 2 * kPi / static_cast<double>(kCoordinateDivisor);

// The mean Earth radius (IUGG), in metres; in km it is this / 1000, which is
// the double 6371.0088 exactly.
constexpr double kEarthRadiusMetres = 6371008.8;

// The largest angle a simplifying tolerance stands for, in radians (about
// 9,557 km on the Earth). The tolerance is compared as its sine, which grows
// only up to π/2; beyond this angle a tolerance means this angle.
constexpr double kMaxToleranceRadians = 1.5;

// The text a GPX, KML or GeoJSON writer makes room for beyond count positions
// and its line's start (TrackWriter::TextCapacity): the first position, held
// back from an earlier block until a second came (geo_formats.h's
// kMaxPosition, 64 bytes at the most), and the bytes FormatCoordinate may
// change past the text's end (kMaxFixed6Length, 16), with room to spare.
constexpr std::size_t kGeoTextSlack = 256;

// The least a document's text buffer grows to (TrackDocument): the whole text
// of a short track, a few hundred point lines, without growing it again.
constexpr std::size_t kMinDocumentBuffer = 16 * 1024;
