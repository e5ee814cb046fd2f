// The formats a track can be written in, and the writer of each.
//
// A conversion streams: it writes the start of the document, then the points
// of the records block by block, then the end. Every format writes the same
// points, those that pass the point filter, in record order, each coordinate
// printed as printf's "%f" prints its decoded angle (FormatCoordinate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "conversion/track_record.h"
#include "framework/cstring.h"

enum class TrackFormat {
    plt,      // OziExplorer PLT 2.1, CR LF lines (plt_writer.h)
    gpx,      // GPX 1.1: one trk, one trkseg of trkpt (one point: a wpt)
    kml,      // KML 2.2: one Placemark with a LineString
    geojson,  // GeoJSON (RFC 7946): a FeatureCollection of one LineString Feature
};

// The format's name, which is also the extension of its files: "plt", "gpx",
// "kml" or "geojson"; null for a value that is no TrackFormat.
const char* TrackFormatName(TrackFormat format);

// The format called name (as TrackFormatName gives it); false for any other name.
bool ParseTrackFormat(const char* name, TrackFormat& format);

// Makes the text of one document of its format, in this order:
// WriteDocumentStart; then for each file whose header record says it holds
// tracks WriteTrackStart, FormatPoints for each block of its points (with
// NewSegment before a point that starts a new segment) and WriteTrackEnd;
// then WriteDocumentEnd. The Write calls append their text to text;
// TrackStream and TrackDocument (track_stream.h) put it all together.
class TrackWriter {
public:
    virtual ~TrackWriter() = default;

    // The start of the document. name is the PLT's track description, in the
    // ANSI code page; the other formats name their tracks one by one.
    virtual void WriteDocumentStart(std::string& text, const CString& name) = 0;

    // The start of a track called name (GPX, KML, GeoJSON), in the ANSI code
    // page. PLT marks the first point line of each track after the first as a
    // break in the track line.
    virtual void WriteTrackStart(std::string& text, const CString& name) = 0;

    // The most text FormatPoints writes for count points.
    virtual std::size_t TextCapacity(std::size_t count) const = 0;

    // Formats the count points at points, those that pass the point filter,
    // into text (TextCapacity(count) bytes); returns the end. GPX, KML and
    // GeoJSON leave out the points above 90 degrees, which are no position.
    virtual char* FormatPoints(const PointCodes* points, std::size_t count, char* text) = 0;

    // The next point formatted starts a new segment of the track: in PLT the
    // break code; in GPX a new trkseg, in KML and GeoJSON a new line of the
    // track's MultiGeometry or MultiLineString (a writer made with segments),
    // once the segment before holds two positions: a line needs two.
    virtual void NewSegment() = 0;

    // The end of the track started last.
    virtual void WriteTrackEnd(std::string& text) = 0;

    // The end of the document.
    virtual void WriteDocumentEnd(std::string& text) = 0;
};

// segments: the tracks may be cut into segments (NewSegment), which KML and
// GeoJSON then write as a MultiGeometry or a MultiLineString from the start,
// whether or not a track is cut: the text streams.
std::unique_ptr<TrackWriter> MakeTrackWriter(TrackFormat format, bool segments = false);
