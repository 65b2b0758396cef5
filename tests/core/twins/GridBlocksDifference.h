#pragma once

// The analyses' blocks, on the sums' grids and with chains of sums, on both routes, against the
// literal steps over the same points: whatever a block settles must carry the steps' bits.

#include "KVZStoredSums.h"
#include "LiteralStoredSums.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace GridBlocksDifferenceDetail {

struct TPoint {
    double X, Y;
};

// The running sums X, Y and the scatter sums XX, YY, XY.
struct TSums {
    double S[5];
};

inline bool Same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

} // namespace GridBlocksDifferenceDetail

// "" when each route's grid blocks, from the sums start and the floors of their binades, give the
// literal steps' sums over the GridPoints points, centred on (mx, my), wherever they settle.
inline std::string GridBlocksDifference(const GridBlocksDifferenceDetail::TPoint* points,
                                        const double (&start)[5], double mx, double my) {
    using namespace GridBlocksDifferenceDetail;
    using namespace KVZStoredSums;
    double expected[5] = {start[0], start[1], start[2], start[3], start[4]};
    for (int k = 0; k < GridPoints; ++k) {
        expected[0] = LiteralStoredSums::Sum(expected[0], points[k].X);
        expected[1] = LiteralStoredSums::Sum(expected[1], points[k].Y);
        const double dx = LiteralStoredSums::Sum(points[k].X, -mx);
        const double dy = LiteralStoredSums::Sum(points[k].Y, -my);
        expected[2] = LiteralStoredSums::ProductSum(expected[2], dx, dx);
        expected[3] = LiteralStoredSums::ProductSum(expected[3], dy, dy);
        expected[4] = LiteralStoredSums::ProductSum(expected[4], dx, dy);
    }
    const TCentring cx(mx), cy(my);
    for (const bool fused : {false, true}) {
        double got[5] = {start[0], start[1], start[2], start[3], start[4]};
        TGridFloors floors;
        floors.Sums = Detail::BinadeFloor(TDoubleVector{got[0], got[1]});
        floors.Squares = Detail::BinadeFloor(TDoubleVector{got[2], got[3]});
        floors.Products = Detail::BinadeFloor(TDoubleVector{got[4], got[4]});
        using Detail::TQuad;
        const bool sums = fused
                              ? TryRunningSumsOnGrid<4, GridPoints>(points, got[0], got[1], floors)
                              : TryRunningSumsOnGrid<2, GridPoints>(points, got[0], got[1], floors);
        const bool scatter = fused ? TryScatterOnGrid<true, 4, GridPoints>(points, cx, cy, got[2],
                                                                           got[3], got[4], floors)
                                   : TryScatterOnGrid<false, 2, GridPoints>(points, cx, cy, got[2],
                                                                            got[3], got[4], floors);
        double chained[5] = {start[0], start[1], start[2], start[3], start[4]};
        using TFused = TChainOf<KVZRoutes::ERoute::Fused>;
        using TBounded = TChainOf<KVZRoutes::ERoute::Bounded>;
        const bool chainSums = fused
                                   ? TFused::TrySums<GridPoints>(points, chained[0], chained[1])
                                   : TBounded::TrySums<GridPoints>(points, chained[0], chained[1]);
        const bool chainScatter =
            fused
                ? TFused::TryScatter<GridPoints>(points, cx, cy, chained[2], chained[3], chained[4])
                : TBounded::TryScatter<GridPoints>(points, cx, cy, chained[2], chained[3],
                                                   chained[4]);
        for (int i = 0; i < 5; ++i) {
            const char* wrong = nullptr;
            if ((i < 2 ? sums : scatter) && !Same(got[i], expected[i]))
                wrong = "grid";
            else if ((i < 2 ? chainSums : chainScatter) && !Same(chained[i], expected[i]))
                wrong = "chain";
            if (wrong) {
                char text[200];
                std::snprintf(text, sizeof text, "%s %s block, sum %d from %a: %a, the steps %a",
                              fused ? "fused" : "bounded", wrong, i, start[i],
                              std::strcmp(wrong, "grid") == 0 ? got[i] : chained[i], expected[i]);
                return text;
            }
        }
    }
    // The bounded route's sums gather the points' range, which says that every centring is exact
    // where each coordinate keeps one sign and its magnitudes lie within their centring's
    // bounds; there the scatter block that takes them on trust, with the range's bounds on its
    // terms, must give the steps' bits wherever it settles. The range holds no point once one
    // is not finite, which leaves the sums so.
    double sums[2] = {start[0], start[1]};
    TPointRange range;
    using TBounded = TChainOf<KVZRoutes::ERoute::Bounded>;
    TBounded::TrySums<GridPoints>(points, sums[0], sums[1], range);
    if (range.Count == 0) // a point or a sum not finite
        return "";
    bool within = true, centres = true;
    for (const auto& [x, c] : {std::pair{&TPoint::X, &cx}, std::pair{&TPoint::Y, &cy}}) {
        double low = points[0].*x, high = low;
        for (int k = 0; k < GridPoints; ++k) {
            const double v = points[k].*x;
            within = within && std::fabs(v) >= c->Low && std::fabs(v) <= c->High;
            low = std::fmin(low, v);
            high = std::fmax(high, v);
        }
        const double nearest = low > 0 ? low : high < 0 ? -high : 0;
        centres = centres && nearest >= c->Low && std::fmax(high, -low) <= c->High;
    }
    if (range.CentresExactly(cx, cy) && !within)
        return "the range lets in a point outside its centring";
    if (range.CentresExactly(cx, cy) != centres)
        return "the range's test differs from its extremes'";
    double trusted[3] = {start[2], start[3], start[4]};
    if (centres && TBounded::TryScatter<GridPoints, true>(points, cx, cy, trusted[0], trusted[1],
                                                          trusted[2], range.Bounds(cx, cy))) {
        for (int i = 0; i < 3; ++i)
            if (!Same(trusted[i], expected[2 + i]))
                return "the scatter block taking the centrings on trust gives other bits";
    }
    return "";
}
#endif
