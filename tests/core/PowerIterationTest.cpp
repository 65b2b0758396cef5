#include "KVZMatrix.h"
#include "TestHelpers.h"
#include "TestSeed.h"
#include "twins/MatrixDifference.h"

#include <Eigen/Dense>

#include <cmath>
#include <random>
#include <string>

namespace {

struct TPowerCase {
    const char* Name;
    TRows A;
    double Tolerance;
    bool Converged;
    double Eigenvalue;
    TRows V;
    double Precision;
};

const TPowerCase PowerCases[] = {
    {"symmetric", {{2, 1}, {1, 3}}, 0, true, 3.618034, {{0.525731}, {0.850651}}, 1e-6},
    {"second component positive",
     {{1, -0.5}, {-0.5, 0.2}},
     0,
     true,
     1.240312,
     {{-0.901303}, {0.433189}},
     1e-6},
    {"negative dominant", {{-3, 1}, {1, 1}}, 0, true, -3.236068, {{-0.973249}, {0.229753}}, 1e-6},
    {"absolute tolerance", {{2, 1}, {1, 3}}, 0.001, true, 3.618421, {{0.5257}, {0.8507}}, 1e-3},
    // No normalising component from the second on: the dominant pair is still found.
    {"diagonal, first dominates", {{2, 0}, {0, 1}}, 0, true, 2, {{1}, {0}}, 0},
    {"diagonal, second dominates", {{1, 0}, {0, 3}}, 0, true, 3, {{0}, {1}}, 0},
    {"first column zero", {{0, 0}, {0, 1}}, 0, true, 1, {{0}, {1}}, 0},
    {"diagonal, middle dominates",
     {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}},
     0,
     true,
     3,
     {{0}, {1}, {0}},
     0},
    {"diagonal, first of three dominates",
     {{-5, 0, 0}, {0, 3, 0}, {0, 0, 4}},
     0,
     true,
     -5,
     {{1}, {0}, {0}},
     0},
    {"one by one", {{-4}}, 0, true, -4, {{1}}, 0},
    // A rotation has no real eigenvalue: it ends, with the last completed pass.
    {"rotation", {{0, -1}, {1, 0}}, 0, false, 1, {{0}, {1}}, 0},
    // tolerance + 1 == tolerance: no pass at all.
    {"huge tolerance", {{2, 1}, {1, 3}}, 9007199254740992.0, true, 0, {{1}, {0}}, 0},
};

} // namespace

class PowerIterationCase : public ::testing::TestWithParam<TPowerCase> {};

TEST_P(PowerIterationCase, MatchesItsRow) {
    const TPowerCase& c = GetParam();
    TKVZMatrix a, V;
    Fill(a, c.A);
    double eigenvalue = 99;
    EXPECT_EQ(a.PowerIteration(eigenvalue, V, c.Tolerance), c.Converged);
    EXPECT_NEAR(eigenvalue, c.Eigenvalue, c.Precision);
    EXPECT_TRUE(MatrixNear(V, c.V, c.Precision));
    EXPECT_TRUE(MatrixNear(a, c.A)); // self unchanged
}

INSTANTIATE_TEST_SUITE_P(Table, PowerIterationCase, ::testing::ValuesIn(PowerCases),
                         [](const auto& row) { return RowName(row.param.Name); });

TEST(PowerIteration, NegativeToleranceRunsToThePassLimit) {
    TKVZMatrix a, V;
    Fill(a, {{2, 1}, {1, 3}});
    double eigenvalue = 0;
    EXPECT_FALSE(a.PowerIteration(eigenvalue, V, -1));
    EXPECT_EQ(V.Data[1][0], 1.0); // scaled to a normalising component of exactly 1
    EXPECT_NEAR(V.Data[0][0], 0.618034, 1e-6);
    EXPECT_NEAR(eigenvalue, 3.618034, 1e-6);
}

TEST(PowerIteration, NoRealEigenvalueEndsAfterTheRelativeBoundIsWidened) {
    // A small rotation keeps every pass's estimate moving by more than 1e-4 of itself, so
    // neither the first 100000 passes nor the five with a widened bound converge.
    const double angle = 0.01;
    TKVZMatrix a, V;
    Fill(a, {{std::cos(angle), -std::sin(angle)}, {std::sin(angle), std::cos(angle)}});
    double eigenvalue = 0;
    EXPECT_FALSE(a.PowerIteration(eigenvalue, V, 0));
    EXPECT_EQ(V.Data[1][0], 1.0);
}

