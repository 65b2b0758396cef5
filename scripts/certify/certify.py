#!/usr/bin/env python3
"""Certifies the error bound of the core's sine, cosine and arc tangent (src/core/KVZTrig.cpp).

For each polynomial, Sollya bounds its approximation error (supnorm, a certified enclosure);
for each evaluation, over sub-intervals of each reduction range, Gappa bounds the rounding
error of the 80-bit operations against the same formula computed exactly. The reductions'
own errors are bounded here from the tables (the Payne-Hanek route's nearest approach to a
multiple of pi/2 by continued fractions, over every exponent it serves). The total of each
sub-interval, as a relative error in units of 2^-63, must stay within ExtendedTrigError of
src/core/KVZTrig.h; the script prints the largest per range and fails otherwise.

Below 2^-80 (reached only by the argument itself, which the sine then returns as it is and the
cosine as 1; the reductions never come that close to a multiple of pi/2, which the script
checks) the error is below 2^-128 relative, as scripts/certify/README.md shows.

    python3 scripts/certify/certify.py [--jobs N]
"""
import argparse
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import tempfile
from fractions import Fraction

import mpmath

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TABLES = os.path.join(ROOT, "src/core/KVZTrigTables.h")
HEADER = os.path.join(ROOT, "src/core/KVZTrig.h")
mpmath.mp.prec = 400
UNIT = Fraction(1, 2**63)  # the bound's unit, relative: the most a last place weighs


# ----------------------------------------------------------------------------------------------
# The tables, exactly as the code reads them.

def extended(sig, se):
    if sig == 0:
        return Fraction(0)
    v = Fraction(sig) * Fraction(2) ** ((se & 0x7FFF) - 16383 - 63)
    return -v if se & 0x8000 else v


def parse_tables():
    text = open(TABLES).read()
    tables = {}
    for name, body in re.findall(r"constexpr TExtendedBits (\w+)(?:\[[^\]]*\])*\s*=\s*(\{.*?\});",
                                 text, re.S):
        tables[name] = [extended(int(s, 16), int(e, 16))
                        for s, e in re.findall(r"\{0x([0-9A-F]+)ULL, 0x([0-9A-F]+)\}", body)]
    for name, body in re.findall(r"constexpr double (\w+)\[\]\s*=\s*\{(.*?)\};", text, re.S):
        tables[name] = [Fraction(float.fromhex(v.strip())) for v in body.split(",") if v.strip()]
    for name, body in re.findall(r"constexpr std::uint64_t (\w+)\[\d+\]\s*=\s*\{(.*?)\};", text,
                                 re.S):
        tables[name] = [int(v, 16) for v in re.findall(r"0x([0-9A-F]+)ULL", body)]
    return tables


def as_double(v):
    return Fraction(float(v))  # round to nearest, as static_cast<double> does


def dyadic(v):
    """v as Gappa and Sollya read it exactly: m * 2^e."""
    v = Fraction(v)
    if v == 0:
        return "0"
    n, d = v.numerator, v.denominator
    assert d & (d - 1) == 0, v
    e = -(d.bit_length() - 1)
    zeros = (n & -n).bit_length() - 1
    return "%db%d" % (n >> zeros, e + zeros)


def up(x):
    """A dyadic upper bound of the mpmath value x (positive), a little above it."""
    return Fraction(int(mpmath.ceil(mpmath.ldexp(x * (1 + mpmath.mpf(2) ** -300), 200))), 2**200)


def down(x):
    return Fraction(int(mpmath.floor(mpmath.ldexp(x * (1 - mpmath.mpf(2) ** -300), 200))), 2**200)


def mp(v):
    return mpmath.mpf(v.numerator) / v.denominator


def log2(v):
    if v <= 0:
        return float("-inf")
    v = Fraction(v)
    shift = v.numerator.bit_length() - v.denominator.bit_length()
    return shift + math.log2(v / Fraction(2) ** shift)


# ----------------------------------------------------------------------------------------------
# Sollya: the approximation errors.

