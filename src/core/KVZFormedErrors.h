#pragma once

#include "KVZChainBlocks.h"

#include <limits>

// The chain blocks' checks on the fused route (KVZRoutes.h): each step's error formed exactly,
// a product's by a fused multiply-add, and each step checked by Near's test, fused too.
namespace KVZStoredSums {

// Near's factor K in these blocks, whose test fma(d, K, s) == s rounds once, so that it holds
// only if |d| K <= h: the value then lies at least h (K - 1) / K - R h from the midpoint, more
// than the 2^-11 h that Near's proof asks (the 64-bit values there are 2^-10 h apart). With d
// exact (TwoSum), K = 1 + 2^-11 + 2^-20 gives (K - 1) / K > 2^-11; for the scatter, whose
// R < 2^-12 + 2^-51, K = 1 + 2^-11 + 2^-12 + 2^-13 gives (K - 1) / K > 2^-11 + 2^-12 + 2^-51.
// (With terms up to 2^-2 of their sums rather than 2^-4, the scatter's blocks refuse about half
// as many young sums, for one step in 2^11.5 refused rather than 2^12.)
inline constexpr double ExactNearFactor = 1 + 0x1p-11 + 0x1p-20;
inline constexpr double ScatterNearFactor = 1 + 0x1p-11 + 0x1p-12 + 0x1p-13;
// Both bounds, with room for the rounding of the doubles that check them (far below 2^-30).
static_assert((ExactNearFactor - 1) / ExactNearFactor > 0x1p-11 + 0x1p-30);
static_assert((ScatterNearFactor - 1) / ScatterNearFactor > 0x1p-11 + 0x1p-12 + 0x1p-51 + 0x1p-30);

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
struct TFormedErrors {
    // The running sums' steps, lane by lane (TryRunningSumChain): the error of each sum s of a
    // before it and b is formed by TwoSum, exact, and Near's test fused with ExactNearFactor,
    // in tests; |s| >= 2^-900 is checked once, on the least |s| of the block (low). A NaN or
    // infinite sum fails the test of its own step, as fma(e, K, s) is then NaN. The points'
    // range is not gathered.
    template <class V, int Points> struct TSums {
        using TMask = TMaskOf<V>;

        [[gnu::always_inline]] static void Start(TMask& tests, V& low, V&, V&) {
            tests = ~TMask{};
            low = V{} + std::numeric_limits<double>::infinity();
        }
        [[gnu::always_inline]] static void Step(V a, V s, V b, TMask& tests, V& low, V&, V&) {
            using namespace Detail;
            const V b1 = s - a;
            const V e = (a - (s - b1)) + (b - b1);
            tests &= FusedMultiplyAdd(e, V{} + ExactNearFactor, s) == s;
            low = Least(low, Magnitude(s));
        }
        [[gnu::always_inline]] static bool Settled(TDoubleVector, TDoubleVector, TMask tests, V low,
                                                   V, V, TPointRange&) {
            return Detail::AllSet(tests & (low >= 0x1p-900));
        }
    };

    // A scatter chain's steps, sums + a b lane by lane, whatever the chain (TryScatterChain):
    // with s2 = s + p rounded, p = a b rounded, e = p - (s2 - s) and pe = a b - p: once
    // |p| <= 2^-2 |s2|, |s| >= (3/4 - 2^-53) |s2| > |p| and e is exact, so s + a b = s2 + e + pe.
    // As s2 - s is exact too, one fused multiply-add gives d = a b + (s - s2) = e + pe rounded
    // once. With h >= 2^-54 |s2|, d leaves out its own rounding, 2^-53 |d| <= 2^-52 h, and the
    // product's 64-bit rounding, 2^-64 |a b| <= 2^-66 (1 + 2^-52) |s2| <= 2^-12 (1 + 2^-52) h:
    // R < 2^-12 + 2^-51, within ScatterNearFactor's bound (tests). The bound |p| <= 2^-2 |s2| is
    // checked once, on the largest |p| against the least |s2| of the block (low), which also
    // gives |s2| >= 2^-900. A NaN anywhere ends in a NaN sum, whose step fails Near's test. The
    // terms are checked whatever the caller knows of them.
    template <class V, EChain, int Points, bool TrustedRange> struct TScatter {
        using TMask = TMaskOf<V>;

        [[gnu::always_inline]] static void Start(TMask& tests, V& low, V&, V& largest, V) {
            tests = ~TMask{};
            low = V{} + std::numeric_limits<double>::infinity();
            largest = V{};
        }
        // The whole step; its term p = a b is returned, and Track has nothing left to do.
        [[gnu::always_inline]] static V Step(V a, V b, V& sums, TMask& tests, V& low, V&,
                                             V& largest) {
            using namespace Detail;
            const V p = a * b, s2 = sums + p;
            const V d = FusedMultiplyAdd(a, b, sums - s2);
            tests &= FusedMultiplyAdd(d, V{} + ScatterNearFactor, s2) == s2;
            largest = Largest(largest, Magnitude(p));
            low = Least(low, Magnitude(s2));
            sums = s2;
            return p;
        }
        [[gnu::always_inline]] static void Track(V, V&) {}
        [[gnu::always_inline]] static TMask Settled(V, V, TMask tests, V low, V, V largest) {
            return tests & (largest <= 0x1p-2 * low) & (low >= 0x1p-900);
        }
    };
};
#endif

} // namespace KVZStoredSums