TEST(PowerIteration, RelativeBoundWidensFiveTimesAfterThePassLimit) {
    // Components 0 and 2 swap at every pass while feeding component 1, so successive estimates
    // differ by about 2 / passes: some 2e-5 of the estimate after 100000 passes. Only the fifth
    // widened factor, 9.999999999999999e-05, covers that gap; with c = 1.001 the gap stays above
    // 1e-4 and the sixth pass gives up.
    for (double c : {1.0, 1.001}) {
        TKVZMatrix a, V;
        Fill(a, {{0, 0, 1}, {0.5, 1, 0}, {c, 0, 0}});
        double eigenvalue = 0;
        const bool converged = a.PowerIteration(eigenvalue, V, 0);
        EXPECT_EQ(converged, c == 1.0) << c;
        if (converged) {
            EXPECT_GT(eigenvalue - 1, 1e-5);
            EXPECT_LT(eigenvalue - 1, 1e-4);
            EXPECT_NEAR(V.Norm(), 1.0, 1e-15);
        } else {
            EXPECT_EQ(V.Data[1][0], 1.0);
        }
    }
}

TEST(PowerIteration, NonSquareWritesNothing) {
    TKVZMatrix a(2, 3), V;
    Fill(V, {{5}});
    double eigenvalue = 7;
    EXPECT_FALSE(a.PowerIteration(eigenvalue, V, 0));
    EXPECT_EQ(eigenvalue, 7);
    EXPECT_TRUE(MatrixNear(V, {{5}}));
}

TEST(PowerIteration, AgreesWithEigenOnRandomSymmetricMatrices) {
    std::mt19937 generator(3);
    std::uniform_real_distribution<double> value(-5, 5);
    int checked = 0;
    while (checked < 200) {
        const double a = value(generator), b = value(generator), d = value(generator);
        Eigen::Matrix2d reference;
        reference << a, b, b, d;
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> solver(reference);
        const Eigen::Vector2d values = solver.eigenvalues();
        const int dominant = std::abs(values(1)) >= std::abs(values(0)) ? 1 : 0;
        const double gap = std::abs(values(1 - dominant)) / std::abs(values(dominant));
        if (gap > 0.9)
            continue; // too close to tell apart in a bounded number of passes
        TKVZMatrix m, V;
        Fill(m, {{a, b}, {b, d}});
        double eigenvalue = 0;
        ASSERT_TRUE(m.PowerIteration(eigenvalue, V, 0));
        EXPECT_NEAR(eigenvalue, values(dominant), 1e-7 * std::abs(values(dominant)));
        const Eigen::Vector2d expected = solver.eigenvectors().col(dominant);
        // Same direction: |cos| of the angle between them close to 1; V has unit length.
        const double cosine = V.Data[0][0] * expected(0) + V.Data[1][0] * expected(1);
        EXPECT_NEAR(std::abs(cosine), 1.0, 1e-8);
        EXPECT_NEAR(std::hypot(V.Data[0][0], V.Data[1][0]), 1.0, 1e-15);
        EXPECT_GT(V.Data[1][0], 0.0);
        ++checked;
    }
}

// The normalising component is the first non-zero one from the second component on: past a
// second component that stays zero, up to the last one.
struct TNormaliserCase {
    const char* Name;
    TRows A;
    double Eigenvalue;
    TRows V;
};

class PowerNormaliser : public ::testing::TestWithParam<TNormaliserCase> {};

TEST_P(PowerNormaliser, IsSearchedPastTheSecondComponent) {
    const TNormaliserCase& c = GetParam();
    TKVZMatrix a, V;
    Fill(a, c.A);
    double eigenvalue = 0;
    EXPECT_TRUE(a.PowerIteration(eigenvalue, V, 0));
    EXPECT_NEAR(eigenvalue, c.Eigenvalue, 1e-6);
    EXPECT_TRUE(MatrixNear(V, c.V, 1e-6));
}

