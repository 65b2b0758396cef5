#pragma once

// The sums the analyses' passes leave (AnalysesSums), on every route the build runs, against the
// literal steps: the drawn segments seldom show a last-bit change in a sum, the sums always do.

#include "AnalysesDifference.h"
#include "KVZFloat.h"
#include "LiteralStoredSums.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace AnalysesSumsDifferenceDetail {

// The sums, means and scatter sums of the points of the given clouds taken one after the other,
// as the literal steps give them.
inline TKVZPassSums LiteralSums(std::initializer_list<const TKVZCloud*> clouds) {
    TKVZPassSums r;
    std::int32_t n = 0;
    for (const TKVZCloud* cloud : clouds) {
        for (std::size_t i = 0; i < cloud->Count(); ++i) {
            r.SumX = LiteralStoredSums::Sum(r.SumX, (*cloud)[i].X);
            r.SumY = LiteralStoredSums::Sum(r.SumY, (*cloud)[i].Y);
        }
        n += static_cast<std::int32_t>(cloud->Count());
    }
    const TExtendedPrecision precision;
    r.MeanX = FloatStore(FloatDivide(r.SumX, n));
    r.MeanY = FloatStore(FloatDivide(r.SumY, n));
    for (const TKVZCloud* cloud : clouds)
        for (std::size_t i = 0; i < cloud->Count(); ++i) {
            const double dx = LiteralStoredSums::Sum((*cloud)[i].X, -r.MeanX);
            const double dy = LiteralStoredSums::Sum((*cloud)[i].Y, -r.MeanY);
            r.XX = LiteralStoredSums::ProductSum(r.XX, dx, dx);
            r.YY = LiteralStoredSums::ProductSum(r.YY, dy, dy);
            r.XY = LiteralStoredSums::ProductSum(r.XY, dx, dy);
        }
    return r;
}

inline bool Same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b);
}

inline std::string PassDifference(const char* pass, const TKVZPassSums& got,
                                  const TKVZPassSums& want, bool sums) {
    const double g[] = {got.SumX, got.SumY, got.MeanX, got.MeanY, got.XX, got.YY, got.XY};
    const double w[] = {want.SumX, want.SumY, want.MeanX, want.MeanY, want.XX, want.YY, want.XY};
    static const char* const names[] = {"sum x", "sum y", "mean x", "mean y", "xx", "yy", "xy"};
    for (int i = sums ? 0 : 2; i < 7; ++i)
        if (!Same(g[i], w[i])) {
            char text[160];
            std::snprintf(text, sizeof text, "%s %s: %a, the steps %a; ", pass, names[i], g[i],
                          w[i]);
            return text;
        }
    return "";
}

} // namespace AnalysesSumsDifferenceDetail

// "" when every route's sums are the literal steps', else the first that differ; the passes' faults
// propagate.
inline std::string SumsDifference(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    using namespace AnalysesSumsDifferenceDetail;
    const TKVZPassSums pooled = LiteralSums({&cloud1, &cloud2});
    const TKVZPassSums sums1 = LiteralSums({&cloud1}), sums2 = LiteralSums({&cloud2});
    std::string difference;
    for (const KVZRoutes::TRoute& route : KVZRoutes::Routes) {
        const TAnalysesRoute chosen(route.Id);
        if (!chosen.Runs(route.Id))
            continue;
        const TKVZAnalysesSums got = AnalysesSums(cloud1, cloud2);
        const std::string d = PassDifference("ACP", got.Pooled, pooled, false) +
                              PassDifference("AFD cloud 1", got.Cloud1, sums1, true) +
                              PassDifference("AFD cloud 2", got.Cloud2, sums2, true);
        if (!d.empty())
            difference += std::string(route.Name) + ": " + d;
    }
    if (!difference.empty())
        difference +=
            std::to_string(cloud1.Count()) + " and " + std::to_string(cloud2.Count()) + " points";
    return difference;
}
