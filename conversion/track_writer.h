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

#include "framework/cstring.h"

enum class TrackFormat {
    plt,      // OziExplorer PLT 2.1, CR LF lines (plt_writer.h)
    gpx,      // GPX 1.1: one trk, one trkseg of trkpt (one point: a wpt)
    kml,      // KML 2.2: one Placemark with a LineString
    geojson,  // GeoJSON (RFC 7946): a FeatureCollection of one LineString Feature
};

// The format's name, which is also the extension of its files: "plt", "gpx",
// "kml" or "geojson".
const char* TrackFormatName(TrackFormat format);

// The format called name (as TrackFormatName gives it); false for any other name.
bool ParseTrackFormat(const char* name, TrackFormat& format);

// Makes the text of one document of its format, in this order:
// WriteDocumentStart; then for each file whose header record says it holds
// tracks WriteTrackStart, FormatRecords for each block of its point records
// and WriteTrackEnd; then WriteDocumentEnd. The Write calls append their text
// to text; TrackStream and TrackDocument (track_stream.h) put it all together.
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

    // The most text FormatRecords writes for count records.
    virtual std::size_t TextCapacity(std::size_t count) const = 0;

    // Formats the points of the count 8-byte records at bytes, as the file
    // stores them, into text (TextCapacity(count) bytes); returns the end.
    virtual char* FormatRecords(const unsigned char* bytes, std::size_t count, char* text) = 0;

    // The end of the track started last.
    virtual void WriteTrackEnd(std::string& text) = 0;

    // The end of the document.
    virtual void WriteDocumentEnd(std::string& text) = 0;

    // The points the track started last holds so far, one that waits for
    // the geometry to be decided (written by WriteTrackEnd) included.
    std::uint64_t PointsWritten() const { return m_pointsWritten; }

    // The points of the track started last that passed the point filter but
    // are no valid position of the format (a latitude above 90 degrees) and
    // were left out. Always 0 for PLT.
    std::uint64_t PointsLeftOut() const { return m_pointsLeftOut; }

    // The points of the track started last that passed the point filter, and
    // those of them with a latitude above 90 degrees.
    std::uint64_t PointsPassed() const { return m_pointsPassed; }
    std::uint64_t PointsAbove90() const { return m_pointsAbove90; }

protected:
    // A new track's counts start from zero.
    void ResetCounts() { m_pointsWritten = m_pointsLeftOut = m_pointsPassed = m_pointsAbove90 = 0; }

    std::uint64_t m_pointsWritten = 0;
    std::uint64_t m_pointsLeftOut = 0;
    std::uint64_t m_pointsPassed = 0;
    std::uint64_t m_pointsAbove90 = 0;
};

std::unique_ptr<TrackWriter> MakeTrackWriter(TrackFormat format);