def sollya_relative(poly_terms, function, bound):
    """sup |p/f - 1| over [-bound, bound], p = sum of (coefficient, power)."""
    def number(v):
        v = Fraction(v)
        return "(%d / 2^%d)" % (v.numerator, v.denominator.bit_length() - 1)
    poly = " + ".join("%s * x^%d" % (number(c), k) for c, k in poly_terms)
    template = open(os.path.join(HERE, "approximation.sollya")).read()
    script = (template.replace("@POLY@", poly).replace("@F@", function)
              .replace("@B@", number(bound)))
    with tempfile.NamedTemporaryFile("w", suffix=".sollya", delete=False) as f:
        f.write(script)
    try:
        out = subprocess.run(["sollya", "--warnonstderr", f.name], stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, check=True).stdout
    finally:
        os.unlink(f.name)
    m = re.search(r"\[([-0-9.e]+);([-0-9.e]+)\]", out)
    if not m:
        sys.exit("sollya gave no enclosure for %s:\n%s" % (function, out))
    return Fraction(m.group(2))


# ----------------------------------------------------------------------------------------------
# Gappa: the evaluations' rounding errors.

NUMBER = re.compile(r"(-?\d+)(?:b(-?\d+))?")


def gappa_number(text):
    m = NUMBER.fullmatch(text.strip())
    n = int(m.group(1))
    e = int(m.group(2) or 0)
    return Fraction(n) * Fraction(2) ** e


def outward(v, upward):
    """v on a dyadic grid 2^-100 of its size, rounded outward (the ends of a range)."""
    v = Fraction(v)
    if v == 0:
        return v
    scale = Fraction(2) ** (100 - (abs(v.numerator).bit_length() - v.denominator.bit_length()))
    n = v * scale
    n = math.ceil(n) if upward else math.floor(n)
    return Fraction(n) / scale


def gappa(template, values, every=False):
    """The bound on the goal's first expression, or on each of them by name (every)."""
    script = open(os.path.join(HERE, template)).read()
    values = dict(values, LO=outward(values["LO"], False), HI=outward(values["HI"], True))
    if "L" in values:
        values["L"] = outward(values["L"], True)
    for k, v in values.items():
        script = script.replace("@%s@" % k, v if isinstance(v, str) else dyadic(v))
    assert not re.search(r"@[A-Z0-9]+@", script), template
    out = subprocess.run(["gappa"], input=script, capture_output=True, text=True)
    found = re.findall(r"^\s*(.+?) in \[([-0-9b]+)(?: \{[^}]*\})?, ([-0-9b]+)(?: \{[^}]*\})?\]",
                       out.stderr + out.stdout, re.M)
    if out.returncode != 0 or not found:
        raise RuntimeError("gappa failed on %s %s:\n%s%s" % (template, values, out.stdout,
                                                             out.stderr))
    results = {e: max(abs(gappa_number(lo)), abs(gappa_number(hi))) for e, lo, hi in found}
    return results if every else results[found[0][0]]


# ----------------------------------------------------------------------------------------------
# The reductions.

def two_over_pi_min_distance(words):
    """The least |x * 2/pi - n| over every 80-bit x with exponent -1 .. 16383 and every whole n,
    from the bits of 2/pi in the tables: for each exponent, the continued fraction of the
    scaled 2/pi gives the best multiple below 2^64 (best approximations of the second kind).
    Returns (distance, exponent, multiple) for every exponent."""
    total = 64 * len(words)
    w = 0
    for word in words:
        w = (w << 64) | word
    precision = 600
    found = []
    for exponent in range(-1, 16384):
        s = exponent - 63
        if s >= 0:
            a = ((w << s) % (1 << total)) >> (total - precision)
        else:
            a = w >> (total - precision - s)
        candidates = []
        for num in (a, a + 1):  # alpha lies between the two
            p0, q0, p1, q1 = 0, 1, 1, 0
            n, d = num, 1 << precision
            convergents = []
            while d and q1 < (1 << 64):
                t = n // d
                n, d = d, n - t * d
                p0, q0, p1, q1 = p1, q1, t * p1 + p0, t * q1 + q0
                convergents.append((p1, q1))
            candidates.append(convergents)
        # The convergents below 2^64 and the first beyond must agree for both ends.
        k = 0
        while k < len(candidates[0]) and candidates[0][k][1] < (1 << 64):
            k += 1
        assert candidates[0][:k + 1] == candidates[1][:k + 1], exponent
        q = candidates[0][k - 1][1]
        distances = []
        for num in (a, a + 1):
            v = Fraction(q * num, 1 << precision)
            distances.append(abs(v - round(v)))
        found.append((min(distances) - Fraction(q, 1 << precision), exponent, q))
    return found


