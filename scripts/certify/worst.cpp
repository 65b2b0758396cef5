// Searches each reduction range of the core's sine, cosine and arc tangent for its largest error
// against MPFR (256 bits), on random arguments and on those that each range finds hardest: next
// to multiples of pi/4 (the reduced angle largest) and of pi/2 (smallest, down to where the
// integer reduction takes over). Prints, per range, the worst relative error in units of 2^-63
// (the unit of ExtendedTrigError) and in units in the last place, with its argument.
// A file of the arguments nearest a multiple of pi/2 ("multiple exponent", each x being
// multiple * 2^exponent; certify.py --hardest writes it) adds them and their neighbours to the
// integer reduction's range.
//   worst [SAMPLES per range [HARDEST]]
#include "KVZTrig.h"

#include <mpfr.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

namespace {

constexpr mpfr_prec_t Precision = 256;

struct TWorst {
    double Relative = 0; // in units of 2^-63 of the exact value
    double Ulps = 0;
    long double Argument = 0;
};

// |computed - exact| in units of 2^-63 |exact| and in units in the last place of the exact value.
void Measure(long double computed, const mpfr_t exact, long double argument, TWorst& worst) {
    if (mpfr_zero_p(exact))
        return;
    mpfr_t d;
    mpfr_init2(d, Precision);
    mpfr_set_ld(d, computed, MPFR_RNDN);
    mpfr_sub(d, d, exact, MPFR_RNDN);
    mpfr_div(d, d, exact, MPFR_RNDN);
    mpfr_abs(d, d, MPFR_RNDN);
    const double relative = std::ldexp(mpfr_get_d(d, MPFR_RNDU), 63);
    // ulp of the exact value: 2^(e - 64) for |exact| in [2^(e-1), 2^e)
    const long e = mpfr_get_exp(exact);
    mpfr_set_ld(d, computed, MPFR_RNDN);
    mpfr_sub(d, d, exact, MPFR_RNDN);
    mpfr_abs(d, d, MPFR_RNDN);
    mpfr_mul_2si(d, d, 64 - e, MPFR_RNDN);
    const double ulps = mpfr_get_d(d, MPFR_RNDU);
    mpfr_clear(d);
    if (relative > worst.Relative) {
        worst.Relative = relative;
        worst.Argument = argument;
    }
    if (ulps > worst.Ulps)
        worst.Ulps = ulps;
}

struct TSearch {
    std::mt19937_64 Random{20261225};
    mpfr_t X, S, C;
    TSearch() { mpfr_inits2(Precision, X, S, C, static_cast<mpfr_ptr>(nullptr)); }
    ~TSearch() { mpfr_clears(X, S, C, static_cast<mpfr_ptr>(nullptr)); }

    // A random 80-bit value in [2^lo, 2^hi), uniform in its exponent and its significand.
    long double LogUniform(int lo, int hi) {
        const int e = lo + static_cast<int>(Random() % static_cast<unsigned>(hi - lo));
        const auto m = Random() | (std::uint64_t{1} << 63);
        return std::ldexp(static_cast<long double>(m), e - 63);
    }
    long double Uniform(long double lo, long double hi) {
        const long double u = static_cast<long double>(Random() >> 1) * 0x1p-63L;
        return lo + (hi - lo) * u;
    }
    // The 80-bit value nearest k pi / 4, moved by `steps` units in the last place.
    long double NearQuarterPi(unsigned long k, int steps) {
        mpfr_const_pi(X, MPFR_RNDN);
        mpfr_mul_ui(X, X, k, MPFR_RNDN);
        mpfr_div_2ui(X, X, 2, MPFR_RNDN);
        long double x = mpfr_get_ld(X, MPFR_RNDN);
        for (int i = 0; i < std::abs(steps); ++i)
            x = std::nextafter(x, steps > 0 ? 1e4000L : 0.0L);
        return x;
    }

    void SinCos(long double x, TWorst& sine, TWorst& cosine) {
        long double s, c;
        ExtendedSinCos(x, s, c);
        mpfr_set_ld(X, x, MPFR_RNDN);
        mpfr_sin_cos(S, C, X, MPFR_RNDN);
        Measure(s, S, x, sine);
        Measure(c, C, x, cosine);
    }
    void Atan(long double x, TWorst& worst) {
        mpfr_set_ld(X, x, MPFR_RNDN);
        mpfr_atan(S, X, MPFR_RNDN);
        Measure(ExtendedAtan(x), S, x, worst);
    }
};

// Beyond pi/4 the sine and the cosine each take the sine's or the cosine's polynomial by the
// quadrant: their ranges are one.
TWorst Larger(const TWorst& a, const TWorst& b) {
    TWorst w = a.Relative >= b.Relative ? a : b;
    w.Ulps = std::fmax(a.Ulps, b.Ulps);
    return w;
}

void Print(const char* name, const TWorst& w) {
    std::printf("%-58s %8.4f %8.4f   %.21Lg\n", name, w.Relative, w.Ulps, w.Argument);
}

} // namespace

