#!/usr/bin/env python3
"""make_hike.py POINTS TRACKS_BIN [SEED]

Writes a tracks.bin that looks like a logger's record of a day's hike: one
point a second at a walker's pace (about a metre apart), the path turning
gently and now and then sharply, stops of half a minute to a quarter of an
hour where the walker stands still, and the receiver's error of a metre or
two, which drifts slowly as a real receiver's does. The same seed makes the
same file.
"""
import math
import random
import struct
import sys

EARTH_RADIUS = 6371008.8  # metres
CODES_PER_DEGREE = 4294967295 / 360


def hike(points, rng):
    """The bytes of a tracks.bin of a hike of POINTS points, drawn from rng."""
    north, east = 0.0, 0.0  # the walker, in metres from the start
    heading = rng.uniform(0, 2 * math.pi)
    turn = 0.0  # radians a second
    noise_north, noise_east = 0.0, 0.0
    stop_left = 0
    start_lat, start_lon = 55.70, 37.50
    records = [struct.pack('<II', 1, 0)]  # header: tracks present
    for _ in range(points):
        if stop_left > 0:
            stop_left -= 1
        else:
            if rng.random() < 1 / 1500:  # a stop every 25 minutes or so
                stop_left = int(rng.uniform(30, 900))
            if rng.random() < 1 / 300:  # a sharp turn: a fork, a switchback
                heading += rng.uniform(-2.0, 2.0)
            turn = 0.97 * turn + rng.gauss(0, 0.004)
            heading += turn
            speed = max(0.5, rng.gauss(1.05, 0.15))
            north += speed * math.cos(heading)
            east += speed * math.sin(heading)
        # The receiver's error: slow drift of about 1.5 m, and a little jitter.
        noise_north = 0.98 * noise_north + rng.gauss(0, 0.3)
        noise_east = 0.98 * noise_east + rng.gauss(0, 0.3)
        lat = start_lat + math.degrees((north + noise_north + rng.gauss(0, 0.3)) / EARTH_RADIUS)
        lon = start_lon + math.degrees((east + noise_east + rng.gauss(0, 0.3)) /
                                       (EARTH_RADIUS * math.cos(math.radians(start_lat))))
        records.append(struct.pack('<II', round(lon * CODES_PER_DEGREE), round(lat * CODES_PER_DEGREE)))
    return b''.join(records)


def main():
    points, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20260615)
    with open(path, 'wb') as out:
        out.write(hike(points, rng))


if __name__ == '__main__':
    main()
