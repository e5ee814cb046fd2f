// The page's entry into the conversion core, compiled to WebAssembly: the
// functions the worker (src/worker.js) calls. One conversion of one file runs
// at a time; its text goes to the worker piece by piece.
#include <emscripten.h>

#include <cstdint>
#include <memory>

#include "conversion/convert.h"
#include "conversion/fixed6.h"
#include "conversion/track_stream.h"
#include "conversion/track_outline.h"

namespace {

// Hands a piece of the text to the worker, which copies it out before the
// core writes the next one.
EM_JS(void, HandTextToWorker, (const char* text, std::size_t size), { Module.onText(text, size); });

// Points drawn per track at the most, twice this before thinning: enough for
// a smooth line at any zoom a screen shows a whole track at.
constexpr std::size_t kMaxDrawn = 5000;

struct Conversion {
    std::unique_ptr<TrackStream> stream;
    std::unique_ptr<TrackOutline> outline;
    ConversionReport report;
};

Conversion g_conversion;

}  // namespace

extern "C" {

// The format's name, "plt", "gpx", "kml" or "geojson"; -1 for any other.
EMSCRIPTEN_KEEPALIVE int quorvane_format(const char* name) {
    TrackFormat format;
    return ParseTrackFormat(name, format) ? static_cast<int>(format) : -1;
}

// MakeOutputPath(path, extension), valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorvane_output_path(const char* path, const char* extension) {
    static CString result;
    result = MakeOutputPath(CString(path), extension);
    return result;
}

// Starts converting a file into format (as quorvane_format gives it), its
// track called name (UTF-8). With outline set, the points to draw are
// gathered too.
EMSCRIPTEN_KEEPALIVE void quorvane_start(int format, const char* name, int outline) {
    g_conversion.outline = outline ? std::make_unique<TrackOutline>(kMaxDrawn) : nullptr;
    TrackOptions options;
    options.outline = g_conversion.outline.get();
    g_conversion.stream = std::make_unique<TrackStream>(
        static_cast<TrackFormat>(format), CString(name),
        [](const char* text, std::size_t size) { HandTextToWorker(text, size); }, options);
}

// The file's next bytes. Returns 0 once the rest cannot change the text.
EMSCRIPTEN_KEEPALIVE int quorvane_feed(const unsigned char* bytes, std::size_t size) {
    return g_conversion.stream->Feed(bytes, size) ? 1 : 0;
}

// Ends the conversion; returns 1 when the file held tracks, 0 when not.
EMSCRIPTEN_KEEPALIVE int quorvane_finish() {
    g_conversion.report = g_conversion.stream->Finish();
    g_conversion.stream.reset();
    return g_conversion.report.status == ConversionStatus::converted ? 1 : 0;
}

// The counts of the last conversion (below 2^53, so exact as JavaScript numbers).
EMSCRIPTEN_KEEPALIVE double quorvane_points_written() {
    return static_cast<double>(g_conversion.report.pointsWritten);
}
EMSCRIPTEN_KEEPALIVE double quorvane_points_left_out() {
    return static_cast<double>(g_conversion.report.pointsLeftOut);
}

// The outline of the last conversion started with one: the points with a
// position, the length in km, the bounding box (south, west, north, east) and
// the drawn points as latitude, longitude pairs.
EMSCRIPTEN_KEEPALIVE double quorvane_outline_positions() {
    return static_cast<double>(g_conversion.outline->Positions());
}
EMSCRIPTEN_KEEPALIVE double quorvane_outline_length_km() { return g_conversion.outline->LengthKm(); }
EMSCRIPTEN_KEEPALIVE double quorvane_outline_bound(int side) {
    const TrackOutline& outline = *g_conversion.outline;
    const double bounds[] = {outline.South(), outline.West(), outline.North(), outline.East()};
    return bounds[side];
}
// A side of the bounding box printed as the track's coordinates are, valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorvane_outline_bound_text(int side) {
    static char text[kMaxFixed6Length + 1];
    *FormatFixed6(quorvane_outline_bound(side), text) = '\0';
    return text;
}
EMSCRIPTEN_KEEPALIVE const double* quorvane_outline_drawn() { return g_conversion.outline->Drawn().data(); }
EMSCRIPTEN_KEEPALIVE std::size_t quorvane_outline_drawn_count() { return g_conversion.outline->Drawn().size() / 2; }

}  // extern "C"
