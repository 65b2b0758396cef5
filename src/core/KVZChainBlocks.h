#pragma once

#include "KVZRoutes.h"
#include "KVZStoredSteps.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

// Blocks of steps along the analyses' running sums: each block forms its chains of sums first,
// one addition of doubles per step, then checks every step without a branch. One kernel for the
// running sums (TryRunningSumChain) and one for the scatter (TryScatterChain), each taking its
// lanes (TQuadLanes: two points a vector, four lanes; TPairLanes: one point, two lanes) and its
// checks of the steps' errors (TFormedErrors, KVZFormedErrors.h: each step's error formed, by a
// fused multiply-add for a product; TBoundedErrors, KVZBoundedErrors.h: the errors' extremes
// against a bound at the block's end) as template arguments; TChainOf (KVZStoredSums.h) gives
// each route's. A block that is not settled in every step is left to the short blocks of two
// points, then to the steps. Each route's block sizes are those of its row in KVZRoutes.h.
namespace KVZStoredSums {

inline constexpr int BlockPoints = KVZRoutes::Describe(KVZRoutes::ERoute::Fused).ChainPoints;
// Twice as long on the bounded route, in WebAssembly, whose checks at a block's end weigh more
// against its steps (ACP 5 % faster in Chromium; 64 points, 5 % slower).
inline constexpr int BoundedBlockPoints =
    KVZRoutes::Describe(KVZRoutes::ERoute::Bounded).ChainPoints;
// The blocks on the sums' grids (KVZGridBlocks.h), whose checks at the end cost more.
inline constexpr int GridPoints = KVZRoutes::Describe(KVZRoutes::ERoute::Fused).GridPoints;
// The blocks a refused block goes through before its steps.
inline constexpr int ShortBlockPoints = 2;

// The centring of one coordinate on its mean m, x + (-m) in TExtended: exact, and so the same as
// the sum of doubles, for every x whose magnitude lies within [Low, High]. Let E >= e be the
// exponents of x and m: both are multiples of 2^(e - 52) and their sum is below 2^(E + 2) in
// magnitude, a multiple N 2^(e - 52) with |N| < 2^(E - e + 54), which fits the 64-bit significand
// when E - e <= 10. With Low = 2^-10 |m| and High = 2^10 |m|, 2^(em - 10) <= |x| < 2^(em + 11):
// E - e <= 10, and both are normal when |m| >= 2^-1012 (Low is then exact; a High that
// overflows lets every finite x in, rightly: E - e <= 10 for any of them). A zero m leaves x as
// it is; a mean too small, or not finite, lets no x in.
struct TCentring {
    double Minus = 0, Low = 0, High = 0;

