// The texts of the GPX 1.1, KML 2.2 and GeoJSON (RFC 7946) documents.
//
// Each format is a struct of the same members, which GeoTrackWriter
// (track_writer.cpp) puts together:
//
//   kDocumentStart
//   kNameStart, the track's name (AppendName), kNameEnd       when the file holds tracks
//     kLineStart, FirstPosition, NextPosition..., kLineEnd     two points or more
//     or SinglePoint                                           one point
//     or kNoGeometry                                           none
//   kTrackEnd                                                  when the file holds tracks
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

struct Gpx {
    static constexpr char kDocumentStart[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"Quorvane tracks2plt\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    static constexpr char kNameStart[] = "<trk>\n<name>";
    static constexpr char kNameEnd[] = "</name>\n";
    static constexpr char kLineStart[] = "<trkseg>\n";
    static constexpr char kLineEnd[] = "</trkseg>\n";
    static constexpr char kNoGeometry[] = "";
    static constexpr char kTrackEnd[] = "</trk>\n";
    static constexpr char kDocumentEnd[] = "</gpx>\n";
    static constexpr std::size_t kMaxPosition = 64;

    // GPX longitudes lie in [-180, 180): the decoded longitudes that print as
    // 180.000000, from value 0x7FFFFFFA (179.99999953899533) on, are the same
    // meridian written as -180.000000.
    static constexpr std::uint32_t kFirstLongitudeAt180 = 0x7FFFFFFAu;

    static void AppendName(std::string& out, const std::string& name) { AppendXmlText(out, name); }

    // <trkpt lat="55.751244" lon="37.618423"/>
    static char* FirstPosition(const PointCodes& point, char* out) {
        out = Put(out, "<trkpt lat=\"");
        out = FormatCoordinate(point.latitude, out);
        out = Put(out, "\" lon=\"");
        out = point.longitude >= kFirstLongitudeAt180 ? Put(out, "-180.000000")
                                                      : FormatCoordinate(point.longitude, out);
        return Put(out, "\"/>\n");
    }
    static char* NextPosition(const PointCodes& point, char* out) { return FirstPosition(point, out); }

    // A track of one point is a segment of one point: GPX needs no more.
    static char* SinglePoint(const PointCodes& point, char* out) {
        return Put(FirstPosition(point, Put(out, kLineStart)), kLineEnd);
    }
};

struct Kml {
    static constexpr char kDocumentStart[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
        "<Document>\n";
    static constexpr char kNameStart[] = "<Placemark>\n<name>";
    static constexpr char kNameEnd[] = "</name>\n";
    static constexpr char kLineStart[] = "<LineString>\n<coordinates>\n";
    static constexpr char kLineEnd[] = "</coordinates>\n</LineString>\n";
    static constexpr char kNoGeometry[] = "";
    static constexpr char kTrackEnd[] = "</Placemark>\n";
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
    static char* SinglePoint(const PointCodes& point, char* out) {
        return Put(LongitudeLatitude(point, Put(out, "<Point>\n<coordinates>")), "</coordinates>\n</Point>\n");
    }
};

struct GeoJson {
    static constexpr char kDocumentStart[] = "{\"type\":\"FeatureCollection\",\"features\":[";
    static constexpr char kNameStart[] = "\n{\"type\":\"Feature\",\"properties\":{\"name\":";
    static constexpr char kNameEnd[] = "},\"geometry\":";
    static constexpr char kLineStart[] = "{\"type\":\"LineString\",\"coordinates\":[";
    static constexpr char kLineEnd[] = "\n]}";
    static constexpr char kNoGeometry[] = "null";
    static constexpr char kTrackEnd[] = "}";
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
    static char* SinglePoint(const PointCodes& point, char* out) {
        return Put(LongitudeLatitude(point, Put(out, "{\"type\":\"Point\",\"coordinates\":[")), "]}");
    }
};

}  // namespace geo_formats
