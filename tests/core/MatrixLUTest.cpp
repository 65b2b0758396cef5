/*
 * Checks LU decomposition with row exchanges and the general and triangular inversions built for
 * the same matrix type. Small tables and hand-worked matrices fix exact results, while seeded
 * random matrices are checked through P * A = L * U and against Eigen. Two kinds of failure are
 * kept apart: an unsuitable shape or a zero pivot returns false, an overflow raises a fault. In
 * both, the matrix being worked on must keep its contents.
 */
#include "KVZMatrix.h"
#include "TestHelpers.h"

#include <Eigen/Dense>

#include <random>
#include <string>

namespace {

// One decomposition and its expected outcome. Ok is the return value; L, U and P are compared even
// when it is false, since a singular matrix still gets its factors written.
struct TLUCase {
    const char* Name;
    TRows A;
    bool Ok;
    TRows L, U, P;
};

// In the last row, 4 is the first pivot, so rows 1 and 3 change places and the factors are 0.5 and
// 0.25. That leaves {7, 3.5} and {1.5, 2.75}; the next factor is 1.5 / 7 = 0.214..., and the last
// pivot is 2.75 - 0.75 = 2.
const TLUCase LUCases[] = {
    {"pivot below", {{0, 1}, {1, 0}}, true, {{1, 0}, {0, 1}}, {{1, 0}, {0, 1}}, {{0, 1}, {1, 0}}},
    {"tie keeps the upper row",
     {{1, 2}, {-1, 3}},
     true,
     {{1, 0}, {-1, 1}},
     {{1, 2}, {0, 5}},
     {{1, 0}, {0, 1}}},
    {"singular", {{1, 2}, {2, 4}}, false, {{1, 0}, {0.5, 1}}, {{2, 4}, {0, 0}}, {{0, 1}, {1, 0}}},
    {"zero column", {{0, 1}, {0, 2}}, false, {{1, 0}, {0, 1}}, {{0, 1}, {0, 2}}, {{1, 0}, {0, 1}}},
    {"one by one", {{5}}, true, {{1}}, {{5}}, {{1}}},
    {"one by one zero", {{0}}, false, {{1}}, {{0}}, {{1}}},
    // Exchanges L's built columns only, and U's from the pivot column on.
    {"three by three",
     {{1, 2, 3}, {2, 8, 4}, {4, 2, 1}},
     true,
     {{1, 0, 0}, {0.5, 1, 0}, {0.25, 0.21428571428571427, 1}},
     {{4, 2, 1}, {0, 7, 3.5}, {0, 0, 2}},
     {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}},
};

} // namespace

class LUDecomposeCase : public ::testing::TestWithParam<TLUCase> {};

TEST_P(LUDecomposeCase, MatchesItsRow) {
    const TLUCase& c = GetParam();
    TKVZMatrix a, L, U, P;
    Fill(a, c.A);
    // L starts with a wrong shape and nonzero contents, so the call has to re-dimension it and
    // leave nothing of the old values.
    Fill(L, {{9, 9, 9}});
    EXPECT_EQ(a.LUDecompose(L, U, P), c.Ok);
    EXPECT_TRUE(MatrixNear(L, c.L, 1e-15));
    EXPECT_TRUE(MatrixNear(U, c.U, 1e-15));
    EXPECT_TRUE(MatrixNear(P, c.P));
    EXPECT_TRUE(MatrixNear(a, c.A)); // self is never written
}

INSTANTIATE_TEST_SUITE_P(Table, LUDecomposeCase, ::testing::ValuesIn(LUCases),
                         [](const auto& row) { return RowName(row.param.Name); });

TEST(LUDecompose, NonSquareGivesZerosAndFalse) {
    TKVZMatrix a(2, 3), L, U, P;
    // A nonzero element makes a mere copy of self in U differ from the expected zeros.
    a.Data[0][0] = 1;
    EXPECT_FALSE(a.LUDecompose(L, U, P));
    for (const TKVZMatrix* m : {&L, &U, &P})
        EXPECT_TRUE(MatrixNear(*m, {{0, 0, 0}, {0, 0, 0}}));
}