int main(int argc, char** argv) {
    const long samples = argc > 1 ? std::atol(argv[1]) : 200000;
    TSearch search;
    std::printf("%-58s %8s %8s   %s\n", "range", "2^-63", "ulps", "worst argument");

    const long double quarterPi = 0.785398163397448309615660845819875721L;
    {
        TWorst s, c;
        for (long i = 0; i < samples; ++i) {
            const long double x = i % 2 ? search.Uniform(0.5L, quarterPi)
                                        : search.LogUniform(-80, 0) * (i % 4 == 0 ? 1 : -1);
            if (std::fabs(x) <= quarterPi)
                search.SinCos(x, s, c);
        }
        for (int steps = -64; steps <= 0; ++steps)
            search.SinCos(search.NearQuarterPi(1, steps), s, c);
        Print("sin, |x| <= pi/4, as it is", s);
        Print("cos, |x| <= pi/4, as it is", c);
    }
    {
        // pi/4 < |x| < 2^19: random, next to odd multiples of pi/4 (h near pi/4), and next to
        // multiples of pi/2 outside the integer reduction's margin.
        TWorst s, c;
        for (long i = 0; i < samples; ++i) {
            long double x;
            switch (i % 3) {
            case 0:
                x = search.LogUniform(0, 19);
                break;
            case 1:
                x = search.NearQuarterPi(2 * (search.Random() % 333772) + 1,
                                         static_cast<int>(search.Random() % 129) - 64);
                break;
            default: {
                const unsigned long k = 1 + search.Random() % 333772;
                const long double offset =
                    std::ldexp(search.Uniform(1, 2), -20 - static_cast<int>(search.Random() % 2));
                x = search.NearQuarterPi(2 * k, 0) + (search.Random() % 2 ? offset : -offset);
            }
            }
            if (x > quarterPi && x < 0x1p19L)
                search.SinCos(x, s, c);
        }
        Print("sin and cos, pi/4 < |x| < 2^19, Cody-Waite", Larger(s, c));
    }
    {
        // The integer reduction: |x| from 2^19 to the largest finite, and next to multiples of
        // pi/2 below 2^19 (within 2^-20, where the moderate reduction hands over).
        TWorst s, c;
        for (long i = 0; i < samples; ++i) {
            long double x;
            if (i % 4 == 3) {
                const unsigned long k = 1 + search.Random() % 333772;
                const int steps = static_cast<int>(search.Random() % 2049) - 1024;
                x = search.NearQuarterPi(2 * k, steps);
            } else if (i % 4 == 2) {
                x = search.LogUniform(19, 100);
            } else {
                x = search.LogUniform(19, 16384);
            }
            search.SinCos(i % 2 ? x : -x, s, c);
        }
        if (argc > 2) {
            FILE* hardest = std::fopen(argv[2], "r");
            if (!hardest) {
                std::perror(argv[2]);
                return 1;
            }
            unsigned long long multiple;
            int exponent;
            while (std::fscanf(hardest, "%llu %d", &multiple, &exponent) == 2) {
                long double x = std::ldexp(static_cast<long double>(multiple), exponent);
                for (int i = 0; i < 8; ++i)
                    x = std::nextafter(x, 0.0L);
                for (int i = 0; i < 17; ++i, x = std::nextafter(x, 1e4000L)) {
                    search.SinCos(x, s, c);
                    search.SinCos(-x, s, c);
                }
            }
            std::fclose(hardest);
        }
        Print("sin and cos, Payne-Hanek (from 2^19, or next to k pi/2)", Larger(s, c));
    }
    struct TAtanRange {
        const char* Name;
        std::function<long double(TSearch&)> Draw;
    };
    const TAtanRange ranges[] = {
        {"atan, |x| < 1/32", [](TSearch& r) { return r.LogUniform(-80, -5); }},
        {"atan, |x| in [1/32, 1/2)", [](TSearch& r) { return r.Uniform(0.03125L, 0.5L); }},
        {"atan, |x| in [1/2, 1]", [](TSearch& r) { return r.Uniform(0.5L, 1); }},
        {"atan, |x| in (1, 32)", [](TSearch& r) { return r.Uniform(1, 32); }},
        {"atan, |x| >= 32", [](TSearch& r) { return r.LogUniform(5, 16384); }},
    };
    for (const TAtanRange& range : ranges) {
        TWorst w;
        for (long i = 0; i < samples; ++i) {
            const long double x = range.Draw(search);
            search.Atan(i % 2 ? x : -x, w);
        }
        Print(range.Name, w);
    }
    return 0;
}
