// The texts of the GPX 1.1, KML 2.2 and GeoJSON (RFC 7946) documents.
//
// Each format is a struct of the same members, which GeoTrackWriter
// (track_writer.cpp) puts together:
//
//   kDocumentStart
//   for each file that holds tracks, kFeatureSeparator before all but the
//   first, then by its number of points:
//     two or more: kFeatureStart, the track's name (AppendName), kNameEnd,
//                  kLineStart, FirstPosition, NextPosition..., kLineEnd, kFeatureEnd;
//                  a track cut into segments kSegmentsStart, then the
//                  positions with kSegmentBreak and FirstPosition at each
//                  cut, and kSegmentsEnd
//     one:         AppendSinglePoint
//     none:        kFeatureStart, name, kNameEnd, kNoGeometry, kFeatureEnd
//   kDocumentEnd
//
// Coordinates are FormatCoordinate's "%f" text. Each position formatter returns
// the end of what it wrote, at most kMaxPosition bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "conversion/fixed6.h"
#include "conversion/text_escape.h"
#include "conversion/track_record.h"

namespace geo_formats {

// Copies the literal text (without its NUL) to out; returns the end.
template <std::size_t N>
inline char* Put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

// "lon,lat", the order of KML and GeoJSON.
inline char* LongitudeLatitude(const PointCodes& point, char* out) {
    out = FormatCoordinate(point.longitude, out);
    *out++ = ',';
    return FormatCoordinate(point.latitude, out);
}

// Room for the text around a single point's coordinates, and for what
// FormatCoordinate may change past its end.
constexpr std::size_t kMaxPointText = 128;

// The feature of Format named name (as AppendName wrote it) with the geometry
// that before and after put around "lon,lat" of point.
template <class Format, std::size_t B, std::size_t A>
void AppendPointFeature(std::string& out, const std::string& name, const char (&before)[B], const PointCodes& point,
                        const char (&after)[A]) {
    char position[kMaxPointText];
    char* end = Put(LongitudeLatitude(point, Put(position, before)), after);
    out += Format::kFeatureStart;
    out += name;
    out += Format::kNameEnd;
    out.append(position, static_cast<std::size_t>(end - position));
    out += Format::kFeatureEnd;
}

struct Gpx {
    static constexpr char kDocumentStart[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"Quorvane tracks2plt\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    static constexpr char kFeatureSeparator[] = "";
    static constexpr char kFeatureStart[] = "<trk>\n<name>";
    static constexpr char kNameEnd[] = "</name>\n";
    static constexpr char kLineStart[] = "<trkseg>\n";
    static constexpr char kLineEnd[] = "</trkseg>\n";
    static constexpr char kSegmentsStart[] = "<trkseg>\n";
    static constexpr char kSegmentBreak[] = "</trkseg>\n<trkseg>\n";
    static constexpr char kSegmentsEnd[] = "</trkseg>\n";
    static constexpr char kNoGeometry[] = "";
    static constexpr char kFeatureEnd[] = "</trk>\n";
    static constexpr char kDocumentEnd[] = "</gpx>\n";
    static constexpr std::size_t kMaxPosition = 64;

    // GPX longitudes lie in [-180, 180): the decoded longitudes that print as
    // 180.000000, from value 0x7FFFFFFA (179.99999953899533) on, are the same
    // meridian written as -180.000000.
    static constexpr std::uint32_t kFirstLongitudeAt180 = 0x7FFFFFFAu;

    static void AppendName(std::string& out, const std::string& name) { AppendXmlText(out, name); }

    // lat="55.751244" lon="37.618423"
    static char* LatLon(const PointCodes& point, char* out) {
        out = Put(out, "lat=\"");
        out = FormatCoordinate(point.latitude, out);
        out = Put(out, "\" lon=\"");
        out = point.longitude >= kFirstLongitudeAt180 ? Put(out, "-180.000000")
                                                      : FormatCoordinate(point.longitude, out);
        *out++ = '"';
        return out;
    }

    // <trkpt lat="55.751244" lon="37.618423"/>
    static char* FirstPosition(const PointCodes& point, char* out) {
        return Put(LatLon(point, Put(out, "<trkpt ")), "/>\n");
    }
    static char* NextPosition(const PointCodes& point, char* out) { return FirstPosition(point, out); }

    // A track of one point is a waypoint of the track's name: readers that
    // draw tracks skip a track of fewer than two points.
    static void AppendSinglePoint(std::string& out, const std::string& name, const PointCodes& point) {
        char position[kMaxPointText];
        char* end = Put(LatLon(point, Put(position, "<wpt ")), ">\n<name>");
        out.append(position, static_cast<std::size_t>(end - position));
        out += name;
        out += "</name>\n</wpt>\n";
    }
};

struct Kml {
    static constexpr char kDocumentStart[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
        "<Document>\n";
    static constexpr char kFeatureSeparator[] = "";
    static constexpr char kFeatureStart[] = "<Placemark>\n<name>";
    static constexpr char kNameEnd[] = "</name>\n";
    static constexpr char kLineStart[] = "<LineString>\n<coordinates>\n";
    static constexpr char kLineEnd[] = "</coordinates>\n</LineString>\n";
    static constexpr char kSegmentsStart[] = "<MultiGeometry>\n<LineString>\n<coordinates>\n";
    static constexpr char kSegmentBreak[] = "</coordinates>\n</LineString>\n<LineString>\n<coordinates>\n";
    static constexpr char kSegmentsEnd[] = "</coordinates>\n</LineString>\n</MultiGeometry>\n";
    static constexpr char kNoGeometry[] = "";
    static constexpr char kFeatureEnd[] = "</Placemark>\n";
    static constexpr char kDocumentEnd[] = "</Document>\n</kml>\n";
    static constexpr std::size_t kMaxPosition = 40;

    static void AppendName(std::string& out, const std::string& name) { AppendXmlText(out, name); }

    // 37.618423,55.751244 on a line of its own.
    static char* FirstPosition(const PointCodes& point, char* out) {
        out = LongitudeLatitude(point, out);
        *out++ = '\n';
        return out;
    }
    static char* NextPosition(const PointCodes& point, char* out) { return FirstPosition(point, out); }

    // A LineString needs two positions: one point is a Point.
    static void AppendSinglePoint(std::string& out, const std::string& name, const PointCodes& point) {
        AppendPointFeature<Kml>(out, name, "<Point>\n<coordinates>", point, "</coordinates>\n</Point>\n");
    }
};

struct GeoJson {
    static constexpr char kDocumentStart[] = "{\"type\":\"FeatureCollection\",\"features\":[";
    static constexpr char kFeatureSeparator[] = ",";
    static constexpr char kFeatureStart[] = "\n{\"type\":\"Feature\",\"properties\":{\"name\":";
    static constexpr char kNameEnd[] = "},\"geometry\":";
    static constexpr char kLineStart[] = "{\"type\":\"LineString\",\"coordinates\":[";
    static constexpr char kLineEnd[] = "\n]}";
    static constexpr char kSegmentsStart[] = "{\"type\":\"MultiLineString\",\"coordinates\":[[";
    static constexpr char kSegmentBreak[] = "\n],[";
    static constexpr char kSegmentsEnd[] = "\n]]}";
    static constexpr char kNoGeometry[] = "null";
    static constexpr char kFeatureEnd[] = "}";
    static constexpr char kDocumentEnd[] = "\n]}\n";
    static constexpr std::size_t kMaxPosition = 40;

    static void AppendName(std::string& out, const std::string& name) { AppendJsonString(out, name); }

    // [37.618423,55.751244] on a line of its own, after a comma from the second on.
    static char* FirstPosition(const PointCodes& point, char* out) {
        out = LongitudeLatitude(point, Put(out, "\n["));
        *out++ = ']';
        return out;
    }
    static char* NextPosition(const PointCodes& point, char* out) {
        *out++ = ',';
        return FirstPosition(point, out);
    }

    // A LineString needs two positions: one point is a Point.
    static void AppendSinglePoint(std::string& out, const std::string& name, const PointCodes& point) {
        AppendPointFeature<GeoJson>(out, name, "{\"type\":\"Point\",\"coordinates\":[", point, "]}");
    }
};

}  // namespace geo_formats
