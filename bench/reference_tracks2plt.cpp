// tracks2plt_reference: the plain design the benchmark compares against.
//
//   tracks2plt_reference TRACKS_BIN PLT
//
// One read system call per 8-byte record, each point printed with fprintf's
// "%f" into a C stdio stream: the straightforward way to write this converter.
// Gives the same bytes as `tracks2plt -o PLT TRACKS_BIN` (it leaves out the
// error messages, and a piece shorter than a record at the end, as tracks2plt
// does, gives no point).
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "conversion/track_record.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tracks2plt_reference TRACKS_BIN PLT\n");
        return 2;
    }
    const int input = open(argv[1], O_RDONLY);
    std::FILE* output = input < 0 ? nullptr : std::fopen(argv[2], "wb");
    if (!output) {
        std::perror("tracks2plt_reference");
        return 1;
    }
    std::string description = argv[2];
    for (char& c : description) {
        if (c == ',') c = ';';
    }
    std::fprintf(output,
                 "OziExplorer Track Point File Version 2.1\r\n"
                 "WGS 84\r\n"
                 "Altitude is in Feet\r\n"
                 "Reserved 3\r\n"
                 "0,5,255,%s,0,0,2,8421376\r\n"
                 "999\r\n",
                 description.c_str());
    unsigned char record[kTrackRecordSize] = {};
    if (read(input, record, sizeof record) > 0 && HasTracks(ReadTrackRecord(record))) {
        while (read(input, record, sizeof record) == static_cast<ssize_t>(sizeof record)) {
            const TrackPoint point = DecodeTrackRecord(ReadTrackRecord(record));
            if (PassesPointFilter(point)) {
                std::fprintf(output, "%f,%f,0,  ,0.0000000, ,\r\n", point.latitude, point.longitude);
            }
        }
    }
    close(input);
    return std::fclose(output) == 0 ? 0 : 1;
}
