#!/usr/bin/env python3
"""Writes the seed corpora of the differential fuzz targets (corpus/extended, stored-sums,
grid-blocks, turn, sampler, analyses, power): edge bit patterns and the boundary cases the tests aim at. Run from
fuzz/."""
import math
import os
import struct

TOP = 1 << 63


def write(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for i, data in enumerate(seeds):
        with open(os.path.join(folder, "seed%02d" % i), "wb") as f:
            f.write(data)


def ext(m, e):
    return struct.pack("<QH", m, e)


def extended():
    edges = [(0, 0), (0, 0x8000), (1, 0), (TOP - 1, 0), (TOP, 1), (TOP, 0x3FFF), (TOP | 1, 0x3FFF),
             (~0 & (2**64 - 1), 0x7FFE), (TOP, 0x7FFF), (TOP | (TOP >> 1), 0xFFFF), (TOP | 1, 0x7FFF),
             (0xC90FDAA22168C235, 0x4000), (TOP, 0x403E), (0xAAAAAAAAAAAAAAAB, 0x3FFD)]
    seeds = []
    for i, a in enumerate(edges):
        b = edges[(i * 5 + 3) % len(edges)]
        seeds.append(ext(*a) + ext(*b) + struct.pack("<q", [0, -1, 2**63 - 1, -2**63, 12345][i % 5]))
    return seeds


def d(v):
    return struct.pack("<d", v)


def stored_sums():
    cases = [
        (0.0, 0.0, 0.0), (1.0, 2.0**-53, 1.0), (1.0, 3 * 2.0**-54, 1.0), (2.0**52, 0.5, 1.0),
        (1.5, 2.0**-12, 1.0 + 2.0**-52), (2.0**-900, 2.0**-450, 2.0**-450),
        (1e308, 1e308, 1.0), (math.inf, -math.inf, 1.0), (math.nan, 1.0, 1.0),
        (-(1 + 2.0**-32), 1 + 2.0**-32, 1.0 + 2.0**-20), (5e-324, 5e-324, 0.5),
        (1.0, 2.0**-12 * (1 + 2.0**-40), 1.0),
    ]
    return [b"".join(d(v) for v in c + cases[(i + 1) % len(cases)]) for i, c in enumerate(cases)]


def grid_blocks():
    # Five starting sums, the means, four points; then which point (of those four and the means)
    # each of the block's 64 takes.
    cases = [
        ((3e8, 2.5e8, 4e9, 3e9, -2e9), (150.0, 150.0),
         [(120.5, 160.25), (181.0, 140.0), (150.0 + 2.0**-20, 149.0), (99.0, 201.0)]),
        ((1.5 + 2.0**-52, 1.5, 1.5, 1.5, 1.5), (0.0, 1.0),
         [(2.0**-53 * (1 - 2.0**-11 + 2.0**-23), 1.0), (2.0**-53, 1.0), (0.0, 1.0),
          (2.0**-54, 1.0 + 2.0**-30)]),
        ((2 - 2.0**-30, -(1 + 2.0**-30), 384.0, 384.0, 384.0), (1.0, 1.0),
         [(2.0**-34, -(2.0**-29)), (1.0 + 2.0**-3, 1.0), (1.0, 1.0 + 2.0**-3), (1.25, 0.75)]),
        ((2.0**40, 0.0, math.inf, 1e308, math.nan), (-3.0, 2.0**-1013),
         [(math.nan, 1.0), (1e308, -1e308), (5e-324, 0.0), (-0.0, 2.0**1000)]),
    ]
    seeds = []
    for i, (sums, means, points) in enumerate(cases):
        choice = bytes((k * (i + 3) + k // 7) % 5 for k in range(64))
        seeds.append(b"".join(d(v) for v in sums + means) +
                     b"".join(d(x) + d(y) for x, y in points) + choice)
    return seeds


def turn():
    cases = [(150, 150, 0.5, 20, -30, 0), (0, 0, 0.0, 0, 5, 0), (2**30, -2**30, 1e-17, 3, 0, 0),
             (2**31 - 1, -2**31, 2.0, 1000, -1000, 0), (-4, 1024, 1048576.0, 7, 7, 0),
             (1, 1, 1.5707963267948966, 2**20, 1, 0), (100, 250, 1e300, 8, -9, 0),
             (2**20 - 3, 0, 3.141592653589793, 3, 0, 1), (64, 64, 0.0, -1, 0, 3)]
    return [struct.pack("<iidiiB", *c) for c in cases]


def sampler():
    # centre, Major, Minor, shifts (Major's, Minor's, cloud), theta, count, width, height, seed
    cases = [(150, 150, 100, 20, 0, 0.5, 999, 63, 63, 1), (3, 3, 1, 5, 0, 2.0, 40, 8, 8, 7),
             (0, 0, -5, 2, 0, 0.0, 699, 16, 16, 3), (10, 10, 2**31 - 1, 1, 11, 1e300, 30, 20, 20, 5),
             (-2**31, 2**31 - 1, 1000, 1000, 0, 1048577.0, 20, 4, 4, 9),
             (32, 32, 1, 1, 1024, 0.0, 12, 64, 64, 11), (5, 5, 0, 4, 0, 1.0, 3, 9, 9, 13),
             (2**20 - 2, 2**20 + 2, 3, 3, 0, 0.0, 40, 10, 10, 17)]
    return [struct.pack("<iiiiHdHBBI", *c) for c in cases]


def analyses():
    # Two counts, six points, then which point each of the clouds' points takes: typical clouds,
    # large coordinates, sums next to midpoints, values near the top of the range.
    cases = [
        (200, 150, [(150.5, 160.25), (181.0, 140.0), (120.0, 149.0), (99.0, 201.0),
                    (130.0 + 2.0**-20, 155.0), (170.0, 145.5)]),
        (70, 40, [(2.0**52, 2.0**52 + 2), (2.0**52 + 1, 2.0**52), (0.5, 0.75),
                  (2.0**53 - 1, 1.0), (-(2.0**52), 3.0), (2.0**-53, 2.0**-54)]),
        (5, 3, [(1e308, -1e308), (-1e308, 1e308), (1.0, 2.0), (0.0, 1.0), (2.0, 3.0),
                (math.inf, 0.0)]),
        (1, 1, [(3.0, 4.0), (10.0, 1.0), (7.5, 2.25), (0.0, 0.0), (1.0, 1.0), (2.0, 2.0)]),
    ]
    seeds = []
    for i, (n1, n2, points) in enumerate(cases):
        choice = bytes((k * (i + 3) + k // 7) % 6 for k in range(n1 + n2))
        seeds.append(struct.pack("<HH", n1, n2) + b"".join(d(x) + d(y) for x, y in points) +
                     choice)
    return seeds


def power():
    # A's four elements, B's four, then the tolerance: an even byte for 0, an odd one and the
    # tolerance's double.
    s = 0.5 ** 0.5
    cases = [
        ((0.43, -0.25, -0.25, 0.82), 0.0),  # a press's normalised scatter
        ((2.0, 0.0, 0.0, 1.0), 0.0),  # diagonal: no normalising component at the first pass
        ((1.0, 0.0, 0.0, 3.0), 0.0),
        ((0.0, 0.0, 0.0, 1.0), 0.0),
        ((0.0, -1.0, 1.0, 0.0), 0.0),  # a rotation: no real eigenvalue
        ((s, -s, s, s), 1e-3),
        ((1 + 2.0**-20, 2.0**-12, 2.0**-12, 1.0), 0.0),  # eigenvalues close together
        ((1e308, 1e308, 1e308, 1e308), 0.0),  # the product overflows
        ((1e300, 0.0, 1e-10, 0.0), 0.0),  # the division overflows
        ((-0.0, 5e-324, -5e-324, -0.0), 0.0),
        ((math.inf, 1.0, 0.0, 1.0), 0.0),
        ((math.nan, 1.0, 1.0, 2.0), 2.0**-30),
        ((2.0, 1.0, 1.0, 3.0), -1.0),  # a negative tolerance: up to the pass limit
        ((2.0**-1022, 2.0**1023, 2.0**-1074, 1.0), 9007199254740992.0),
    ]
    seeds = []
    for i, (a, tolerance) in enumerate(cases):
        b = cases[(i + 3) % len(cases)][0]
        tail = b"\x00" if tolerance == 0 else b"\x01" + d(tolerance)
        seeds.append(b"".join(d(x) for x in a + b) + tail)
    return seeds


write("corpus/extended", extended())
write("corpus/stored-sums", stored_sums())
write("corpus/grid-blocks", grid_blocks())
write("corpus/turn", turn())
write("corpus/sampler", sampler())
write("corpus/analyses", analyses())
write("corpus/power", power())
