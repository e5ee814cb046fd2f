// The page's entry into the conversion core, compiled to WebAssembly: the
// functions the worker (src/worker.js) calls. One job runs at a time: a look
// at a file (figures and outline, no text), a file converted into a document
// of its own, or several files into one document. Starting a job ends the one
// before. The text goes to the worker piece by piece.
//
// Names are UTF-8, which is the ANSI code page of this build: the core writes
// a PLT's name in Windows-1251, as every other front end does.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "conversion/convert.h"
#include "conversion/file_warnings.h"
#include "conversion/fixed6.h"
#include "conversion/track_outline.h"
#include "conversion/track_stream.h"
#include "framework/folder_walk.h"

namespace {

// Hands a piece of the text to the worker, which copies it out before the
// core writes the next one.
EM_JS(void, HandTextToWorker, (const char* text, std::size_t size), { Module.onText(text, size); });

// Points drawn per track: at most twice this, enough for a line true to its
// points at any zoom a screen shows a whole track at.
constexpr std::size_t kMaxDrawn = 5000;

struct Job {
    // Destroyed in reverse: the stream before the document it writes into
    // and the outline it feeds.
    std::unique_ptr<TrackOutline> outline;
    std::unique_ptr<TrackDocument> document;
    std::unique_ptr<TrackStream> stream;
    ConversionReport report;

    void Reset() {
        stream.reset();
        document.reset();
        outline.reset();
        report = ConversionReport();
    }
};

Job g_job;

// A job's options (see quorvane_look), feeding its outline.
TrackOptions Options(double simplifyMetres, int dropSpikes, int breakAtJumps) {
    TrackOptions options;
    options.simplifyMetres = simplifyMetres > 0.0 ? simplifyMetres : 0.0;
    options.dropSpikes = dropSpikes != 0;
    options.breakAtJumps = breakAtJumps != 0;
    options.outline = g_job.outline.get();
    return options;
}

// A length in metres as a JSON number of km, to the millimetre.
std::string KmJson(double metres) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", metres / 1000);
    return text;
}

// The glitches of a kind first found, as a JSON array of objects: the
// numbers of their first and last point (point, last) and how far each
// goes or jumps, in km.
std::string GlitchesJson(const std::vector<Glitch>& glitches) {
    std::string json = "[";
    for (const Glitch& glitch : glitches) {
        if (json.size() > 1) json += ',';
        json += R"({"point":)" + std::to_string(glitch.point) + R"(,"last":)" + std::to_string(glitch.last) +
                R"(,"km":)" + KmJson(glitch.metres) + '}';
    }
    return json + ']';
}

void HandText(const char* text, std::size_t size) { HandTextToWorker(text, size); }

}  // namespace

extern "C" {

// The format's code for name, "plt", "gpx", "kml" or "geojson"; -1 for any other.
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

// TrackName(format, inputPath, outputPath): the name a track of format (as
// quorvane_format gives it) gets when inputPath is converted into outputPath,
// valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* quorvane_track_name(int format, const char* inputPath, const char* outputPath) {
    static CString result;
    result = TrackName(static_cast<TrackFormat>(format), CString(inputPath), CString(outputPath));
    return result;
}

// The jobs' options: simplifyMetres (0: no simplifying), and dropSpikes and
// breakAtJumps (1: the spikes left out, the track broken at its jumps; 0:
// not), as TrackOptions has them.

// Starts the first look at a file of inputSize bytes: its figures and the
// outline of the points its downloads hold with those options, no text.
EMSCRIPTEN_KEEPALIVE void quorvane_look(double simplifyMetres, double inputSize, int dropSpikes, int breakAtJumps) {
    g_job.Reset();
    g_job.outline = std::make_unique<TrackOutline>(kMaxDrawn);
    g_job.stream = std::make_unique<TrackStream>(Options(simplifyMetres, dropSpikes, breakAtJumps));
    g_job.stream->SetInputSize(static_cast<std::uint64_t>(inputSize));
}

// Starts converting a file of inputSize bytes into a document of format (as
// quorvane_format gives it), its track called name, with the options.
EMSCRIPTEN_KEEPALIVE void quorvane_convert(int format, const char* name, double simplifyMetres, double inputSize,
                                           int dropSpikes, int breakAtJumps) {
    g_job.Reset();
    g_job.stream = std::make_unique<TrackStream>(static_cast<TrackFormat>(format), CString(name), HandText,
                                                 Options(simplifyMetres, dropSpikes, breakAtJumps));
    g_job.stream->SetInputSize(static_cast<std::uint64_t>(inputSize));
}

// Starts a document of format for several files, called name (a PLT's
// description of its line 5); each file follows with quorvane_track. With
// breakAtJumps (1), its tracks may be broken into segments.
EMSCRIPTEN_KEEPALIVE void quorvane_document(int format, const char* name, int breakAtJumps) {
    g_job.Reset();
    g_job.document = std::make_unique<TrackDocument>(static_cast<TrackFormat>(format), CString(name), HandText,
                                                     breakAtJumps != 0);
}

// Starts the next file of the document, of inputSize bytes, its track called
// name; breakAtJumps as the document was made.
EMSCRIPTEN_KEEPALIVE void quorvane_track(const char* name, double simplifyMetres, double inputSize, int dropSpikes,
                                         int breakAtJumps) {
    g_job.stream = std::make_unique<TrackStream>(*g_job.document, CString(name),
                                                 Options(simplifyMetres, dropSpikes, breakAtJumps));
    g_job.stream->SetInputSize(static_cast<std::uint64_t>(inputSize));
}

