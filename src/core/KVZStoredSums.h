#pragma once

// The analyses' stored sums, in one include: the steps (KVZStoredSteps.h), the chain blocks
// (KVZChainBlocks.h) with their checks on the fused route (KVZFormedErrors.h) and on the
// bounded one (KVZBoundedErrors.h), and the blocks on the sums' grids (KVZGridBlocks.h).
// KVZRoutes.h says which route takes which; TChainOf gives each route's chain blocks.

#include "KVZBoundedErrors.h"
#include "KVZChainBlocks.h"
#include "KVZFormedErrors.h"
#include "KVZGridBlocks.h"
#include "KVZRoutes.h"
#include "KVZStoredSteps.h"

#include <type_traits>

#ifdef DEMOBIVISTA_DOUBLE_VECTORS
namespace KVZStoredSums {

// A route's chain blocks, as its row in KVZRoutes.h says: its lanes, its checks and its points.
template <KVZRoutes::ERoute R> struct TChainOf {
    static constexpr KVZRoutes::TRoute Route = KVZRoutes::Describe(R);
    static_assert(Route.ChainPoints > 0 && (Route.Lanes == 4 || Route.Lanes == 2));
    using TLanes = std::conditional_t<Route.Lanes == 4, TQuadLanes, TPairLanes>;
    using TErrors = std::conditional_t<Route.ErrorFormed, TFormedErrors, TBoundedErrors>;
    static constexpr int Points = Route.ChainPoints;

    // TryRunningSumChain and TryScatterChain with these, over N points.
    template <int N = Points, class TPoint>
    [[gnu::always_inline]] static bool TrySums(const TPoint* points, double& sumX, double& sumY,
                                               TPointRange& range) {
        return TryRunningSumChain<TLanes, TErrors, N>(points, sumX, sumY, range);
    }
    template <int N = Points, class TPoint>
    [[gnu::always_inline]] static bool TrySums(const TPoint* points, double& sumX, double& sumY) {
        TPointRange unused;
        return TryRunningSumChain<TLanes, TErrors, N>(points, sumX, sumY, unused);
    }
    template <int N = Points, bool TrustedRange = false, class TPoint>
    [[gnu::always_inline]] static bool TryScatter(const TPoint* points, const TCentring& x,
                                                  const TCentring& y, double& xx, double& yy,
                                                  double& xy, const TTermBounds& known = {}) {
        return TryScatterChain<TLanes, TErrors, N, TrustedRange>(points, x, y, xx, yy, xy, known);
    }
};

} // namespace KVZStoredSums
#endif
