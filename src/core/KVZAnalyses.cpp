#include "KVZAnalyses.h"

#include "KVZErrors.h"
#include "KVZFloat.h"
#include "KVZMatrix.h"
#include "KVZPlatform.h"
#include "KVZStoredSums.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <new>
#include <type_traits>

// Both analyses read the clouds' points twice, once for the sums and once for the centred
// values and their products, instead of copying them into 2 x N matrices: each centred value is
// still stored as a double, and each scatter sum is still formed point after point in list order,
// stored after every term, so the results and the faults are those of the matrix products.

namespace {

// A point count as the column count of a 2 x N matrix: more points than that cannot be analysed.
std::int32_t MatrixColumns(std::size_t count) {
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::bad_alloc();
    return static_cast<std::int32_t>(count);
}

// The loops below store every term unchecked (KVZStoredSums.h) and check their sums
// once at the end, which takes the checks off the chains of dependent additions that bound them.

bool AllFinite(std::initializer_list<double> values) {
    for (const double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Adds each X of the cloud to sumX and each Y to sumY, in list order, checking every store.
void AddCoordinatesChecked(const TKVZCloud& cloud, double& sumX, double& sumY) {
    double sx = sumX, sy = sumY;
    for (std::size_t i = 0; i < cloud.Count(); ++i) {
        sx = FloatStore(sx + static_cast<TExtended>(cloud[i].X));
        sy = FloatStore(sy + static_cast<TExtended>(cloud[i].Y));
    }
    sumX = sx;
    sumY = sy;
}

// Each pass below is a template on its route (KVZRoutes.h), always inlined into the function of
// that route, so that the whole pass takes that function's instruction set.
#define DEMOBIVISTA_PASS [[gnu::always_inline]] inline
// A run of blocks, and a refused block's smaller steps: in WebAssembly functions of their own, as
// V8 spilled the blocks' vectors when the whole pass was one function (ACP twice as slow);
// elsewhere inlined.
#ifdef __wasm__
#define DEMOBIVISTA_BLOCK [[gnu::noinline]]
#else
#define DEMOBIVISTA_BLOCK DEMOBIVISTA_PASS
#endif

using KVZRoutes::ERoute;
using KVZRoutes::TRoute;

// What a block settled, counted by kind where the build counts blocks.
#ifdef DEMOBIVISTA_COUNT_BLOCKS
KVZRoutes::TBlockCounts BlockCounts;
[[maybe_unused]] inline bool Counted(KVZRoutes::EBlock kind, bool settled) {
    ++BlockCounts.Tried[kind];
    BlockCounts.Refused[kind] += settled ? 0 : 1;
    return settled;
}
#else
[[maybe_unused, gnu::always_inline]] inline bool Counted(KVZRoutes::EBlock, bool settled) {
    return settled;
}
#endif

template <ERoute R> inline constexpr TRoute Route = KVZRoutes::Describe(R);
// Whether the route forms the product's error by a fused multiply-add.
template <ERoute R> inline constexpr bool Fused = Route<R>.ErrorFormed;

// The lanes a route's steps run in: the running sums' and the scatter's (KVZStoredSteps.h).
template <ERoute R> struct TLanes {
    using TRunning = TRunningPair;
    using TSteps = TDoublePair;
};
template <> struct TLanes<ERoute::Scalar> {
    using TRunning = TPlainPair;
    using TSteps = TPlainPair;
};
template <> struct TLanes<ERoute::Extended> {
    using TRunning = TExtendedPair;
    using TSteps = TExtendedPair;
};

// What the bounded route's blocks of sums gather on the points for their scatter
// (KVZBoundedBlocks.h).
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
using KVZStoredSums::TPointRange;
using KVZStoredSums::TTermBounds;
#else
struct TPointRange {};
struct TTermBounds {};
#endif

// The same sums unchecked, step by step.
template <ERoute R>
DEMOBIVISTA_PASS void AddCoordinateSteps(const TKVZCloud& cloud, std::size_t first,
                                         std::size_t last, double& sumX, double& sumY) {
    using TRunning = typename TLanes<R>::TRunning;
    TRunning sums{sumX, sumY};
    for (std::size_t i = first; i < last; ++i)
        sums = RunningSumStored(sums, TRunning{cloud[i].X, cloud[i].Y});
    sumX = sums[0];
    sumY = sums[1];
}

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
// A block's sums in the route's lanes and with its checks (TChainOf): fours on the fused route,
// pairs on the bounded one, whose blocks gather their points' range, whether they settle or not.
template <ERoute R, int Points>
DEMOBIVISTA_PASS bool TryCoordinateBlock(const TKVZCloud& cloud, std::size_t first, double& sumX,
                                         double& sumY, TPointRange& range) {
    return KVZStoredSums::TChainOf<R>::template TrySums<Points>(&cloud[first], sumX, sumY, range);
}

// TrustedRange: the caller knows that every point's centring is exact, and bounds on the terms
// (the bounded route only).
template <ERoute R, int Points, bool TrustedRange = false>
DEMOBIVISTA_PASS bool TryScatterBlock(const TKVZCloud& cloud, std::size_t first,
                                      const KVZStoredSums::TCentring& cx,
                                      const KVZStoredSums::TCentring& cy, double& xx, double& yy,
                                      double& xy, const TTermBounds& known = {}) {
    static_assert(!TrustedRange || Route<R>.TrustedRange);
    return KVZStoredSums::TChainOf<R>::template TryScatter<Points, TrustedRange>(
        &cloud[first], cx, cy, xx, yy, xy, known);
}
#endif

// The same sums over one chain block, in short blocks of two points, and step by step the two
// that do not settle.
template <ERoute R>
DEMOBIVISTA_BLOCK void AddCoordinateShortBlocks(const TKVZCloud& cloud, std::size_t first,
                                                double& sumX, double& sumY) {
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
    using KVZStoredSums::ShortBlockPoints;
    for (std::size_t i = first; i < first + Route<R>.ChainPoints; i += ShortBlockPoints) {
        TPointRange unused;
        if (!Counted(KVZRoutes::ShortSums,
                     TryCoordinateBlock<R, ShortBlockPoints>(cloud, i, sumX, sumY, unused)))
            AddCoordinateSteps<R>(cloud, i, i + ShortBlockPoints, sumX, sumY);
    }
#else
    AddCoordinateSteps<R>(cloud, first, first + Route<R>.ChainPoints, sumX, sumY);
#endif
}

// The same sums over one chain block, or where that does not settle as above.
template <ERoute R>
DEMOBIVISTA_PASS void AddCoordinateBlock(const TKVZCloud& cloud, std::size_t first, double& sumX,
                                         double& sumY, [[maybe_unused]] TPointRange& range) {
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
    if (Counted(KVZRoutes::ChainSums,
                TryCoordinateBlock<R, Route<R>.ChainPoints>(cloud, first, sumX, sumY, range)))
        [[likely]]
        return;
#endif
    AddCoordinateShortBlocks<R>(cloud, first, sumX, sumY);
}

// The same sums over the whole chain blocks from first on; the first point after them.
template <ERoute R>
DEMOBIVISTA_BLOCK std::size_t AddCoordinateBlocks(const TKVZCloud& cloud, std::size_t first,
                                                  std::size_t last, double& sumX, double& sumY,
                                                  TPointRange& range) {
    constexpr std::size_t Points = Route<R>.ChainPoints;
    for (; last - first >= Points; first += Points)
        AddCoordinateBlock<R>(cloud, first, sumX, sumY, range);
    return first;
}

// The same sums unchecked, in blocks where the route takes them; false when one of them is no
// longer finite. range gathers the points of the bounded route's blocks.
template <ERoute R>
DEMOBIVISTA_PASS bool AddCoordinates(const TKVZCloud& cloud, std::size_t first, std::size_t last,
                                     double& sumX, double& sumY, TPointRange& range) {
    if constexpr (Route<R>.ChainPoints > 0) {
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
        // Blocks on the sums' grids first, each refused one in chain blocks.
        if constexpr (Route<R>.GridPoints > 0) {
            constexpr std::size_t Points = Route<R>.GridPoints;
            KVZStoredSums::TGridFloors floors;
            // After a block off the grids, the next is tried there only where the sums' move
            // over it keeps them in their binades (young sums cross one every few blocks).
            bool onGrid = false;
            TDoubleVector step{0, 0};
            for (; last - first >= Points; first += Points) {
                const TDoubleVector before{sumX, sumY};
                onGrid =
                    (onGrid || KVZStoredSums::LikelyOnGrid(before, step)) &&
                    Counted(KVZRoutes::GridSums, KVZStoredSums::TryRunningSumsOnGrid<4, Points>(
                                                     &cloud[first], sumX, sumY, floors));
                if (!onGrid) [[unlikely]] {
                    AddCoordinateBlocks<R>(cloud, first, first + Points, sumX, sumY, range);
                    // The next block's floors from the sums it starts from: a block refused
                    // as its sums crossed a power of two does not refuse the next one too.
                    floors.Sums = KVZStoredSums::Detail::BinadeFloor(TDoubleVector{sumX, sumY});
                    step = TDoubleVector{sumX, sumY} - before;
                }
            }
        }
#endif
        first = AddCoordinateBlocks<R>(cloud, first, last, sumX, sumY, range);
    }
    AddCoordinateSteps<R>(cloud, first, last, sumX, sumY);
    return AllFinite({sumX, sumY});
}

// The sums of dx^2, dx dy and dy^2 over centred points: the elements of D x Dt, where D holds
// the centred points as columns. Dt's (k, 0) and (k, 1) are D's (0, k) and (1, k), so element
// (1, 0) is the sum of dy dx, which is element (0, 1) bit for bit.
//
// Once the means are finite, every centred value and every term is finite in extended precision,
// and the only fault left is an overflow when one is stored. An overflowed value makes a sum
// infinite or NaN for good (dx^2 and dy^2 are never negative), and a sum can only end so after an
// overflow; so one check at the end raises the same fault as a check at every store would.
struct TScatter {
    TDoublePair Squares{0, 0}; // the sums of dx^2 and dy^2, in the default route's lanes
    double XY = 0;

    // Centres each point on the mean, x - mx as x + (-mx), each coordinate rounded to double,
    // and adds its terms. range holds what the sums' blocks saw of the cloud's points.
    template <ERoute R>
    DEMOBIVISTA_PASS void Add(const TKVZCloud& cloud, std::size_t first, std::size_t last,
                              double mx, double my, [[maybe_unused]] const TPointRange& range) {
        if constexpr (Route<R>.ChainPoints > 0) {
            const KVZStoredSums::TCentring cx(mx), cy(my);
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
            // Blocks on the sums' grids first, each refused one in chain blocks.
            if constexpr (Route<R>.GridPoints > 0) {
                constexpr std::size_t Points = Route<R>.GridPoints;
                KVZStoredSums::TGridFloors floors;
                // As for the sums of coordinates (AddCoordinates).
                bool onGrid = false;
                TDoubleVector squaresStep{0, 0}, productsStep{0, 0};
                for (; last - first >= Points; first += Points) {
                    const TDoubleVector squares{Squares[0], Squares[1]}, products{XY, XY};
                    double xx = Squares[0], yy = Squares[1];
                    onGrid = (onGrid || (KVZStoredSums::LikelyOnGrid(squares, squaresStep) &&
                                         KVZStoredSums::LikelyOnGrid(products, productsStep))) &&
                             Counted(KVZRoutes::GridScatter,
                                     KVZStoredSums::TryScatterOnGrid<Fused<R>, 4, Points>(
                                         &cloud[first], cx, cy, xx, yy, XY, floors));
                    if (onGrid) [[likely]] {
                        Squares = TDoublePair{xx, yy};
                    } else {
                        AddBlocks<R>(cloud, first, first + Points, cx, cy, mx, my);
                        floors.Squares = KVZStoredSums::Detail::BinadeFloor(
                            TDoubleVector{Squares[0], Squares[1]});
                        floors.Products = KVZStoredSums::Detail::BinadeFloor(TDoubleVector{XY, XY});
                        squaresStep = TDoubleVector{Squares[0], Squares[1]} - squares;
                        productsStep = TDoubleVector{XY, XY} - products;
                    }
                }
            }
            // Where the sums' blocks saw every point of these blocks within the centrings'
            // bounds, the blocks need not check them (7 % of the scatter in WebAssembly).
            if constexpr (Route<R>.TrustedRange) {
                const std::size_t whole = last - (last - first) % Route<R>.ChainPoints;
                if (first == 0 && range.Count >= whole && range.CentresExactly(cx, cy))
                    first = AddBlocks<R, true>(cloud, first, last, cx, cy, mx, my,
                                               range.Bounds(cx, cy));
            }
#endif
            first = AddBlocks<R>(cloud, first, last, cx, cy, mx, my);
        }
        AddSteps<R>(cloud, first, last, mx, my);
    }

    // One chain block, or where that does not settle, as AddShortBlocks.
    template <ERoute R, bool TrustedRange>
    DEMOBIVISTA_PASS void AddBlock(const TKVZCloud& cloud, std::size_t first,
                                   const KVZStoredSums::TCentring& cx,
                                   const KVZStoredSums::TCentring& cy, double mx, double my,
                                   [[maybe_unused]] const TTermBounds& known) {
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
        double xx = Squares[0], yy = Squares[1];
        if (Counted(KVZRoutes::ChainScatter, TryScatterBlock<R, Route<R>.ChainPoints, TrustedRange>(
                                                 cloud, first, cx, cy, xx, yy, XY, known)))
            [[likely]] {
            Squares = TDoublePair{xx, yy};
            return;
        }
#endif
        AddShortBlocks<R>(cloud, first, cx, cy, mx, my);
    }

    // One chain block in short blocks of two points, and step by step the two that do not
    // settle.
    template <ERoute R>
    DEMOBIVISTA_BLOCK void AddShortBlocks(const TKVZCloud& cloud, std::size_t first,
                                          [[maybe_unused]] const KVZStoredSums::TCentring& cx,
                                          [[maybe_unused]] const KVZStoredSums::TCentring& cy,
                                          double mx, double my) {
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
        using KVZStoredSums::ShortBlockPoints;
        for (std::size_t i = first; i < first + Route<R>.ChainPoints; i += ShortBlockPoints) {
            double xx = Squares[0], yy = Squares[1];
            if (Counted(KVZRoutes::ShortScatter,
                        TryScatterBlock<R, ShortBlockPoints>(cloud, i, cx, cy, xx, yy, XY)))
                Squares = TDoublePair{xx, yy};
            else
                AddSteps<R>(cloud, i, i + ShortBlockPoints, mx, my);
        }
#else
        AddSteps<R>(cloud, first, first + Route<R>.ChainPoints, mx, my);
#endif
    }

    // The whole chain blocks from first on; the first point after them. TrustedRange: every
    // point's centring is known to be exact, and its terms within known.
    template <ERoute R, bool TrustedRange = false>
    DEMOBIVISTA_BLOCK std::size_t AddBlocks(const TKVZCloud& cloud, std::size_t first,
                                            std::size_t last, const KVZStoredSums::TCentring& cx,
                                            const KVZStoredSums::TCentring& cy, double mx,
                                            double my, const TTermBounds& known = {}) {
        constexpr std::size_t Points = Route<R>.ChainPoints;
        for (; last - first >= Points; first += Points)
            AddBlock<R, TrustedRange>(cloud, first, cx, cy, mx, my, known);
        return first;
    }

    template <ERoute R>
    DEMOBIVISTA_PASS void AddSteps(const TKVZCloud& cloud, std::size_t first, std::size_t last,
                                   double mx, double my) {
        using TSteps = typename TLanes<R>::TSteps;
        const TSteps minusMean{-mx, -my};
        TSteps squares{Squares[0], Squares[1]};
        double xy = XY;
        for (std::size_t i = first; i < last; ++i) {
            const TSteps d = SumStored(TSteps{cloud[i].X, cloud[i].Y}, minusMean);
            squares = SquareSumStored<Fused<R>>(squares, d);
            xy = LaneProductSumStored<Fused<R>, TSteps>(xy, d[0], d[1]);
        }
        Squares = TDoublePair{squares[0], squares[1]};
        XY = xy;
    }

    // Raises the overflow that a checked store would have raised, then fills the 2 x 2 matrix.
    void StoreInto(TKVZMatrix& matrix) const {
        if (!AllFinite({Squares[0], XY, Squares[1]}))
            throw EOverflow();
        matrix.SetSize(2, 2);
        matrix.Data[0][0] = Squares[0];
        matrix.Data[0][1] = XY;
        matrix.Data[1][0] = XY;
        matrix.Data[1][1] = Squares[1];
    }
};

// The segment of +-AxisHalfLength pixels along V through (cx, cy).
TKVZSegment SegmentAlong(double cx, double cy, const TKVZMatrix& V) {
    const TExtended vx = V.Data[0][0];
    const TExtended vy = V.Data[1][0];
    TKVZSegment segment;
    segment.X1 = FloatTrunc(cx - AxisHalfLength * vx);
    segment.Y1 = FloatTrunc(cy - AxisHalfLength * vy);
    segment.X2 = FloatTrunc(cx + AxisHalfLength * vx);
    segment.Y2 = FloatTrunc(cy + AxisHalfLength * vy);
    return segment;
}

// Divides the matrix by its own norm.
void Normalise(TKVZMatrix& matrix) {
    const double s = matrix.Norm();
    matrix.Scale(FloatStore(FloatDivide(1, s)));
}

// The sums of X and of Y for each cloud: on the routes with blocks a cloud after the other,
// elsewhere the two clouds' chains side by side. If any sum ends up infinite or NaN they are
// redone checked, cloud after cloud, so that the fault raised is the first one in that order.
// The ranges gather each cloud's points as AddCoordinates says.
template <ERoute R>
DEMOBIVISTA_PASS void AddCoordinatesSideBySide(const TKVZCloud& cloud1, const TKVZCloud& cloud2,
                                               double& s1x, double& s1y, double& s2x, double& s2y,
                                               TPointRange& range1, TPointRange& range2) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    std::size_t common = 0;
    if constexpr (Route<R>.SideBySide) {
        using TRunning = typename TLanes<R>::TRunning;
        common = std::min(cloud1.Count(), cloud2.Count());
        TRunning a{0, 0}, b{0, 0};
        for (std::size_t i = 0; i < common; ++i) {
            a = RunningSumStored(a, TRunning{cloud1[i].X, cloud1[i].Y});
            b = RunningSumStored(b, TRunning{cloud2[i].X, cloud2[i].Y});
        }
        ax = a[0], ay = a[1], bx = b[0], by = b[1];
    }
    const bool finite1 = AddCoordinates<R>(cloud1, common, cloud1.Count(), ax, ay, range1);
    const bool finite2 = AddCoordinates<R>(cloud2, common, cloud2.Count(), bx, by, range2);
    if (!finite1 || !finite2) {
        ax = ay = bx = by = 0;
        AddCoordinatesChecked(cloud1, ax, ay);
        AddCoordinatesChecked(cloud2, bx, by);
    }
    s1x = ax;
    s1y = ay;
    s2x = bx;
    s2y = by;
}

// The principal axis's two passes: the means of the pooled points, then their scatter.
template <ERoute R>
DEMOBIVISTA_PASS void PrincipalPasses(const TKVZCloud& cloud1, const TKVZCloud& cloud2,
                                      std::int32_t n, double& meanX, double& meanY,
                                      TScatter& scatter) {
    // The sums run over the pooled points, cloud 1's first: one chain each.
    double sumX = 0;
    double sumY = 0;
    TPointRange range1, range2;
    const bool finite1 = AddCoordinates<R>(cloud1, 0, cloud1.Count(), sumX, sumY, range1);
    if (!finite1 || !AddCoordinates<R>(cloud2, 0, cloud2.Count(), sumX, sumY, range2)) {
        sumX = sumY = 0;
        AddCoordinatesChecked(cloud1, sumX, sumY);
        AddCoordinatesChecked(cloud2, sumX, sumY);
    }
    meanX = FloatStore(FloatDivide(sumX, n));
    meanY = FloatStore(FloatDivide(sumY, n));
    // A local scatter keeps its chains in registers from block to block.
    TScatter local;
    local.Add<R>(cloud1, 0, cloud1.Count(), meanX, meanY, range1);
    local.Add<R>(cloud2, 0, cloud2.Count(), meanX, meanY, range2);
    scatter = local;
}

// The discriminant axis's two passes: each cloud's sums, then its scatter; the means they give.
struct TDiscriminantSums {
    double S1x = 0, S1y = 0, S2x = 0, S2y = 0;
    double M1x = 0, M1y = 0, M2x = 0, M2y = 0;
    TScatter Scatter1, Scatter2;
};

template <ERoute R>
DEMOBIVISTA_PASS void DiscriminantPasses(const TKVZCloud& cloud1, const TKVZCloud& cloud2,
                                         std::int32_t n1, std::int32_t n2, TDiscriminantSums& r) {
    TPointRange range1, range2;
    AddCoordinatesSideBySide<R>(cloud1, cloud2, r.S1x, r.S1y, r.S2x, r.S2y, range1, range2);
    r.M1x = FloatStore(FloatDivide(r.S1x, n1));
    r.M1y = FloatStore(FloatDivide(r.S1y, n1));
    r.M2x = FloatStore(FloatDivide(r.S2x, n2));
    r.M2y = FloatStore(FloatDivide(r.S2y, n2));

    // The centred values and scatter terms of each cloud: on the routes with blocks a cloud after
    // the other, elsewhere the two clouds side by side, one in each lane. Every fault from here
    // on is an overflow, so the order between the clouds does not matter.
    if constexpr (!Route<R>.SideBySide) {
        TScatter scatter1, scatter2; // locals, whose chains stay in registers
        scatter1.Add<R>(cloud1, 0, cloud1.Count(), r.M1x, r.M1y, range1);
        // Each cloud with its own range: AnalysesSumsTwin.NarrowCloudBesideCentringTraps.
        scatter2.Add<R>(cloud2, 0, cloud2.Count(), r.M2x, r.M2y, range2);
        r.Scatter1 = scatter1;
        r.Scatter2 = scatter2;
        return;
    }
    const std::size_t common = std::min(cloud1.Count(), cloud2.Count());
    using TSteps = typename TLanes<R>::TSteps;
    TSteps xx{0, 0}, xy{0, 0}, yy{0, 0};
    const TSteps minusMeanX{-r.M1x, -r.M2x}, minusMeanY{-r.M1y, -r.M2y};
    for (std::size_t i = 0; i < common; ++i) {
        const TSteps dx = SumStored(TSteps{cloud1[i].X, cloud2[i].X}, minusMeanX);
        const TSteps dy = SumStored(TSteps{cloud1[i].Y, cloud2[i].Y}, minusMeanY);
        xx = SquareSumStored<Fused<R>>(xx, dx);
        xy = ProductSumStored<Fused<R>>(xy, dx, dy);
        yy = SquareSumStored<Fused<R>>(yy, dy);
    }
    r.Scatter1 = TScatter{{xx[0], yy[0]}, xy[0]};
    r.Scatter2 = TScatter{{xx[1], yy[1]}, xy[1]};
    r.Scatter1.Add<R>(cloud1, common, cloud1.Count(), r.M1x, r.M1y, range1);
    r.Scatter2.Add<R>(cloud2, common, cloud2.Count(), r.M2x, r.M2y, range2);
}

// A cloud's sums as the analyses return them, and its scatter back from them.
TKVZPassSums PassSums(double sx, double sy, double mx, double my, const TScatter& s) {
    return TKVZPassSums{sx, sy, mx, my, s.Squares[0], s.Squares[1], s.XY};
}
TScatter ScatterOf(const TKVZPassSums& s) {
    return TScatter{{s.XX, s.YY}, s.XY};
}

// Each route's passes in a function of their own, the fused one in code for processors with FMA
// (DEMOBIVISTA_FUSED_TARGET); the analyses call the one chosen (AnalysesRoute).
template <ERoute R>
[[gnu::noinline]] void PrincipalPassesOn(const TKVZCloud& cloud1, const TKVZCloud& cloud2,
                                         std::int32_t n, double& meanX, double& meanY,
                                         TScatter& scatter) {
    PrincipalPasses<R>(cloud1, cloud2, n, meanX, meanY, scatter);
}

template <ERoute R>
[[gnu::noinline]] void DiscriminantPassesOn(const TKVZCloud& cloud1, const TKVZCloud& cloud2,
                                            std::int32_t n1, std::int32_t n2,
                                            TDiscriminantSums& sums) {
    DiscriminantPasses<R>(cloud1, cloud2, n1, n2, sums);
}

#ifdef DEMOBIVISTA_FUSED_ROUTE
template <>
DEMOBIVISTA_FUSED_TARGET [[gnu::noinline]] void
PrincipalPassesOn<ERoute::Fused>(const TKVZCloud& cloud1, const TKVZCloud& cloud2, std::int32_t n,
                                 double& meanX, double& meanY, TScatter& scatter) {
    PrincipalPasses<ERoute::Fused>(cloud1, cloud2, n, meanX, meanY, scatter);
}

template <>
DEMOBIVISTA_FUSED_TARGET [[gnu::noinline]] void
DiscriminantPassesOn<ERoute::Fused>(const TKVZCloud& cloud1, const TKVZCloud& cloud2,
                                    std::int32_t n1, std::int32_t n2, TDiscriminantSums& sums) {
    DiscriminantPasses<ERoute::Fused>(cloud1, cloud2, n1, n2, sums);
}
#endif

// Calls f with the route, a constant, where this build can run it (the only routes chosen).
template <class F> void OnRoute(ERoute route, F&& f) {
    const auto on = [&f](auto r) {
        if constexpr (KVZRoutes::Runnable(decltype(r)::value))
            f(r);
    };
    switch (route) {
    case ERoute::Fused:
        return on(std::integral_constant<ERoute, ERoute::Fused>{});
    case ERoute::Bounded:
        return on(std::integral_constant<ERoute, ERoute::Bounded>{});
    case ERoute::Vectors:
        return on(std::integral_constant<ERoute, ERoute::Vectors>{});
    case ERoute::Scalar:
        return on(std::integral_constant<ERoute, ERoute::Scalar>{});
    case ERoute::Extended:
        return on(std::integral_constant<ERoute, ERoute::Extended>{});
    }
}

// Whether this processor has fused multiply-adds, and the analyses can take them.
bool FusedAvailable() {
#if defined(DEMOBIVISTA_FUSED_ROUTE) && defined(DEMOBIVISTA_FUSED_TARGET_X86)
    __builtin_cpu_init(); // which a static constructor may call before the run time's
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#elif defined(DEMOBIVISTA_FUSED_ROUTE)
    return true;
#else
    return false;
#endif
}

std::atomic<ERoute>& RouteChosen() {
    static std::atomic<ERoute> chosen{
        FusedAvailable() && std::getenv("DEMOBIVISTA_NO_FMA") == nullptr ? ERoute::Fused
                                                                         : KVZRoutes::Unfused};
    return chosen;
}

} // namespace

KVZRoutes::ERoute AnalysesRoute() {
    return RouteChosen().load(std::memory_order_relaxed);
}

KVZRoutes::ERoute SetAnalysesRoute(KVZRoutes::ERoute route) {
    const bool runnable = route == ERoute::Fused ? FusedAvailable() : KVZRoutes::Runnable(route);
    const ERoute chosen = runnable ? route : KVZRoutes::Unfused;
    RouteChosen().store(chosen, std::memory_order_relaxed);
    return chosen;
}

KVZRoutes::TBlockCounts AnalysesBlockCounts() {
#ifdef DEMOBIVISTA_COUNT_BLOCKS
    return BlockCounts;
#else
    return {};
#endif
}

void ResetAnalysesBlockCounts() {
#ifdef DEMOBIVISTA_COUNT_BLOCKS
    BlockCounts = {};
#endif
}

bool AnalysesUseFma() {
    return AnalysesRoute() == ERoute::Fused;
}

bool SetAnalysesUseFma(bool use) {
    return SetAnalysesRoute(use ? ERoute::Fused : KVZRoutes::Unfused) == ERoute::Fused;
}

TKVZSegment PrincipalAxisOfSums(const TKVZPassSums& pooled) {
    const TExtendedPrecision precision;
    TKVZMatrix C, V;
    ScatterOf(pooled).StoreInto(C);
    Normalise(C);

    double eigenvalue = 0;
    C.PowerIteration(eigenvalue, V, 0); // whatever it converged to is drawn
    return SegmentAlong(pooled.MeanX, pooled.MeanY, V);
}

TKVZSegment PrincipalAxis(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    const TExtendedPrecision precision;
    MatrixColumns(cloud1.Count());
    const std::int32_t n = MatrixColumns(cloud1.Count() + cloud2.Count());
    TKVZPassSums pooled;
    TScatter scatter;
    OnRoute(AnalysesRoute(), [&](auto r) {
        PrincipalPassesOn<decltype(r)::value>(cloud1, cloud2, n, pooled.MeanX, pooled.MeanY,
                                              scatter);
    });
    pooled.XX = scatter.Squares[0];
    pooled.YY = scatter.Squares[1];
    pooled.XY = scatter.XY;
    return PrincipalAxisOfSums(pooled);
}

TKVZAnalysesSums AnalysesSums(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    const TExtendedPrecision precision;
    TKVZAnalysesSums r;
    const std::int32_t n = MatrixColumns(cloud1.Count() + cloud2.Count());
    TScatter scatter;
    OnRoute(AnalysesRoute(), [&](auto route) {
        PrincipalPassesOn<decltype(route)::value>(cloud1, cloud2, n, r.Pooled.MeanX, r.Pooled.MeanY,
                                                  scatter);
    });
    r.Pooled.XX = scatter.Squares[0];
    r.Pooled.YY = scatter.Squares[1];
    r.Pooled.XY = scatter.XY;
    TDiscriminantSums sums;
    OnRoute(AnalysesRoute(), [&](auto route) {
        DiscriminantPassesOn<decltype(route)::value>(cloud1, cloud2, MatrixColumns(cloud1.Count()),
                                                     MatrixColumns(cloud2.Count()), sums);
    });
    r.Cloud1 = PassSums(sums.S1x, sums.S1y, sums.M1x, sums.M1y, sums.Scatter1);
    r.Cloud2 = PassSums(sums.S2x, sums.S2y, sums.M2x, sums.M2y, sums.Scatter2);
    return r;
}

TKVZSegment DiscriminantAxisOfSums(const TKVZPassSums& cloud1, const TKVZPassSums& cloud2,
                                   std::int64_t points) {
    const TExtendedPrecision precision;
    const TExtended count = static_cast<TExtended>(points);
    const double gx = FloatStore(
        FloatDivide(FloatStore(cloud1.SumX + static_cast<TExtended>(cloud2.SumX)), count));
    const double gy = FloatStore(
        FloatDivide(FloatStore(cloud1.SumY + static_cast<TExtended>(cloud2.SumY)), count));

    TKVZMatrix S1, S2, W, B(2, 2), M, V;
    const TExtended ax = static_cast<TExtended>(cloud1.MeanX) - gx;
    const TExtended ay = static_cast<TExtended>(cloud1.MeanY) - gy;
    const TExtended bx = static_cast<TExtended>(cloud2.MeanX) - gx;
    const TExtended by = static_cast<TExtended>(cloud2.MeanY) - gy;
    B.Data[0][0] = FloatStore(ax * ax + bx * bx);
    B.Data[0][1] = FloatStore(ax * ay + bx * by);
    B.Data[1][0] = FloatStore(ax * ay + bx * by);
    B.Data[1][1] = FloatStore(ay * ay + by * by);

    ScatterOf(cloud1).StoreInto(S1);
    ScatterOf(cloud2).StoreInto(S2);
    W.Assign(S1);
    W.Add(S2);
    W.Invert(); // a singular W keeps S1 + S2, and the axis follows (S1 + S2) B

    W.Multiply(B, M);
    Normalise(M);

    double eigenvalue = 0;
    M.PowerIteration(eigenvalue, V, 0);
    return SegmentAlong(gx, gy, V);
}

TKVZSegment DiscriminantAxis(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    const TExtendedPrecision precision;
    const std::int32_t n1 = MatrixColumns(cloud1.Count());
    const std::int32_t n2 = MatrixColumns(cloud2.Count());
    TDiscriminantSums sums;
    OnRoute(AnalysesRoute(), [&](auto r) {
        DiscriminantPassesOn<decltype(r)::value>(cloud1, cloud2, n1, n2, sums);
    });
    return DiscriminantAxisOfSums(PassSums(sums.S1x, sums.S1y, sums.M1x, sums.M1y, sums.Scatter1),
                                  PassSums(sums.S2x, sums.S2y, sums.M2x, sums.M2y, sums.Scatter2),
                                  static_cast<std::int64_t>(n1) + n2);
}

void DrawSegment(TKVZBitmap& bitmap, const TKVZSegment& segment, TColor color) {
    bitmap.SetPenColor(color);
    bitmap.MoveTo(segment.X1, segment.Y1);
    bitmap.LineTo(segment.X2, segment.Y2);
}