// The file's next bytes. Returns 0 once the rest cannot change the result.
EMSCRIPTEN_KEEPALIVE int quorvane_feed(const unsigned char* bytes, std::size_t size) {
    return g_job.stream->Feed(bytes, size) ? 1 : 0;
}

// Ends the file and returns its report as a JSON object, valid until the
// next job: its status ("converted", "noTracks", or "otherFormat" with
// textFormat naming the text format refused), its figures by the report's
// names (all below 2^53, so exact as JavaScript numbers), its warnings
// (WarningsOf), by name, and its glitches: how many spikes, their positions
// and jumps, what they add to the length (addedKm) and the first of each
// kind (firstSpikes, firstJumps: GlitchesJson).
EMSCRIPTEN_KEEPALIVE const char* quorvane_finish() {
    static std::string json;
    const ConversionReport report = g_job.stream->Finish();
    g_job.stream.reset();
    const std::pair<const char*, std::uint64_t> figures[] = {
        {"inputBytes", report.inputBytes},
        {"recordsRead", report.recordsRead},
        {"pointsDropped", report.pointsDropped},
        {"pointsAbove90", report.pointsAbove90},
        {"pointsWritten", report.pointsWritten},
        {"pointsLeftOut", report.pointsLeftOut},
        {"pltPoints", report.PltPoints()},
        {"positions", report.Positions()},
        {"pltPointsWritten", report.PltPointsWritten()},
        {"bytesLeftOver", report.BytesLeftOver()},
        {"recordBytes", kTrackRecordSize},
    };
    json = report.status == ConversionStatus::converted   ? R"({"status":"converted")"
           : report.status == ConversionStatus::otherFormat ? R"({"status":"otherFormat")"
                                                            : R"({"status":"noTracks")";
    json += std::string(R"(,"textFormat":")") + TextFormatTitle(report.textFormat) + '"';
    for (const auto& [name, value] : figures) json += std::string(",\"") + name + "\":" + std::to_string(value);
    json += R"(,"warnings":[)";
    const char* separator = "";
    for (const FileWarning warning : WarningsOf(report)) {
        json += std::string(separator) + '"' + FileWarningName(warning) + '"';
        separator = ",";
    }
    const GlitchReport& glitches = report.glitches;
    json += R"(],"glitches":{"spikes":)" + std::to_string(glitches.spikes) +
            R"(,"spikePositions":)" + std::to_string(glitches.spikePositions) +
            R"(,"jumps":)" + std::to_string(glitches.jumps) + R"(,"addedKm":)" + KmJson(glitches.addedMetres) +
            R"(,"firstSpikes":)" + GlitchesJson(glitches.firstSpikes) +
            R"(,"firstJumps":)" + GlitchesJson(glitches.firstJumps) + "}}";
    return json.c_str();
}

// Ends the document started by quorvane_document.
EMSCRIPTEN_KEEPALIVE void quorvane_document_finish() {
    g_job.document->Finish();
    g_job.document.reset();
}

// MergeOrder(format, positions) for count files (positions as doubles),
// valid until the next call: count indexes into positions.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* quorvane_merge_order(int format, const double* positions, std::size_t count) {
    static std::vector<std::uint32_t> result;
    std::vector<std::uint64_t> counts(positions, positions + count);
    result.clear();
    for (std::size_t index : MergeOrder(static_cast<TrackFormat>(format), counts)) {
        result.push_back(static_cast<std::uint32_t>(index));
    }
    return result.data();
}

// The outline of the last look: the points with a position, the length in
// km (and that of the line simplifying kept), a side of the bounding box (0
// south, 1 west, 2 north, 3 east) in degrees and printed as the track's
// coordinates are (valid until the next call), and the drawn points as
// latitude, longitude pairs.
EMSCRIPTEN_KEEPALIVE double quorvane_outline_positions() { return static_cast<double>(g_job.outline->Positions()); }
EMSCRIPTEN_KEEPALIVE double quorvane_outline_length_km() { return g_job.outline->LengthKm(); }
EMSCRIPTEN_KEEPALIVE double quorvane_outline_kept_length_km() { return g_job.outline->KeptLengthKm(); }
EMSCRIPTEN_KEEPALIVE double quorvane_outline_bound(int side) {
    const TrackOutline& outline = *g_job.outline;
    const double bounds[] = {outline.South(), outline.West(), outline.North(), outline.East()};
    return bounds[side];
}
EMSCRIPTEN_KEEPALIVE const char* quorvane_outline_bound_text(int side) {
    static char text[kMaxFixed6Length + 1];
    *FormatFixed6(quorvane_outline_bound(side), text) = '\0';
    return text;
}
EMSCRIPTEN_KEEPALIVE const double* quorvane_outline_drawn() { return g_job.outline->Drawn().data(); }
EMSCRIPTEN_KEEPALIVE std::size_t quorvane_outline_drawn_count() { return g_job.outline->Drawn().size() / 2; }
EMSCRIPTEN_KEEPALIVE const double* quorvane_outline_mercator() { return g_job.outline->Mercator().data(); }

// 1 when path a comes before path b in the order a folder walk gives its
// files (PathBefore), else 0: the order tracks2plt and the dialog take a
// folder's files in.
EMSCRIPTEN_KEEPALIVE int quorvane_path_before(const char* a, const char* b) {
    return PathBefore(CString(a), CString(b)) ? 1 : 0;
}

}  // extern "C"
