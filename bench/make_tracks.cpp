// make_tracks: writes a tracks.bin of random points for the benchmark, and
// optionally the same points as a GPX track (for GPSBabel).
//
//   make_tracks POINTS TRACKS_BIN [GPX]
//
// The header record says tracks are present; each point record holds two
// random 32-bit codes (bit 31 included) from a fixed seed, so every run makes
// the same files. Bit 30 of the latitude code is clear: latitudes stay below
// 90 degrees, so that GPX, KML and GeoJSON hold every point the PLT holds. A point the converter would drop (a zero coordinate) is
// left out of the GPX, which then holds exactly the points a PLT gets.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "conversion/track_record.h"

namespace {

// SplitMix64: small, fast and the same everywhere.
std::uint64_t g_state = 0x5155'4F52'5641'4E45;  // fixed seed

std::uint64_t NextRandom() {
    std::uint64_t z = (g_state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
}

void PutWord(unsigned char* at, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(word >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_tracks POINTS TRACKS_BIN [GPX]\n");
        return 2;
    }
    const unsigned long long points = std::strtoull(argv[1], nullptr, 10);
    std::FILE* bin = std::fopen(argv[2], "wb");
    std::FILE* gpx = argc == 4 ? std::fopen(argv[3], "w") : nullptr;
    if (!bin || (argc == 4 && !gpx)) {
        std::perror("make_tracks");
        return 1;
    }
    if (gpx) {
        std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<gpx version=\"1.1\" creator=\"make_tracks\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                   "<trk><name>bench</name><trkseg>\n",
                   gpx);
    }
    constexpr std::size_t kRecordsPerChunk = 65536;
    std::vector<unsigned char> chunk(kRecordsPerChunk * kTrackRecordSize);
    PutWord(chunk.data(), 1);  // header: tracks present
    PutWord(chunk.data() + 4, 0);
    std::size_t used = kTrackRecordSize;
    for (unsigned long long i = 0; i < points; ++i) {
        const std::uint64_t random = NextRandom();
        const TrackRecord record{static_cast<std::uint32_t>(random),
                                 static_cast<std::uint32_t>(random >> 32) & ~std::uint32_t{0x40000000}};
        PutWord(&chunk[used], record.word0);
        PutWord(&chunk[used + 4], record.word1);
        used += kTrackRecordSize;
        if (used == chunk.size()) {
            std::fwrite(chunk.data(), 1, used, bin);
            used = 0;
        }
        const TrackPoint point = DecodeTrackRecord(record);
        if (gpx && PassesPointFilter(point)) {
            std::fprintf(gpx, "<trkpt lat=\"%.12f\" lon=\"%.12f\"/>\n", point.latitude, point.longitude);
        }
    }
    std::fwrite(chunk.data(), 1, used, bin);
    if (gpx) std::fputs("</trkseg></trk>\n</gpx>\n", gpx);
    const bool failed = std::fclose(bin) != 0 || (gpx && std::fclose(gpx) != 0);
    if (failed) {
        std::perror("make_tracks");
        return 1;
    }
    return 0;
}