# ----------------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--measured", help="the search's output (worst.cpp), printed beside")
    parser.add_argument("--hardest", help="only write the 80-bit arguments nearest a multiple "
                        "of pi/2 (multiple of a unit, exponent), for the search")
    args = parser.parse_args()
    t = parse_tables()
    if args.hardest:
        with open(args.hardest, "w") as f:
            for _, exponent, q in sorted(two_over_pi_min_distance(t["TwoOverPi"]))[:256]:
                f.write("%d %d\n" % (q, exponent - 63))
        return 0
    bound_text = re.search(r"ExtendedTrigError\s*=\s*([0-9.]+)", open(HEADER).read())
    allowed = Fraction(bound_text.group(1))
    pi = mpmath.pi

    # Reduction ranges. The moderate one picks n from x * 2/pi rounded to double then to 80 bits,
    # which can miss the nearest multiple by 2^-33.8 of pi/2 below 2^19: h stays within H.
    H = up(pi / 4 + mpmath.mpf(2) ** -32)
    two_over_pi_double = as_double(t["TwoOverPiRounded"][0])
    assert abs(mp(two_over_pi_double) * 2**19 - 2**19 * 2 / pi) * pi / 2 < mpmath.mpf(2) ** -33
    P1, P2, P3 = (as_double(t["HalfPi3"][0]), as_double(t["HalfPi3"][1]), t["HalfPi3"][2])
    assert P1 == t["HalfPi3"][0] and P2 == t["HalfPi3"][1]
    # Gappa bounds the 80-bit steps against x - n (P1 + P2 + P3); P3 is pi/2 - P1 - P2 rounded.
    reduction = gappa("reduce-moderate.g", dict(LO=as_double(down(pi / 4)), HI=Fraction(2**19),
                                                TWO_OVER_PI=two_over_pi_double, P1=P1, P2=P2,
                                                P3=P3), every=True)
    n_max = int(reduction["n"])
    moderate_low = reduction["Low"]
    moderate_error = (reduction["High + Low - M"]
                      + n_max * up(abs(pi / 2 - mp(P1 + P2 + P3))))
    moderate_min = Fraction(1, 2**20) - n_max * (P2 + abs(P3)) - moderate_error
    assert moderate_min > Fraction(1, 2**21)
    print("Cody-Waite route (Gappa): |Low| <= 2^%.1f, reduction within 2^%.1f, |h| >= 2^%.2f"
          % (log2(moderate_low), log2(moderate_error), log2(moderate_min)))
    # Payne-Hanek: 320 bits of 2/pi from where they matter (the rest < 2^-254 of the fraction);
    # 128 bits of the fraction from its leading bit (< 2^-127 relative); pi/2 at 2^-127
    # (< 2^-127 relative); the top half of the 256-bit product (< 3 * 2^-126 relative).
    print("Payne-Hanek route: nearest approach to a multiple of pi/2 ...", flush=True)
    fraction_min, worst_exponent, _ = min(two_over_pi_min_distance(t["TwoOverPi"]))
    ph_relative = (Fraction(1, 2**254) / fraction_min + Fraction(2, 2**127)
                   + Fraction(3, 2**126))
    ph_min = down(mp(fraction_min) * pi / 2) * (1 - ph_relative)
    print("  |x mod pi/2| >= 2^%.2f (exponent %d); reduction within 2^%.1f relative"
          % (log2(ph_min), worst_exponent, log2(ph_relative)))
    assert ph_min > Fraction(1, 2**80)
    tiny = Fraction(1, 2**80)

    # Sollya: the polynomials against the functions, over the reduced ranges.
    sin_c = [t["SinCoefficients"][0], t["SinCoefficients"][1]] + t["SinCoefficientsDouble"][2:]
    cos_c = [t["CosCoefficients"][0], t["CosCoefficients"][1]] + t["CosCoefficientsDouble"][2:]
    atan_c = [t["AtanCoefficients"][0]] + t["AtanCoefficientsDouble"][1:]
    T = Fraction(1, 32) + Fraction(1, 2**50)  # |t| in every route of the arc tangent
    approx = {
        "sin": sollya_relative([(1, 1)] + [(c, 2 * k + 3) for k, c in enumerate(sin_c)],
                               "sin(x)", H),
        "cos": sollya_relative([(1, 0), (Fraction(-1, 2), 2)]
                               + [(c, 2 * k + 4) for k, c in enumerate(cos_c)], "cos(x)", H),
        "atan": sollya_relative([(1, 1)] + [(c, 2 * k + 3) for k, c in enumerate(atan_c)],
                                "atan(x)", T),
    }
    print("Sollya, approximation (relative): sin 2^%.1f, cos 2^%.1f, atan 2^%.1f over "
          "|h| <= pi/4 + 2^-32 and |t| <= 1/32 + 2^-50"
          % tuple(log2(approx[k]) for k in ("sin", "cos", "atan")), flush=True)

    coefficients = {}
    for prefix, cs in (("S", sin_c), ("K", cos_c)):
        coefficients[prefix] = {("C%d" if k < 2 else "D%d") % k: c for k, c in enumerate(cs)}
    coefficients["A"] = {("C%d" if k < 1 else "D%d") % k: c for k, c in enumerate(atan_c)}

    jobs = []  # (range, template, values, post: the relative bound from the Gappa bound)

    quarter_pi = as_double(down(pi / 4))  # the double below pi/4, where reducing starts
    routes = {"direct": "|x| <= pi/4, as it is", "moderate": "pi/4 < |x| < 2^19, Cody-Waite",
              "large": "Payne-Hanek (from 2^19, or next to k pi/2)"}

    def reductions(a, b):
        """(route, |l|, the reduction's error) for each route whose h reaches [a, b]."""
        found = []
        if a <= quarter_pi:
            found.append(("direct", Fraction(0), Fraction(0)))
        if b >= moderate_min:
            found.append(("moderate", moderate_low, moderate_error))
        if b >= ph_min:
            found.append(("large", b / 2**64, ph_relative * b * (1 + UNIT)))
        return found


    def sincos_post(function, a, b, low, error):
        fa, fb = (mpmath.sin(mp(a)), mpmath.sin(mp(b))) if function == "sin" else \
            (mpmath.cos(mp(b)), mpmath.cos(mp(a)))
        f_min, f_max = down(fa), up(fb)
        if function == "sin":
            extra = low * b**4 / 24 + low * low / 2
        else:
            extra = low * b**3 / 6 + low * low / 2
        den = f_min - low - error

        def post(g):
            total = g + approx[function] * f_max + extra + error
            return total / (den * UNIT)
        return post

    def intervals(lo, hi, pieces):
        return [(lo + (hi - lo) * i / pieces, lo + (hi - lo) * (i + 1) / pieces)
                for i in range(pieces)]

    # Sine: binades of h down to 2^-80, finer near the top; cosine: linear pieces, since h near
    # 0 gives a result near 1.
    sin_pieces = intervals(Fraction(1, 2), H, 32)
    for k in range(1, 80):
        sin_pieces += intervals(Fraction(1, 2**(k + 1)), Fraction(1, 2**k), 16 if k < 4 else 4)
    cos_pieces = [(Fraction(0), tiny)] + intervals(tiny, Fraction(1, 64), 4) + \
        intervals(Fraction(1, 64), H, 96)
    for function, template, pieces, prefix in (("sin", "sin.g", sin_pieces, "S"),
                                                ("cos", "cos.g", cos_pieces, "K")):
        for a, b in pieces:
            for route, low, error in reductions(a, b):
                # Beyond pi/4 either function takes either polynomial, by the quadrant.
                label = function if route == "direct" else "sin and cos"
                jobs.append(("%s, %s" % (label, routes[route]), template,
                             dict(LO=a, HI=b, L=low, **coefficients[prefix]),
                             sincos_post(function, a, b, low, error)))

    # Arc tangent. Each route's exact formula: the table's value for c (high part, low part as a
    # double) plus t + t^3 A(t^2) with the exact t; its error against atan(x) is the table's
    # error plus the polynomial's.
    def atan_post(a, b, table_error, t_max):
        f_min = down(mpmath.atan(mp(a)))

        def post(g):
            total = g + table_error + approx["atan"] * up(mpmath.atan(mp(t_max)))
            return total / (f_min * UNIT)
        return post

    for k in range(5, 80):
        for a, b in intervals(Fraction(1, 2**(k + 1)), Fraction(1, 2**k), 8 if k < 8 else 2):
            jobs.append(("atan, |x| < 1/32", "atan-small.g",
                         dict(LO=a, HI=b, **coefficients["A"]), atan_post(a, b, 0, b)))
    for i in range(0, 17):
        c = Fraction(i, 16)
        high, low = t["AtanTable"][2 * i], as_double(t["AtanTable"][2 * i + 1])
        table_error = up(abs(mpmath.atan(mp(c)) - mp(high + low))) if i else Fraction(0)
        lo, hi = max(Fraction(1, 32), (c - Fraction(1, 32))), min(Fraction(1), c + Fraction(1, 32))
        template = "atan-compensated.g" if i < 8 else "atan-table.g"
        name = "atan, |x| in [1/32, 1/2)" if i < 8 else "atan, |x| in [1/2, 1]"
        pieces = 1 if i == 0 else 8
        for a, b in intervals(lo, hi, pieces):
            jobs.append((name, template, dict(LO=a, HI=b, C=c, TH=high, TL=low,
                                              **coefficients["A"]),
                         atan_post(a, b, table_error, T)))
    for i in range(0, 17):
        high = t["AtanComplementTable"][2 * i]
        low = as_double(t["AtanComplementTable"][2 * i + 1])
        exact = pi / 2 - mpmath.atan(mpmath.mpf(i) / 16)
        table_error = up(abs(exact - mp(high + low)))
        if i == 0:
            pieces = [(Fraction(32) * (1 - 4 * UNIT), Fraction(2**(k + 1)))
                      for k in (5,)] + [(Fraction(2**k), Fraction(2**(k + 1)))
                                        for k in range(6, 70)] + \
                [(Fraction(2**70), Fraction(2**16384))]
            template = "atan-large.g"
        else:
            # 1/x rounded lies within [(2i - 1) / 32, (2i + 1) / 32]
            lo = max(Fraction(1), Fraction(32, 2 * i + 1) * (1 - 4 * UNIT))
            hi = Fraction(32, 2 * i - 1) * (1 + 4 * UNIT)
            pieces = intervals(lo, hi, 8)
            template = "atan-inverse.g"
        for a, b in pieces:
            jobs.append(("atan, |x| in (1, 32)" if i else "atan, |x| >= 32", template,
                         dict(LO=a, HI=b, C=Fraction(i, 16), TH=high, TL=low,
                              **coefficients["A"]),
                         atan_post(a, b, table_error, T)))

    print("Gappa: %d evaluations ..." % len(jobs), flush=True)
    worst = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = pool.map(lambda job: gappa(job[1], job[2]), jobs)
        for (name, _, values, post), g in zip(jobs, results):
            relative = post(g)
            if name not in worst or relative > worst[name][0]:
                worst[name] = (relative, values["LO"], values["HI"])
    measured = {}
    if args.measured:
        for line in open(args.measured):
            m = re.match(r"(.*?)\s+([0-9.]+)\s+([0-9.]+)\s+(\S+)$", line.rstrip())
            if m and m.group(1) in worst:
                measured[m.group(1)] = float(m.group(2))
        assert set(measured) == set(worst), "the search and the proof name different ranges"
    print("%-58s %9s %9s   %s" % ("range", "certified", "measured",
                                  "worst sub-interval of the reduced argument"))
    for name, (relative, a, b) in worst.items():
        print("%-58s %9.4f %9s   [%.6g, %.6g]" % (
            name, relative, "%.4f" % measured[name] if name in measured else "", a, b))
    total = max(r for r, _, _ in worst.values())
    failed = total > allowed
    # A measured error above its certified bound would mean a fault in the proof.
    failed |= any(measured[name] > worst[name][0] for name in measured)
    print("certified: |error| <= %.4f * 2^-63 * |exact| for every finite argument; "
          "ExtendedTrigError = %s: %s" % (total, bound_text.group(1),
                                          "holds" if not failed else "EXCEEDED"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
