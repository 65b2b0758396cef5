#include "KVZAnalyses.h"
#include "KVZTrace.h"
#include "TestHelpers.h"
#include "TestSeed.h"

#include <Eigen/Dense>

#include <cmath>
#include <numbers>

namespace {

struct TSampled {
    TKVZCloud Cloud1, Cloud2;
};

// Both clouds as Trace samples them: count points in each, cloud 1 first, one generator.
TSampled Sample(std::uint32_t seed, int count1, const TKVZEllipse& e1, int count2,
                const TKVZEllipse& e2) {
    TSampled s;
    TKVZRandom random(TestSeed(seed));
    TKVZBitmap bitmap(473, 369);
    SampleCloud(e1, count1, s.Cloud1, bitmap, Cloud1Style, random);
    SampleCloud(e2, count2, s.Cloud2, bitmap, Cloud2Style, random);
    return s;
}

const TKVZEllipse Default1 = MakeEllipse(150, 150, 100, 20, 0.5);
const TKVZEllipse Default2 = MakeEllipse(100, 250, 100, 30, 2.0);

// The angle between the segment and a direction, in radians, folded into [0, pi/2].
double AngleTo(const TKVZSegment& segment, double dx, double dy) {
    const double sx = static_cast<double>(segment.X2 - segment.X1);
    const double sy = static_cast<double>(segment.Y2 - segment.Y1);
    const double cosine = std::abs(sx * dx + sy * dy) / (std::hypot(sx, sy) * std::hypot(dx, dy));
    return std::acos(std::min(1.0, cosine));
}

Eigen::MatrixX2d Points(const TKVZCloud& cloud) {
    Eigen::MatrixX2d m(cloud.Count(), 2);
    for (std::size_t i = 0; i < cloud.Count(); ++i)
        m.row(static_cast<Eigen::Index>(i)) << cloud[i].X, cloud[i].Y;
    return m;
}

} // namespace

TEST(Analyses, HandBuiltCloudsGiveExactSegments) {
    // Pooled points along y = x: the axis is the diagonal through the mean (10, 10).
    const TKVZCloud a = MakeCloud({{0, 0}, {10, 10}});
    const TKVZCloud b = MakeCloud({{20, 20}});
    const TKVZSegment acp = PrincipalAxis(a, b);
    // 200 / sqrt(2) = 141.42...: ends truncated toward zero.
    EXPECT_EQ(acp.X1, -131);
    EXPECT_EQ(acp.Y1, -131);
    EXPECT_EQ(acp.X2, 151);
    EXPECT_EQ(acp.Y2, 151);

    // One point in each cloud: the line through both, through their midpoint (130, 80).
    const TKVZSegment pair = PrincipalAxis(MakeCloud({{100, 50}}), MakeCloud({{160, 110}}));
    EXPECT_EQ(pair.X1, -11);
    EXPECT_EQ(pair.Y1, -61);
    EXPECT_EQ(pair.X2, 271);
    EXPECT_EQ(pair.Y2, 221);

    // Two diamonds 60 pixels apart, tall and narrow: the discriminant axis is horizontal and
    // the principal one vertical, both through (130, 200).
    const TKVZCloud left = MakeCloud({{100, 100}, {100, 300}, {90, 200}, {110, 200}});
    const TKVZCloud right = MakeCloud({{160, 100}, {160, 300}, {150, 200}, {170, 200}});
    const TKVZSegment afd = DiscriminantAxis(left, right);
    EXPECT_EQ(afd.X1, -70);
    EXPECT_EQ(afd.Y1, 200);
    EXPECT_EQ(afd.X2, 330);
    EXPECT_EQ(afd.Y2, 200);
    const TKVZSegment vertical = PrincipalAxis(left, right);
    EXPECT_EQ(vertical.X1, 130);
    EXPECT_EQ(vertical.Y1, 0);
    EXPECT_EQ(vertical.X2, 130);
    EXPECT_EQ(vertical.Y2, 400);
}

