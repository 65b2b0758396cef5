#pragma once

#include "KVZChainBlocks.h"

#include <limits>

// The chain blocks' checks on the bounded route (KVZRoutes.h): each block keeps, lane by lane,
// the extremes of its steps' errors and terms, which it checks once at its end against a bound
// from the least sum its chain may reach; the products' errors are bounded, not formed.

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums {

namespace Detail {

// How far from its sum s2 a step's exact value w may lie and still round to s2 in TExtended (to
// 64 bits, then to double), with every sum of the block at least L >= 2^-900 in magnitude:
// H (1 - 2^-11 - 2^-40), H half the gap below L. The 64-bit values beside s2 on w's side lie
// 2^-10 h apart, h the half gap there, and the midpoint s2 +- h is one of them: w less than
// h (1 - 2^-11) from s2 lies more than half that spacing from it, and rounds to a 64-bit value
// within h of s2, then to s2. The gaps between doubles only grow with the magnitude, so h >= H
// (a power of two, at least 2^-954, which every product below leaves exact). The 2^-40 H left
// takes the rounding of the blocks' error bounds, below 2^-52 H + 2^-1073.
template <class V> [[gnu::always_inline]] inline V Tolerance(V least) {
    using TMask = decltype(V{} < V{});
    const V below = KVZExtendedBits::BitCast<V>(KVZExtendedBits::BitCast<TMask>(least) - 1);
    const V half = (least - below) * 0.5;
    return half - half * (0x1p-11 + 0x1p-40);
}

// A lower bound of every |s_k| along a chain of Points sums of doubles from s0, each term at
// most largest in magnitude: |s_k| >= (|s_{k-1}| - largest) (1 - 2^-53), so every |s_k| >=
// (|s0| - Points largest) (1 - Points 2^-53) while that is positive, which the value returned
// is below (Points largest is exact, and the two roundings take less than 2^-52 of it). Not
// positive when the chain may reach zero.
template <int Points, class V> [[gnu::always_inline]] inline V LeastAlong(V s0, V largest) {
    static_assert(Points > 0 && Points <= 4096 && (Points & (Points - 1)) == 0);
    return (Magnitude(s0) - largest * Points) * (1 - 0x1p-40);
}

} // namespace Detail

struct TBoundedErrors {
    // The running sums' steps (TryRunningSumChain). Each sum of doubles s = a + b with |a| >= |b|
    // leaves its error e = b - (s - a) exact (Dekker's fast sum), and s + e is the step's exact
    // value: with every sum of the block, the first included, at least L >= 2^-900 in magnitude,
    // each step rounds to s when |e| is within Tolerance(L). L is the bound LeastAlong gives from
    // the largest |b| (from the least and the greatest b: low, high), and at least that |b|, so
    // that every step's premise holds; largest is the largest |e|. A NaN or an infinity anywhere
    // leaves the last sums so, which are refused. The points' extremes go to range, whether the
    // block settles or not.
    template <class V, int Points> struct TSums {
        using TMask = TMaskOf<V>;

        [[gnu::always_inline]] static void Start(TMask&, V& low, V& high, V& largest) {
            low = V{} + std::numeric_limits<double>::infinity();
            high = -low;
            largest = V{};
        }
        [[gnu::always_inline]] static void Step(V a, V s, V b, TMask&, V& low, V& high,
                                                V& largest) {
            using namespace Detail;
            largest = Largest(largest, Magnitude(b - (s - a)));
            low = Least(low, b);
            high = Largest(high, b);
        }
        [[gnu::always_inline]] static bool Settled(TDoubleVector first, TDoubleVector last, TMask,
                                                   V lows, V highs, V largests,
                                                   TPointRange& range) {
            using namespace Detail;
            constexpr double Max = std::numeric_limits<double>::max();
            const TDoubleVector error = FoldLargest(largests), low = FoldLeast(lows);
            const TDoubleVector high = FoldLargest(highs);
            const TMaskVector finite = Magnitude(last) <= Max;
            const TDoubleVector largest = Largest(high, -low);
            range.Lowest = Least(range.Lowest, low);
            range.Highest = Largest(range.Highest, high);
            // A NaN or an infinity, which the extremes may pass over, leaves the sums so for good:
            // from then on the range holds no point.
            range.Count = Both(finite) ? range.Count + Points : 0;
            const TDoubleVector least = LeastAlong<Points>(first, largest);
            return Both((least >= 0x1p-900) & (least >= largest) & finite &
                        (error <= Tolerance(least)));
        }
    };

    // A scatter chain's steps (TryScatterChain), without the products' errors. Let p be a term
    // a b (a square or a product) rounded, s2 = s + p rounded and e = p - (s2 - s): with
    // |p| <= 2^-4 |s|, e is exact, and the step's exact value w = s2 + e + pe + r, pe the
    // product's error and r its 64-bit rounding: |pe + r| <= 2^-52 |p| (plus 2^-1075 where p is
    // subnormal). So the chain settles when fl(max |e| + fl(2^-52 max |p|)) is within
    // Tolerance(L), L the least sum of the chain: that bounds every step's fl(|e| + fl(2^-52 |p|)),
    // and then |w - s2| <= H (1 - 2^-11 - 2^-40) (1 + 2^-52) + 2^-1073, below H (1 - 2^-11). A
    // sum of squares only grows, so its first sum is its least; elsewhere L is the bound
    // LeastAlong gives from the largest |p|, which keeps the chain away from zero. The largest
    // term of a chain (largest) against L checks |p| <= 2^-4 |s| for all its steps. The least
    // and the greatest e (low, high) bound the errors; a mirrored chain's lanes bound those of
    // one sign each, and its terms, without taking magnitudes. Where the caller trusts the
    // points' range, known bounds the terms, which are then not gathered. A NaN or an infinity in
    // the points, their centred values or their terms leaves a last sum so, which is refused.
    template <class V, EChain Kind, int Points, bool TrustedRange> struct TScatter {
        using TMask = TMaskOf<V>;

        [[gnu::always_inline]] static void Start(TMask&, V& low, V& high, V& largest, V known) {
            low = high = V{};
            largest = TrustedRange ? known : V{};
        }
        // The step's sum and error; its term p = a b, returned, goes to largest after every
        // chain's step (Track).
        [[gnu::always_inline]] static V Step(V a, V b, V& sums, TMask&, V& low, V& high, V&) {
            using namespace Detail;
            const V p = a * b, s2 = sums + p, e = p - (s2 - sums);
            high = Largest(high, e);
            if constexpr (Kind != EChain::Mirrored)
                low = Least(low, e);
            sums = s2;
            return p;
        }
        [[gnu::always_inline]] static void Track(V p, V& largest) {
            using namespace Detail;
            if constexpr (TrustedRange)
                return;
            else if constexpr (Kind == EChain::Any)
                largest = Largest(largest, Magnitude(p));
            else
                largest = Largest(largest, p);
        }
        [[gnu::always_inline]] static TMask Settled(V first, V sums, TMask, V low, V high,
                                                    V largest) {
            using namespace Detail;
            constexpr double Max = std::numeric_limits<double>::max();
            if constexpr (Kind == EChain::Squares) {
                const V error = Largest(high, -low) + largest * 0x1p-52;
                return (first >= 0x1p-900) & (sums <= Max) & (largest <= 0x1p-4 * first) &
                       (error <= Tolerance(first));
            } else {
                V error = high;
                if constexpr (Kind == EChain::Mirrored) {
                    // Each lane bounds the errors of one sign.
                    largest = Largest(largest, Across(largest));
                } else {
                    error = Largest(high, -low);
                }
                const V least = LeastAlong<Points>(first, largest);
                error = error + largest * 0x1p-52;
                return (least >= 0x1p-900) & (Magnitude(sums) <= Max) &
                       (largest <= 0x1p-4 * least) & (error <= Tolerance(least));
            }
        }
    };
};

} // namespace KVZStoredSums
#endif