    explicit TCentring(double m) : Minus(-m) {
        const double a = std::fabs(m);
        if (a == 0) {
            High = std::numeric_limits<double>::infinity();
        } else if (a >= 0x1p-1012 && a <= std::numeric_limits<double>::max()) {
            Low = a * 0x1p-10;
            High = a * 0x1p10;
        } else {
            Low = std::numeric_limits<double>::infinity();
        }
    }
};

} // namespace KVZStoredSums

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums {

namespace Detail {

// The vector at p, which holds whole points.
template <class T> [[gnu::always_inline]] inline T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The low or high pair of a quad, and a quad from two pairs.
template <int Index> [[gnu::always_inline]] inline TDoubleVector Half(TQuad v) {
    return __builtin_shufflevector(v, v, 2 * Index, 2 * Index + 1);
}
[[gnu::always_inline]] inline TQuad Join(TDoubleVector low, TDoubleVector high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

// A pair's two lanes swapped.
[[gnu::always_inline]] inline TDoubleVector Across(TDoubleVector v) {
    return __builtin_shufflevector(v, v, 1, 0);
}

// Whether every lane of a mask is set.
[[gnu::always_inline]] inline bool AllSet(TMaskVector m) {
    return Both(m);
}
[[gnu::always_inline]] inline bool AllSet(TQuadMask m) {
    const TMaskVector half = TMaskVector{m[0], m[1]} & TMaskVector{m[2], m[3]};
    return (half[0] & half[1]) != 0;
}

// a b + c rounded once, lane by lane.
[[gnu::always_inline]] inline TQuad FusedMultiplyAdd(TQuad a, TQuad b, TQuad c) {
    return TQuad{__builtin_fma(a[0], b[0], c[0]), __builtin_fma(a[1], b[1], c[1]),
                 __builtin_fma(a[2], b[2], c[2]), __builtin_fma(a[3], b[3], c[3])};
}
[[gnu::always_inline]] inline TDoubleVector FusedMultiplyAdd(TDoubleVector a, TDoubleVector b,
                                                             TDoubleVector c) {
    return TDoubleVector{__builtin_fma(a[0], b[0], c[0]), __builtin_fma(a[1], b[1], c[1])};
}

// The lesser and the greater lane by lane; a NaN in a is passed over (the blocks refuse it by
// another test).
[[gnu::always_inline]] inline TQuad Least(TQuad a, TQuad b) {
    return a < b ? a : b;
}
[[gnu::always_inline]] inline TQuad Largest(TQuad a, TQuad b) {
    return a > b ? a : b;
}
// The same for pairs: in WebAssembly its pmin and pmax, one instruction each, where its compiler
// turns some of these selects into a comparison and a bit select.
[[gnu::always_inline]] inline TDoubleVector Least(TDoubleVector a, TDoubleVector b) {
#ifdef __wasm_simd128__
    return __builtin_wasm_pmin_f64x2(b, a);
#else
    return a < b ? a : b;
#endif
}
[[gnu::always_inline]] inline TDoubleVector Largest(TDoubleVector a, TDoubleVector b) {
#ifdef __wasm_simd128__
    return __builtin_wasm_pmax_f64x2(b, a);
#else
    return a > b ? a : b;
#endif
}

// A pair spread over V's lanes: (a, b, a, b) for a quad.
template <class V> [[gnu::always_inline]] inline V Spread(TDoubleVector pair) {
    if constexpr (sizeof(V) == sizeof(TDoubleVector))
        return pair;
    else
        return Join(pair, pair);
}

// V's lanes folded onto a pair: lanes 0 and 2, 1 and 3 of a quad.
template <class V> [[gnu::always_inline]] inline TDoubleVector FoldSum(V v) {
    if constexpr (sizeof(V) == sizeof(TDoubleVector))
        return v;
    else
        return Half<0>(v) + Half<1>(v);
}
template <class V> [[gnu::always_inline]] inline TDoubleVector FoldLeast(V v) {
    if constexpr (sizeof(V) == sizeof(TDoubleVector))
        return v;
    else
        return Least(Half<0>(v), Half<1>(v));
}
template <class V> [[gnu::always_inline]] inline TDoubleVector FoldLargest(V v) {
    if constexpr (sizeof(V) == sizeof(TDoubleVector))
        return v;
    else
        return Largest(Half<0>(v), Half<1>(v));
}

} // namespace Detail

// Bounds on the squares and on |dx dy| of points centred exactly, for the scatter's blocks that
// take their points' range on trust (TBoundedErrors).
struct TTermBounds {
    TDoubleVector Squares{0, 0};
    double Products = 0;
};

// The least and the largest x and y of a cloud's first Count points, lane by lane, which the
// bounded route's blocks of running sums gather as they go (TBoundedErrors). Where each
// coordinate keeps one sign and its magnitudes lie within its centring's bounds (TCentring,
// CentresExactly), the scatter's blocks over those points need not check them again, and the
// centred values are exact, so that their extremes bound every term (Bounds).
struct TPointRange {
    TDoubleVector Lowest = TDoubleVector{} + std::numeric_limits<double>::infinity();
    TDoubleVector Highest = -Lowest;
    std::size_t Count = 0;

    bool CentresExactly(const TCentring& x, const TCentring& y) const {
        using Detail::Largest;
        // The least |v|: the least v where all are positive, minus the largest where all are
        // negative, else zero.
        const TDoubleVector nearest = Largest(Largest(Lowest, -Highest), TDoubleVector{0, 0});
        const TDoubleVector farthest = Largest(Highest, -Lowest);
        return Detail::Both((nearest >= TDoubleVector{x.Low, y.Low}) &
                            (farthest <= TDoubleVector{x.High, y.High}));
    }

    // Where CentresExactly holds: every |d| <= max(highest - m, m - lowest), differences that are
    // exact (the extremes are points, whose centrings are), and each term rounded is at most
    // 2^-53 above its exact value; the factors 1 + 2^-50 also cover the bounds' own roundings.
    TTermBounds Bounds(const TCentring& x, const TCentring& y) const {
        const TDoubleVector minus{x.Minus, y.Minus};
        const TDoubleVector d = Detail::Largest(Highest + minus, -(Lowest + minus));
        return {d * d * (1 + 0x1p-50), d[0] * d[1] * (1 + 0x1p-50)};
    }
};

// The kinds of chains a scatter block runs, for the checks that tell them apart: sums of
// squares (dx^2, dy^2), which only grow; sums of products in a pair (dx dy, -dx dy), whose
// second lane is the first's negation at every step (rounding to nearest is symmetric), so that
// the greatest values of its lanes give both signs' extremes; any sums, lane by lane.
enum class EChain { Squares, Mirrored, Any };

// Four lanes: the running sums' chain runs in a pair, (x, y), and each two points' steps are
// checked in a quad; the scatter's three chains run side by side in one quad (dx^2, dy^2, dx dy,
// dx dy), the last two the same, so that each point takes one addition of quads on the chain.
struct TQuadLanes {
    using V = Detail::TQuad;
    static constexpr int PerVector = 2;
    // Fully unrolled: the sixteen points' loads and steps scheduled together.
    static constexpr int SumsUnroll = 16, ScatterUnroll = 16;
    static constexpr int Chains = 1;
    static constexpr EChain First = EChain::Any, Second = EChain::Any;

    // The running sums' chain from s over the two points in b: the sums before each step and
    // after it.
    [[gnu::always_inline]] static void Chain(TDoubleVector& s, V b, V& before, V& after) {
        using namespace Detail;
        const TDoubleVector s1 = s + Half<0>(b), s2 = s1 + Half<1>(b);
        before = Join(s, s1);
        after = Join(s1, s2);
        s = s2;
    }

    // The scatter's sums at the end, of its one chain.
    [[gnu::always_inline]] static void Store(V sums0, V, double& xx, double& yy, double& xy) {
        xx = sums0[0];
        yy = sums0[1];
        xy = sums0[2];
    }

    // The scatter's steps of two centred points d, on the one chain (TChecks0).
    template <class TChecks0, class TChecks1, class M>
    [[gnu::always_inline]] static void Terms(V d, V& sums0, M& tests0, V& low0, V& high0,
                                             V& largest0, V&, M&, V&, V&, V&) {
        TChecks0::Track(TChecks0::Step(__builtin_shufflevector(d, d, 0, 1, 0, 0),
                                       __builtin_shufflevector(d, d, 0, 1, 1, 1), sums0, tests0,
                                       low0, high0, largest0),
                        largest0);
        TChecks0::Track(TChecks0::Step(__builtin_shufflevector(d, d, 2, 3, 2, 2),
                                       __builtin_shufflevector(d, d, 2, 3, 3, 3), sums0, tests0,
                                       low0, high0, largest0),
                        largest0);
    }
};

// Two lanes: a point's two coordinates; the scatter's squares in one pair and its products in
// another, mirrored.
struct TPairLanes {
    using V = TDoubleVector;
    static constexpr int PerVector = 1;
    // The running sums four steps a loop: fully unrolled, V8 spilled their loads (10 % slower in
    // Chromium); the scatter's as the compiler chooses.
    static constexpr int SumsUnroll = 4, ScatterUnroll = 0;
    static constexpr int Chains = 2;
    static constexpr EChain First = EChain::Squares, Second = EChain::Mirrored;

    [[gnu::always_inline]] static void Chain(TDoubleVector& s, V b, V& before, V& after) {
        before = s;
        after = s = s + b;
    }

    [[gnu::always_inline]] static void Store(V sums0, V sums1, double& xx, double& yy, double& xy) {
        xx = sums0[0];
        yy = sums0[1];
        xy = sums1[0];
    }

    // The scatter's steps of one centred point d: (dx^2, dy^2) on the squares' chain (TChecks0),
    // (dx dy, -dx dy) on the products' (TChecks1), each chain's terms tracked after both steps:
    // tracked within each step, GCC's registers took 2 % more instructions in ACP's scatter.
    template <class TChecks0, class TChecks1, class M>
    [[gnu::always_inline]] static void Terms(V d, V& sums0, M& tests0, V& low0, V& high0,
                                             V& largest0, V& sums1, M& tests1, V& low1, V& high1,
                                             V& largest1) {
        const V squares = TChecks0::Step(d, d, sums0, tests0, low0, high0, largest0);
        const V products =
            TChecks1::Step(d, Detail::Across(d) * V{1, -1}, sums1, tests1, low1, high1, largest1);
        TChecks0::Track(squares, largest0);
        TChecks1::Track(products, largest1);
    }
};

// What the checks of a chain's steps keep across a block besides its sums, lane by lane, each
// as TErrors says: its steps' own tests, a low and a high extreme, and a largest value. They are
// separate locals of the kernels below, passed by reference, not members of a structure, whose
// vectors GCC left to scalar code in the fused passes (ACP 7 % slower at 1000 points).
template <class V> using TMaskOf = decltype(V{} < V{});

namespace Detail {

// The running sums' steps over the vector of points at p: the chain from s in a pair, checked
// in V from the sums before the steps and after them.
template <class TLanes, class TChecks, class V, class TPoint>
[[gnu::always_inline]] inline void RunningSumSteps(const TPoint* p, TDoubleVector& s,
                                                   TMaskOf<V>& tests, V& low, V& high, V& largest) {
    const V b = Load<V>(p);
    V before, after;
    TLanes::Chain(s, b, before, after);
    TChecks::Step(before, after, b, tests, low, high, largest);
}

} // namespace Detail

// sumX and sumY, each followed by RunningSumStored over the next Points points' X and Y: true,
// with both sums, when every step is settled (TErrors::TSums says how each is checked). range
// gathers the points where TErrors does, whether the block settles or not.
template <class TLanes, class TErrors, int Points, class TPoint>
[[gnu::always_inline]] inline bool TryRunningSumChain(const TPoint* points, double& sumX,
                                                      double& sumY, TPointRange& range) {
    using namespace Detail;
    using V = typename TLanes::V;
    using TChecks = typename TErrors::template TSums<V, Points>;
    constexpr int Step = TLanes::PerVector;
    static_assert(sizeof(TPoint) == 2 * sizeof(double) && Points % Step == 0);
    const TDoubleVector first{sumX, sumY};
    TDoubleVector s = first;
    TMaskOf<V> tests;
    V low, high, largest;
    TChecks::Start(tests, low, high, largest);
    // The unrolling's pragma takes no template argument: one loop for each.
    if constexpr (TLanes::SumsUnroll == 16) {
#pragma GCC unroll 16
        for (int k = 0; k < Points; k += Step)
            RunningSumSteps<TLanes, TChecks>(points + k, s, tests, low, high, largest);
    } else {
        static_assert(TLanes::SumsUnroll == 4);
#pragma GCC unroll 4
        for (int k = 0; k < Points; k += Step)
            RunningSumSteps<TLanes, TChecks>(points + k, s, tests, low, high, largest);
    }
    if (!TChecks::Settled(first, s, tests, low, high, largest, range))
        return false;
    sumX = s[0];
    sumY = s[1];
    return true;
}

namespace Detail {

// The scatter's steps over the vector of points at p, centred by minus (TLanes::Terms), with
// their least and largest magnitudes unless TrustedRange.
template <class TLanes, class TChecks0, class TChecks1, bool TrustedRange, class V, class TPoint>
[[gnu::always_inline]] inline void ScatterSteps(const TPoint* p, V minus, V& nearest, V& farthest,
                                                V& sums0, TMaskOf<V>& tests0, V& low0, V& high0,
                                                V& largest0, V& sums1, TMaskOf<V>& tests1, V& low1,
                                                V& high1, V& largest1) {
    const V v = Load<V>(p);
    if constexpr (!TrustedRange) {
        const V m = Magnitude(v);
        nearest = Least(nearest, m);
        farthest = Largest(farthest, m);
    }
    TLanes::template Terms<TChecks0, TChecks1>(v + minus, sums0, tests0, low0, high0, largest0,
                                               sums1, tests1, low1, high1, largest1);
}

} // namespace Detail

// The sums of dx^2, dy^2 and dx dy, each followed by the next Points points centred on their
// means (SumStored, then SquareSumStored and ProductSumStored): true, with the three sums, when
// every step is settled and every centring exact. The centring is exact when every |x| lies
// within its bounds (TCentring), which the block checks on the least and the largest |x| and
// |y| of the block, unless the caller knows it (TrustedRange, where known bounds the terms).
// TErrors::TScatter checks each chain's steps.
template <class TLanes, class TErrors, int Points, bool TrustedRange = false, class TPoint>
[[gnu::always_inline]] inline bool TryScatterChain(const TPoint* points, const TCentring& x,
                                                   const TCentring& y, double& xx, double& yy,
                                                   double& xy, const TTermBounds& known = {}) {
    using namespace Detail;
    using V = typename TLanes::V;
    constexpr int Step = TLanes::PerVector;
    static_assert(sizeof(TPoint) == 2 * sizeof(double) && Points % Step == 0);
    using TChecks0 = typename TErrors::template TScatter<V, TLanes::First, Points, TrustedRange>;
    using TChecks1 = typename TErrors::template TScatter<V, TLanes::Second, Points, TrustedRange>;
    // The chains' first sums, and the bounds on their terms that the caller may know. (Set here:
    // taken from a function of the lanes, they left the fused passes' multiply-adds to scalar
    // code.)
    V first0, first1{}, known0, known1{};
    if constexpr (TLanes::Chains == 1) {
        first0 = V{xx, yy, xy, xy};
        known0 = V{known.Squares[0], known.Squares[1], known.Products, known.Products};
    } else {
        first0 = V{xx, yy};
        first1 = V{xy, -xy};
        known0 = known.Squares;
        known1 = V{} + known.Products;
    }
    V sums0 = first0, sums1 = first1, low0, high0, largest0, low1, high1, largest1;
    TMaskOf<V> tests0, tests1;
    TChecks0::Start(tests0, low0, high0, largest0, known0);
    TChecks1::Start(tests1, low1, high1, largest1, known1);
    const V minus = Spread<V>(TDoubleVector{x.Minus, y.Minus});
    V nearest = V{} + std::numeric_limits<double>::max(), farthest{};
    if constexpr (TLanes::ScatterUnroll == 16) {
#pragma GCC unroll 16
        for (int k = 0; k < Points; k += Step)
            ScatterSteps<TLanes, TChecks0, TChecks1, TrustedRange>(
                points + k, minus, nearest, farthest, sums0, tests0, low0, high0, largest0, sums1,
                tests1, low1, high1, largest1);
    } else {
        static_assert(TLanes::ScatterUnroll == 0);
        for (int k = 0; k < Points; k += Step)
            ScatterSteps<TLanes, TChecks0, TChecks1, TrustedRange>(
                points + k, minus, nearest, farthest, sums0, tests0, low0, high0, largest0, sums1,
                tests1, low1, high1, largest1);
    }
    const V low = Spread<V>(TDoubleVector{x.Low, y.Low});
    const V high = Spread<V>(TDoubleVector{x.High, y.High});
    // Both bounds are needed: BlockGuards.CentringsBelowTheirLowerBound fails without the first.
    TMaskOf<V> settled = (nearest >= low) & (farthest <= high);
    settled &= TChecks0::Settled(first0, sums0, tests0, low0, high0, largest0);
    if constexpr (TLanes::Chains == 2)
        settled &= TChecks1::Settled(first1, sums1, tests1, low1, high1, largest1);
    if (!AllSet(settled))
        return false;
    TLanes::Store(sums0, sums1, xx, yy, xy);
    return true;
}

} // namespace KVZStoredSums
#endif