TEST(Analyses, FailuresRaiseTheFloatingPointErrors) {
    const TKVZCloud empty;
    const TKVZCloud one = MakeCloud({{5, 5}});
    const TKVZCloud same = MakeCloud({{5, 5}, {5, 5}, {5, 5}});
    EXPECT_EQ(FaultOf([&] { PrincipalAxis(empty, empty); }), InvalidOpMessage);
    EXPECT_EQ(FaultOf([&] { PrincipalAxis(same, one); }), ZeroDivideMessage);
    EXPECT_EQ(FaultOf([&] { DiscriminantAxis(empty, empty); }), InvalidOpMessage);
    EXPECT_EQ(FaultOf([&] { DiscriminantAxis(same, empty); }), InvalidOpMessage);
    EXPECT_EQ(FaultOf([&] {
                  DiscriminantAxis(MakeCloud({{1, 2}}), MakeCloud({{7, 9}}));
              }),
              ZeroDivideMessage);
    // Equal means: B is zero.
    EXPECT_EQ(FaultOf([&] {
                  DiscriminantAxis(MakeCloud({{0, 0}, {2, 2}}), MakeCloud({{0, 2}, {2, 0}}));
              }),
              ZeroDivideMessage);
}

TEST(Analyses, OneCloudEmptyGivesThatCloudsPrincipalAxis) {
    const TKVZCloud a = MakeCloud({{0, 0}, {10, 0}, {20, 0}});
    const TKVZSegment s = PrincipalAxis(a, TKVZCloud());
    EXPECT_EQ(s.Y1, 0);
    EXPECT_EQ(s.Y2, 0);
    EXPECT_EQ(std::abs(s.X2 - s.X1), 400);
}

TEST(Analyses, SampledCloudsAgreeWithEigen) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const TSampled s = Sample(seed, 1000, Default1, 1000, Default2);
        const Eigen::MatrixX2d p1 = Points(s.Cloud1), p2 = Points(s.Cloud2);
        Eigen::MatrixX2d pooled(p1.rows() + p2.rows(), 2);
        pooled << p1, p2;
        const Eigen::RowVector2d mean = pooled.colwise().mean();
        const Eigen::MatrixX2d centred = pooled.rowwise() - mean;
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(centred.transpose() * centred);
        const Eigen::Vector2d principal = solver.eigenvectors().col(1);

        const TKVZSegment acp = PrincipalAxis(s.Cloud1, s.Cloud2);
        // Truncating ends 400 pixels apart moves the direction by at most about 2 / 400.
        EXPECT_LT(AngleTo(acp, principal(0), principal(1)), 0.006) << seed;
        EXPECT_NEAR(static_cast<double>(acp.X1 + acp.X2) / 2.0, mean(0), 1.0);
        EXPECT_NEAR(static_cast<double>(acp.Y1 + acp.Y2) / 2.0, mean(1), 1.0);

        const Eigen::RowVector2d m1 = p1.colwise().mean(), m2 = p2.colwise().mean();
        const Eigen::MatrixX2d c1 = p1.rowwise() - m1, c2 = p2.rowwise() - m2;
        const Eigen::Matrix2d within = c1.transpose() * c1 + c2.transpose() * c2;
        const Eigen::Vector2d fisher = within.ldlt().solve((m1 - m2).transpose());
        const TKVZSegment afd = DiscriminantAxis(s.Cloud1, s.Cloud2);
        EXPECT_LT(AngleTo(afd, fisher(0), fisher(1)), 0.006) << seed;
        EXPECT_NEAR(static_cast<double>(afd.X1 + afd.X2) / 2.0, mean(0), 1.0);
    }
}