INSTANTIATE_TEST_SUITE_P(
    PowerIteration, PowerNormaliser,
    ::testing::Values(
        // [[2, 1], [1, 3]] in components 0 and 2; component 1 is never reached.
        TNormaliserCase{"ThirdOfThree",
                        {{2, 0, 1}, {0, 1, 0}, {1, 0, 3}},
                        3.618034,
                        {{0.525731}, {0}, {0.850651}}},
        TNormaliserCase{"LastOfFour",
                        {{2, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 3}},
                        3.618034,
                        {{0.525731}, {0}, {0}, {0.850651}}}),
    [](const auto& row) { return std::string(row.param.Name); });

// An overflow ends the iteration with eigenvalue and V as last written.
struct TPowerOverflowCase {
    const char* Name;
    TRows A;
    double Eigenvalue;
    TRows V;
};

class PowerOverflow : public ::testing::TestWithParam<TPowerOverflowCase> {};

TEST_P(PowerOverflow, LeavesWhatWasLastWritten) {
    const TPowerOverflowCase& c = GetParam();
    TKVZMatrix a, V;
    Fill(a, c.A);
    double eigenvalue = 7;
    EXPECT_EQ(FaultOf([&] { a.PowerIteration(eigenvalue, V, 0); }), OverflowMessage);
    EXPECT_EQ(eigenvalue, c.Eigenvalue);
    EXPECT_TRUE(MatrixNear(V, c.V));
}

INSTANTIATE_TEST_SUITE_P(
    PowerIteration, PowerOverflow,
    ::testing::Values(
        // Pass 1: W = (1e308, 1e308), V = (1, 1). Pass 2: the product's first sum overflows.
        TPowerOverflowCase{"InTheProduct", {{1e308, 1e308}, {1e308, 1e308}}, 1e308, {{1}, {1}}},
        // Pass 1: W = (1e300, 1e-10); the estimate is stored, then 1e300 / 1e-10 overflows
        // before V is written.
        TPowerOverflowCase{"InTheDivision", {{1e300, 0}, {1e-10, 0}}, 1e-10, {{1}, {0}}}),
    [](const auto& row) { return std::string(row.param.Name); });

// The power iteration against its literal twin (twins/LiteralMatrix.h), bit for bit, on families
// aimed at the edges of the 2 x 2 path, and on the other sizes, which take the general one.
struct TPowerFamily {
    const char* Name;
    int Cases;
    std::int32_t Size; // 0: 1, 3, 4 or 5 rows
    // Fills the n x n elements, row after row, and the tolerance.
    void (*Make)(TTwinRandom&, std::int32_t n, double*, double&);
};

void PrintTo(const TPowerFamily& family, std::ostream* out) {
    *out << family.Name;
}

// The relative bound most of the time, now and then an absolute one, rarely a negative one,
// which runs to the pass limit.
double Tolerance(TTwinRandom& g) {
    const std::int64_t kind = g.Int(0, 99);
    if (kind < 70)
        return 0;
    if (kind < 99)
        return std::ldexp(1.0, static_cast<int>(g.Int(-60, 4)));
    return -1;
}

// Most of the matrices that may have complex eigenvalues made symmetric: each of those runs to
// the pass limit, and a few of them reach it often enough.
void MostlyReal(TTwinRandom& g, std::int32_t n, double* a) {
    // The discriminant in long double, wide enough for the squares of any double.
    const long double d = static_cast<long double>(a[0]) - a[3];
    if (n == 2 && !(d * d + 4.0L * a[1] * a[2] < 0))
        return;
    if (g.Chance(90))
        for (std::int32_t i = 0; i < n; ++i)
            for (std::int32_t j = 0; j < i; ++j)
                a[i * n + j] = a[j * n + i];
}

