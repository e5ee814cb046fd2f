#!/usr/bin/env python3
"""make_days.py FOLDER COUNT MIN_POINTS MAX_POINTS [SEED]

Writes a logger's folder of COUNT days: FOLDER/day1/tracks.bin ...
FOLDER/dayCOUNT/tracks.bin, each a hike (make_hike.py) of MIN_POINTS to
MAX_POINTS points, its length and its path drawn from SEED and the day's
number. The same arguments make the same folder.
"""
import os
import random
import sys

from make_hike import hike


def main():
    folder, count, least, most = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    seed = int(sys.argv[5]) if len(sys.argv) > 5 else 20260615
    lengths = random.Random(seed)
    for day in range(1, count + 1):
        points = lengths.randint(least, most)
        os.makedirs(os.path.join(folder, f'day{day}'), exist_ok=True)
        with open(os.path.join(folder, f'day{day}', 'tracks.bin'), 'wb') as out:
            out.write(hike(points, random.Random(seed * 1000 + day)))


if __name__ == '__main__':
    main()
