#!/usr/bin/env python3
"""dropped_distance.py TRACKS_BIN KEPT.csv [--within METRES]

KEPT.csv holds the points a simplification of the track in TRACKS_BIN kept,
as a reader read them back (a "Latitude,Longitude" line, then one point a
line, in order, printed to six decimals or more). The track's points are
decoded here from its bytes, independently of the converter: the records
after the header whose coordinate codes are both nonzero and whose latitude
is 90 degrees or less, each code * 360 / (2^32 - 1). Checks that the kept
points are some of the track's, in order, with its first and last, and
prints how many were kept and the largest distance of a point left out from
the line through the kept ones, the track's own coordinates measured: on a
sphere of the Earth's mean radius, to the great-circle arc between the kept
points on either side (to the nearer end where the point lies beyond one).
With --within, exits 1 when that distance is more than METRES.
"""
import math
import struct
import sys

EARTH_RADIUS = 6371008.8  # metres


def track_points(path):
    with open(path, 'rb') as track:
        data = track.read()
    if len(data) < 8 or struct.unpack_from('<I', data)[0] == 0:
        return []
    points = []
    for at in range(8, len(data) - 7, 8):
        lon, lat = (code & 0x7FFFFFFF for code in struct.unpack_from('<II', data, at))
        if lon and lat and lat * 360 / 4294967295 <= 90:
            points.append((lat * 360 / 4294967295, lon * 360 / 4294967295))
    return points


def read_points(path):
    with open(path) as lines:
        next(lines)
        return [tuple(float(value) for value in line.split(',')[:2]) for line in lines if line.strip()]


def unit(point):
    lat, lon = math.radians(point[0]), math.radians(point[1])
    return (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def angle(a, b):
    return math.atan2(math.sqrt(sum(c * c for c in cross(a, b))), dot(a, b))


def distance_to_arc(p, a, b):
    normal = cross(a, b)
    length = math.sqrt(dot(normal, normal))
    if length < 1e-15:
        return EARTH_RADIUS * angle(p, a)
    normal = tuple(c / length for c in normal)
    along = tuple(pc - dot(p, normal) * nc for pc, nc in zip(p, normal))
    if dot(cross(a, along), normal) >= 0 and dot(cross(along, b), normal) >= 0:
        return EARTH_RADIUS * abs(math.asin(max(-1.0, min(1.0, dot(p, normal)))))
    return EARTH_RADIUS * min(angle(p, a), angle(p, b))


def main():
    every, kept = track_points(sys.argv[1]), read_points(sys.argv[2])
    within = float(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[3] == '--within' else None
    # Where each kept point is among every point: its coordinates printed to
    # six decimals are within half a millionth of a degree of the track's.
    at, positions = 0, []
    for point in kept:
        while at < len(every) and (abs(every[at][0] - point[0]) > 6e-7 or abs(every[at][1] - point[1]) > 6e-7):
            at += 1
        if at == len(every):
            sys.exit(f'kept point {point} is not among the track\'s, in order')
        positions.append(at)
        at += 1
    if not every or positions[0] != 0 or positions[-1] != len(every) - 1:
        sys.exit('the first or the last point is not kept')
    largest = 0.0
    for first, last in zip(positions, positions[1:]):
        a, b = unit(every[first]), unit(every[last])
        for i in range(first + 1, last):
            largest = max(largest, distance_to_arc(unit(every[i]), a, b))
    print(f'{len(kept)} of {len(every)} points kept; largest distance of a point left out: {largest:.3f} m')
    if within is not None and largest > within:
        sys.exit(f'a point left out lies {largest:.3f} m from the line, more than {within} m')


if __name__ == '__main__':
    main()