TEST(Analyses, UprightCloudsSideBySide) {
    // Half-axes 10 along X and 100 along Y, 60 pixels apart along X.
    const TSampled s = Sample(11, 1000, MakeEllipse(200, 180, 100, 10, 0), 1000,
                              MakeEllipse(260, 180, 100, 10, 0));
    const TKVZSegment afd = DiscriminantAxis(s.Cloud1, s.Cloud2);
    const TKVZSegment acp = PrincipalAxis(s.Cloud1, s.Cloud2);
    EXPECT_LT(AngleTo(afd, 1, 0), 0.1);
    EXPECT_LT(AngleTo(acp, 0, 1), 0.1);
}

TEST(Analyses, SegmentEndsOffTheBitmapAreClipped) {
    const TKVZSegment s = PrincipalAxis(MakeCloud({{5, 10}}), MakeCloud({{15, 10}}));
    EXPECT_EQ(s.X1, -190);
    EXPECT_EQ(s.X2, 210);
    TKVZBitmap bitmap(50, 20);
    DrawSegment(bitmap, s, clMaroon);
    EXPECT_EQ(bitmap.PenColor(), clMaroon);
    for (int x = 0; x < 50; ++x)
        EXPECT_EQ(bitmap.Pixel(x, 10), clMaroon) << x;
    EXPECT_EQ(bitmap.Pixel(10, 9), clWhite);
}