const TPowerFamily PowerFamilies[] = {
    // A press's scatter: symmetric, positive semi-definite, normalised.
    {"Scatter", 300, 2,
     [](TTwinRandom& g, std::int32_t, double* a, double& tolerance) {
         const double x = g.Real(0, 1), y = g.Real(0, 1);
         const double xy = g.Real(-1, 1) * std::sqrt(x * y);
         const double norm = std::sqrt(x * x + 2 * xy * xy + y * y);
         a[0] = x / norm, a[1] = a[2] = xy / norm, a[3] = y / norm;
         tolerance = 0;
     }},
    // Eigenvalues 1 + e and 1 - e: passes by the ten thousand, up to the pass limit and the
    // widened bound (e = 2^-14 and below).
    {"RatiosNearOne", 12, 2,
     [](TTwinRandom& g, std::int32_t, double* a, double& tolerance) {
         const double e = std::ldexp(g.Real(1, 2), -static_cast<int>(g.Int(1, 15)));
         const double d = g.Chance(50) ? 0 : g.Value(-60, g.Bits());
         a[0] = 1 + d, a[1] = a[2] = e, a[3] = 1 - d;
         if (g.Chance(30))
             a[2] = -e; // a rotation's part: no real eigenvalue for d small
         tolerance = g.Chance(80) ? 0 : Tolerance(g);
     }},
    // Any kind of element: zeros, subnormals, huge values, infinities and NaN, whose products
    // and divisions overflow or turn invalid at each step.
    {"ElementsOfEveryKind", 600, 2,
     [](TTwinRandom& g, std::int32_t n, double* a, double& tolerance) {
         for (int i = 0; i < 4; ++i)
             a[i] = MatrixEntry(g);
         MostlyReal(g, n, a);
         tolerance = Tolerance(g);
     }},
    // No normalising component at the first pass or a later one: diagonal, triangular, first
    // column or second row zero, some entries any kind.
    {"ZerosInPlace", 600, 2,
     [](TTwinRandom& g, std::int32_t, double* a, double& tolerance) {
         for (int i = 0; i < 4; ++i)
             a[i] = g.Chance(20) ? MatrixEntry(g) : g.Value(static_cast<int>(g.Int(-4, 4)), 53);
         static const int zeros[][2] = {{1, 2}, {2, 2}, {1, 1}, {0, 2}, {2, 3}, {0, 3}};
         for (const int z : zeros[g.Int(0, 5)])
             a[z] = g.Sign() * 0.0;
         tolerance = Tolerance(g);
     }},
    // Elements far apart in size: the quotient W[0] / W[1] overflows or underflows to a
    // subnormal or zero, and the products overflow.
    {"FarApart", 400, 2,
     [](TTwinRandom& g, std::int32_t n, double* a, double& tolerance) {
         for (int i = 0; i < 4; ++i)
             a[i] = g.Value(static_cast<int>(g.Chance(50) ? g.Int(900, 1023) : g.Int(-1074, -900)),
                            g.Bits());
         MostlyReal(g, n, a);
         tolerance = Tolerance(g);
     }},
    // The general path: one, three, four (inline vectors) and five (allocated ones) rows.
    {"OtherSizes", 100, 0,
     [](TTwinRandom& g, std::int32_t n, double* a, double& tolerance) {
         for (int i = 0; i < n * n; ++i)
             a[i] =
                 g.Chance(90) ? g.Value(static_cast<int>(g.Int(-3, 3)), g.Bits()) : MatrixEntry(g);
         MostlyReal(g, n, a);
         tolerance = g.Chance(90) ? 0 : Tolerance(g);
     }},
};

class PowerIterationTwin : public ::testing::TestWithParam<TPowerFamily> {};

TEST_P(PowerIterationTwin, MatchesTheLiteralIteration) {
    const TPowerFamily& family = GetParam();
    TTwinRandom g(TestSeed(static_cast<std::uint32_t>(family.Name[0]) * 7919u + family.Cases));
    static const std::int32_t sizes[] = {1, 3, 4, 5};
    for (int c = 0; c < TwinCases(family.Cases); ++c) {
        const std::int32_t n = family.Size != 0 ? family.Size : sizes[g.Int(0, 3)];
        double elements[25] = {};
        double tolerance = 0;
        family.Make(g, n, elements, tolerance);
        const std::string difference = PowerDifference(n, elements, tolerance);
        ASSERT_EQ(difference, "") << "case " << c << ", tolerance " << tolerance;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, PowerIterationTwin, ::testing::ValuesIn(PowerFamilies),
                         [](const auto& row) { return std::string(row.param.Name); });