TEST(LUDecompose, RandomMatricesSatisfyPAEqualsLU) {
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> value(-10, 10);
    for (int n = 1; n <= 6; ++n) {
        TKVZMatrix a(n, n), L, U, P, pa, lu;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                a.Data[i][j] = value(generator);
        ASSERT_TRUE(a.LUDecompose(L, U, P));
        // P holds the row exchanges, so it multiplies a from the left; comparing the products
        // needs no known factors.
        P.Multiply(a, pa);
        L.Multiply(U, lu);
        EXPECT_TRUE(MatrixNear(lu, Contents(pa), 1e-12)) << n;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) {
                // The pivot is the largest element of its column by magnitude, so no factor below
                // the diagonal can exceed 1.
                EXPECT_LE(std::abs(L.Data[i][j]), 1.0);
                // Exactly zero, not merely small: rounding residue from the elimination must not
                // remain below the diagonal.
                EXPECT_EQ(U.Data[i][j], 0.0);
            }
    }
}

TEST(Invert, KnownInverseAndRefusals) {
    TKVZMatrix a;
    Fill(a, {{4, 7}, {2, 6}});
    EXPECT_TRUE(a.Invert());
    // The determinant is 4 * 6 - 7 * 2 = 10, which gives {6, -7} and {-2, 4} over 10.
    EXPECT_TRUE(MatrixNear(a, {{0.6, -0.7}, {-0.2, 0.4}}, 1e-15));

    const TRows singular = {{1, 2}, {2, 4}};
    Fill(a, singular);
    EXPECT_FALSE(a.Invert());
    EXPECT_TRUE(MatrixNear(a, singular));

    const TRows wide = {{1, 2, 3}, {4, 5, 6}};
    Fill(a, wide);
    EXPECT_FALSE(a.Invert());
    EXPECT_TRUE(MatrixNear(a, wide));

    // An empty matrix is its own inverse.
    TKVZMatrix empty;
    EXPECT_TRUE(empty.Invert());
    EXPECT_EQ(empty.Rows, 0);
    EXPECT_EQ(empty.Cols, 0);
    TKVZMatrix L, U, P;
    EXPECT_TRUE(empty.LUDecompose(L, U, P));
    EXPECT_EQ(U.Rows, 0);
}

TEST(Invert, OverflowLeavesSelfUnchanged) {
    // The tiny pivot is accepted; the inverse of U overflows.
    const TRows tiny = {{1e-310, 0}, {0, 1e-310}};
    TKVZMatrix a;
    Fill(a, tiny);
    // 1 / 1e-310 is 1e310, beyond the largest double of about 1.8e308, so this is a fault and not
    // a false result.
    EXPECT_EQ(FaultOf([&] { a.Invert(); }), OverflowMessage);
    EXPECT_TRUE(MatrixNear(a, tiny));
}

TEST(InvertTriangular, ReadsOnlyItsTriangle) {
    TKVZMatrix lower, upper;
    // The 9 lies outside the triangle: it must not affect the result, and a zero takes its place.
    // The element below the diagonal becomes -4 * 0.5 / 4 = -0.5.
    Fill(lower, {{2, 9}, {4, 4}});
    EXPECT_TRUE(lower.InvertLower());
    EXPECT_TRUE(MatrixNear(lower, {{0.5, 0}, {-0.5, 0.25}}));
    Fill(upper, {{2, 4}, {9, 4}});
    EXPECT_TRUE(upper.InvertUpper());
    EXPECT_TRUE(MatrixNear(upper, {{0.5, -0.5}, {0, 0.25}}));

    // The zero comes second on the diagonal, so a routine that stored the first reciprocal before
    // finding it would fail the comparison.
    const TRows zeroDiagonal = {{1, 2}, {3, 0}};
    for (bool lowerPart : {true, false}) {
        TKVZMatrix m;
        Fill(m, zeroDiagonal);
        EXPECT_FALSE(lowerPart ? m.InvertLower() : m.InvertUpper());
        EXPECT_TRUE(MatrixNear(m, zeroDiagonal));
    }
    TKVZMatrix wide(2, 3);
    EXPECT_FALSE(wide.InvertLower());
    EXPECT_FALSE(wide.InvertUpper());
    EXPECT_EQ(wide.Cols, 3);
}