TEST(Analyses, UnequalCloudsWeighTheGrandMeanByCount) {
    // The discriminant axis runs through the mean of all points, each cloud weighed by its
    // count, not through the midpoint of the two cloud means; its direction is W^-1 (m1 - m2).
    struct TCase {
        const char* Name;
        TKVZCloud Cloud1, Cloud2;
    };
    const TSampled big = Sample(21, 50, Default1, 3000, Default2);
    const TCase cases[] = {
        {"four and three", MakeCloud({{10, 20}, {30, 25}, {20, 60}, {40, 70}}),
         MakeCloud({{200, 40}, {230, 90}, {260, 50}})},
        {"fifty and three thousand", big.Cloud1, big.Cloud2},
        {"three thousand and fifty", big.Cloud2, big.Cloud1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Eigen::MatrixX2d p1 = Points(c.Cloud1), p2 = Points(c.Cloud2);
        const Eigen::RowVector2d m1 = p1.colwise().mean(), m2 = p2.colwise().mean();
        const double n1 = static_cast<double>(p1.rows()), n2 = static_cast<double>(p2.rows());
        const Eigen::RowVector2d grand = (n1 * m1 + n2 * m2) / (n1 + n2);
        const Eigen::MatrixX2d c1 = p1.rowwise() - m1, c2 = p2.rowwise() - m2;
        const Eigen::Matrix2d within = c1.transpose() * c1 + c2.transpose() * c2;
        Eigen::Vector2d v = within.ldlt().solve((m1 - m2).transpose()).normalized();
        if (v(1) < 0) // the second component is made positive
            v = -v;
        const TKVZSegment afd = DiscriminantAxis(c.Cloud1, c.Cloud2);
        // Each end is the truncation of grand -/+ 200 v: within a pixel of it.
        EXPECT_NEAR(static_cast<double>(afd.X1), grand(0) - AxisHalfLength * v(0), 1.0);
        EXPECT_NEAR(static_cast<double>(afd.Y1), grand(1) - AxisHalfLength * v(1), 1.0);
        EXPECT_NEAR(static_cast<double>(afd.X2), grand(0) + AxisHalfLength * v(0), 1.0);
        EXPECT_NEAR(static_cast<double>(afd.Y2), grand(1) + AxisHalfLength * v(1), 1.0);
    }
    // By hand: the grand mean (790 / 7, 355 / 7) = (112.86, 50.71), the midpoint of the cloud
    // means (127.5, 51.875) would move the ends by 14 pixels.
    const TKVZSegment afd = DiscriminantAxis(cases[0].Cloud1, cases[0].Cloud2);
    EXPECT_EQ(afd.X1, 308);
    EXPECT_EQ(afd.Y1, 8);
    EXPECT_EQ(afd.X2, -82);
    EXPECT_EQ(afd.Y2, 93);
}

TEST(Analyses, EveryRouteGivesTheSameResults) {
    // Every route the build runs (KVZRoutes.h) on one table of clouds: sampled, unequal, of one
    // and two points, thin, far from the origin, and overflowing. Where the processor has no FMA
    // the fused route is left out.
    const TSampled sampled = Sample(31, 3000, Default1, 2000, Default2);
    const TSampled thin = Sample(32, 500, MakeEllipse(200, 180, 100000, 1, 1.2), 700,
                                 MakeEllipse(100, 100, 3, 1, 0.3));
    const double far = 0x1p31, huge = 0x1p1000;
    struct TCase {
        const char* Name;
        TKVZCloud Cloud1, Cloud2;
    };
    const TCase cases[] = {
        {"sampled", sampled.Cloud1, sampled.Cloud2},
        {"unequal", sampled.Cloud2, thin.Cloud1},
        {"thin", thin.Cloud1, thin.Cloud2},
        {"one and two", MakeCloud({{3, 4}}), MakeCloud({{10, 1}, {7.5, 2.25}})},
        {"far", MakeCloud({{far, far + 1}, {far + 3, far - 2}, {far - 1, far}}),
         MakeCloud({{far + 0.5, far}, {far + 7, far + 5}})},
        {"overflowing", MakeCloud({{huge, -huge}, {-huge, huge}, {1, 2}}),
         MakeCloud({{0, 1}, {2, 3}})},
    };
    const KVZRoutes::ERoute initial = AnalysesRoute();
    const auto run = [](const TCase& c, KVZRoutes::ERoute route, bool principal) {
        SetAnalysesRoute(route);
        TKVZSegment s;
        const std::string fault = FaultOf([&] {
            s = principal ? PrincipalAxis(c.Cloud1, c.Cloud2)
                          : DiscriminantAxis(c.Cloud1, c.Cloud2);
        });
        return fault + " " + std::to_string(s.X1) + " " + std::to_string(s.Y1) + " " +
               std::to_string(s.X2) + " " + std::to_string(s.Y2);
    };
    int routes = 0;
    for (const KVZRoutes::TRoute& route : KVZRoutes::Routes) {
        if (SetAnalysesRoute(route.Id) != route.Id)
            continue;
        ++routes;
        for (const TCase& c : cases)
            for (const bool principal : {true, false}) {
                SCOPED_TRACE(std::string(route.Name) + ", " + c.Name +
                             (principal ? " ACP" : " AFD"));
                EXPECT_EQ(run(c, route.Id, principal), run(c, KVZRoutes::Unfused, principal));
            }
    }
    // The build's route without FMA runs, and so does the Extended route everywhere.
    EXPECT_GE(routes, KVZRoutes::Unfused == KVZRoutes::ERoute::Extended ? 1 : 2);
    SetAnalysesRoute(initial);
}

// The choice of a route: the fused one only where the processor has FMA, any other only where
// the build can run it, else the build's route without FMA.
TEST(Analyses, ChoosesOnlyARouteTheBuildRuns) {
    const KVZRoutes::ERoute initial = AnalysesRoute();
    for (const KVZRoutes::TRoute& route : KVZRoutes::Routes) {
        const KVZRoutes::ERoute chosen = SetAnalysesRoute(route.Id);
        EXPECT_EQ(AnalysesRoute(), chosen);
        if (route.Id != KVZRoutes::ERoute::Fused) {
            EXPECT_EQ(chosen, KVZRoutes::Runnable(route.Id) ? route.Id : KVZRoutes::Unfused)
                << route.Name;
        }
        EXPECT_EQ(AnalysesUseFma(), chosen == KVZRoutes::ERoute::Fused);
    }
    EXPECT_EQ(SetAnalysesUseFma(false), false);
    EXPECT_EQ(AnalysesRoute(), KVZRoutes::Unfused);
    EXPECT_EQ(KVZRoutes::Describe(KVZRoutes::Unfused).Id, KVZRoutes::Unfused);
    SetAnalysesRoute(initial);
}
