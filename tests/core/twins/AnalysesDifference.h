#pragma once

// Both analyses, on every route this build runs (KVZRoutes.h), and their literal twins on the
// same two clouds: the same segment, or the same fault.

#include "KVZAnalyses.h"
#include "KVZErrors.h"
#include "KVZRoutes.h"
#include "LiteralAnalyses.h"

#include <cstdio>
#include <string>

namespace AnalysesDifferenceDetail {

// Only EKVZError becomes text; any other exception passes on to the caller. The differing first
// words keep a segment from ever equalling a fault.
template <class F> std::string Outcome(F&& analysis) {
    try {
        const TKVZSegment s = analysis();
        // Four 64-bit numbers of at most 20 characters, 20 of fixed text and the terminator need
        // 101 bytes, so nothing is cut off before the comparison.
        char text[128];
        std::snprintf(text, sizeof text, "segment (%lld, %lld) to (%lld, %lld)",
                      static_cast<long long>(s.X1), static_cast<long long>(s.Y1),
                      static_cast<long long>(s.X2), static_cast<long long>(s.Y2));
        return text;
    } catch (const EKVZError& error) {
        return "fault '" + error.Message() + "'";
    }
}

} // namespace AnalysesDifferenceDetail

// Chooses a route for the analyses, and puts back the one it found.
class TAnalysesRoute {
public:
    explicit TAnalysesRoute(KVZRoutes::ERoute route)
        : Initial(AnalysesRoute()), Chosen(SetAnalysesRoute(route)) {}
    ~TAnalysesRoute() { SetAnalysesRoute(Initial); }
    TAnalysesRoute(const TAnalysesRoute&) = delete;
    TAnalysesRoute& operator=(const TAnalysesRoute&) = delete;
    // Whether the build and the processor run the route asked for.
    bool Runs(KVZRoutes::ERoute route) const { return Chosen == route; }

private:
    KVZRoutes::ERoute Initial, Chosen;
};

// "" when both analyses agree with their twins on every route, else what differs.
inline std::string AnalysesDifference(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    using AnalysesDifferenceDetail::Outcome;
    std::string difference;
    const std::string acpTwin =
        Outcome([&] { return LiteralAnalyses::PrincipalAxis(cloud1, cloud2); });
    const std::string afdTwin =
        Outcome([&] { return LiteralAnalyses::DiscriminantAxis(cloud1, cloud2); });
    for (const KVZRoutes::TRoute& route : KVZRoutes::Routes) {
        const TAnalysesRoute chosen(route.Id);
        if (!chosen.Runs(route.Id))
            continue;
        const std::string acp = Outcome([&] { return PrincipalAxis(cloud1, cloud2); });
        if (acp != acpTwin)
            difference +=
                std::string(route.Name) + " ACP: " + acp + ", its twin: " + acpTwin + "; ";
        const std::string afd = Outcome([&] { return DiscriminantAxis(cloud1, cloud2); });
        if (afd != afdTwin)
            difference +=
                std::string(route.Name) + " AFD: " + afd + ", its twin: " + afdTwin + "; ";
    }
    if (!difference.empty())
        difference +=
            std::to_string(cloud1.Count()) + " and " + std::to_string(cloud2.Count()) + " points";
    return difference;
}
