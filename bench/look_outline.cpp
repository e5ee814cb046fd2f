// look_outline: the page's first look at a tracks.bin (its figures and its
// outline, no text), natively, for callgrind to count what the outline costs.
//
//   look_outline TRACKS_BIN outline|none [LOOKS] [MAX_DRAWN] [SIMPLIFY_METRES]
//
// "none" reads the same file with no outline: the difference of the two
// runs' instructions is the outline's. The file is read whole first, then
// looked at LOOKS times (1 by default), each time fed in pieces of 1 MiB as
// the page feeds it, so that what a run costs once (loading, binding the
// libraries' functions) can be told from what a look costs. Prints the
// points drawn.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "conversion/track_outline.h"
#include "conversion/track_stream.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: look_outline TRACKS_BIN outline|none [LOOKS] [MAX_DRAWN] [SIMPLIFY_METRES]\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);

    const unsigned long looks = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1;
    for (unsigned long look = 0; look < looks; ++look) {
        // The page's budget (web/page_core.cpp).
        TrackOutline outline(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 5000);
        TrackOptions options;
        if (std::strcmp(argv[2], "outline") == 0) options.outline = &outline;
        options.simplifyMetres = argc > 5 ? std::strtod(argv[5], nullptr) : 0.0;
        TrackStream stream(options);
        stream.SetInputSize(bytes.size());
        constexpr std::size_t kPiece = 1 << 20;
        for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
            stream.Feed(bytes.data() + at, bytes.size() - at < kPiece ? bytes.size() - at : kPiece);
        }
        const ConversionReport report = stream.Finish();
        if (look == 0) {
            std::printf("%llu positions, %zu drawn\n", static_cast<unsigned long long>(report.Positions()),
                        outline.Drawn().size() / 2);
        }
    }
    return 0;
}