TEST(Invert, AgreesWithEigenOnRandomWellConditionedMatrices) {
    std::mt19937 generator(42);
    std::uniform_real_distribution<double> value(-1, 1);
    for (int n = 1; n <= 6; ++n) {
        for (int trial = 0; trial < 20; ++trial) {
            // Diagonally dominant, so well conditioned.
            Eigen::MatrixXd reference(n, n);
            TKVZMatrix a(n, n), original(n, n);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    // The diagonal is pushed away from zero by n, in either direction. For n = 3
                    // its magnitude is at least 2, while the two other elements of the row add up
                    // to at most 2.
                    const double v =
                        value(generator) + (i == j ? n * (value(generator) < 0 ? -1 : 1) : 0);
                    reference(i, j) = v;
                    a.Data[i][j] = v;
                    original.Data[i][j] = v;
                }
            ASSERT_TRUE(a.Invert());
            const Eigen::MatrixXd inverse = reference.inverse();
            TKVZMatrix product;
            // Invert has overwritten a, so the product needs the separate copy; it checks the
            // inverse without relying on Eigen.
            original.Multiply(a, product);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    EXPECT_NEAR(a.Data[i][j], inverse(i, j), 1e-12) << n << " " << trial;
                    EXPECT_NEAR(product.Data[i][j], i == j ? 1.0 : 0.0, 1e-12);
                }
        }
    }
}

TEST(LUDecompose, OverflowInTheEliminationLeavesWhatWasWritten) {
    // Pivot 1 (the tie keeps the upper row), m = 1; U[1][1] = -1.7e308 - 1.7e308 overflows.
    // L, U and P are re-dimensioned, U holds the copy of self, and neither m, the diagonal of L
    // nor P has been written.
    const TRows a = {{1, 1.7e308}, {1, -1.7e308}};
    TKVZMatrix A, L, U, P;
    Fill(A, a);
    // A 1 x 1 matrix holding 7 shows afterwards that P was re-dimensioned and cleared before the
    // fault.
    Fill(P, {{7}});
    EXPECT_EQ(FaultOf([&] { A.LUDecompose(L, U, P); }), OverflowMessage);
    EXPECT_TRUE(MatrixNear(U, a));
    EXPECT_TRUE(MatrixNear(L, {{0, 0}, {0, 0}}));
    EXPECT_TRUE(MatrixNear(P, {{0, 0}, {0, 0}}));
    EXPECT_TRUE(MatrixNear(A, a));
}

// A diagonal element so small that its reciprocal overflows: a fault, and self unchanged.
struct TTinyPivotCase {
    const char* Name;
    TRows A;
    // The three inversions share this signature, so one test body can run each of them.
    bool (TKVZMatrix::*Operation)();
};

class TinyPivot : public ::testing::TestWithParam<TTinyPivotCase> {};

TEST_P(TinyPivot, OverflowsAndLeavesSelfUnchanged) {
    const TTinyPivotCase& c = GetParam();
    TKVZMatrix m;
    Fill(m, c.A);
    EXPECT_EQ(FaultOf([&] { (m.*c.Operation)(); }), OverflowMessage);
    EXPECT_TRUE(MatrixNear(m, c.A));
}

INSTANTIATE_TEST_SUITE_P(
    Invert, TinyPivot,
    ::testing::Values(
        TTinyPivotCase{"InvertLower", {{2, 0}, {1, 1e-310}}, &TKVZMatrix::InvertLower},
        TTinyPivotCase{"InvertUpper", {{1e-310, 1}, {0, 2}}, &TKVZMatrix::InvertUpper},
        // The pivot is the larger of the column's elements, still tiny; 1 / U's first diagonal
        // element overflows.
        TTinyPivotCase{"Invert", {{1e-310, 1}, {1e-311, 1}}, &TKVZMatrix::Invert}),
    [](const auto& row) { return std::string(row.param.Name); });
