#include "KVZMatrix.h"
#include "TestHelpers.h"
#include "TestSeed.h"
#include "twins/MatrixDifference.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <string>

TEST(Matrix, ShapesStartAsPositiveZeros) {
    TKVZMatrix empty;
    EXPECT_EQ(empty.Rows, 0);
    EXPECT_EQ(empty.Cols, 0);
    EXPECT_EQ(empty.Norm(), 0.0);
    empty.Scale(3); // touches nothing

    TKVZMatrix m(2, 3);
    EXPECT_TRUE(MatrixNear(m, {{0, 0, 0}, {0, 0, 0}}));
    EXPECT_FALSE(std::signbit(m.Data[1][2]));

    Fill(m, {{1, -0.0, 3}, {4, 5, 6}});
    m.SetSize(2, 3);
    EXPECT_TRUE(MatrixNear(m, {{0, 0, 0}, {0, 0, 0}}));
    EXPECT_FALSE(std::signbit(m.Data[0][1]));

    TKVZMatrix tall(3, 0); // r x 0: r empty rows
    EXPECT_EQ(tall.Rows, 3);
    EXPECT_EQ(tall.Cols, 0);
    EXPECT_EQ(tall.Norm(), 0.0);
}

TEST(Matrix, NegativeShapeIsARangeErrorAndChangesNothing) {
    TKVZMatrix m;
    Fill(m, {{1, 2}, {3, 4}});
    EXPECT_THROW(m.SetSize(-1, 2), ERangeError);
    EXPECT_THROW(m.SetSize(2, -1), ERangeError);
    EXPECT_TRUE(MatrixNear(m, {{1, 2}, {3, 4}}));
    EXPECT_THROW(TKVZMatrix(-3, 1), ERangeError);
}

TEST(Matrix, ShapeBeyondMemoryLeavesAnEmptyMatrix) {
    TKVZMatrix m;
    Fill(m, {{1, 2}});
    EXPECT_THROW(m.SetSize(2147483647, 2147483647), std::bad_alloc);
    // 2^61 - 2 elements pass the count check; rounding their bytes up must not wrap around.
    EXPECT_THROW(m.SetSize(2147483646, 1073741825), std::bad_alloc);
    EXPECT_EQ(m.Rows, 0);
    EXPECT_EQ(m.Cols, 0);
    EXPECT_EQ(m.Norm(), 0.0);
}

TEST(Matrix, NormIsTheFrobeniusNorm) {
    TKVZMatrix row, column;
    Fill(row, {{3, 4}});
    Fill(column, {{3}, {4}});
    EXPECT_EQ(row.Norm(), 5.0);
    EXPECT_EQ(column.Norm(), 5.0);
    // Each square is summed into a stored double: 1e200 squared overflows there.
    Fill(row, {{1e200, 1}});
    EXPECT_EQ(FaultOf([&] { row.Norm(); }), OverflowMessage);
}

TEST(Matrix, AddNeedsEqualShapesAndDoublesItself) {
    TKVZMatrix a, b;
    Fill(a, {{1, 2, 3}, {4, 5, 6}});
    Fill(b, {{1, 2}, {3, 4}, {5, 6}});
    EXPECT_FALSE(a.Add(b));
    EXPECT_TRUE(MatrixNear(a, {{1, 2, 3}, {4, 5, 6}}));
    EXPECT_TRUE(MatrixNear(b, {{1, 2}, {3, 4}, {5, 6}}));

    EXPECT_TRUE(a.Add(a));
    EXPECT_TRUE(MatrixNear(a, {{2, 4, 6}, {8, 10, 12}}));
}

TEST(Matrix, OverflowKeepsWhatWasStoredSoFar) {
    TKVZMatrix a, b;
    Fill(a, {{1, DBL_MAX, 1}});
    Fill(b, {{1, DBL_MAX, 1}});
    EXPECT_EQ(FaultOf([&] { a.Add(b); }), OverflowMessage);
    EXPECT_TRUE(MatrixNear(a, {{2, DBL_MAX, 1}}));

    Fill(a, {{2, DBL_MAX, 3}});
    EXPECT_EQ(FaultOf([&] { a.Scale(2); }), OverflowMessage);
    EXPECT_TRUE(MatrixNear(a, {{4, DBL_MAX, 3}}));

    // The result is cleared first; the elements before the overflowing one are stored, that one
    // keeps its partial sum and the later ones are still zero.
    TKVZMatrix left, right, result;
    Fill(left, {{1, 0}, {1e300, 1e300}});
    Fill(right, {{1, 1e10}, {1e10, 1}});
    Fill(result, {{7, 7, 7}});
    EXPECT_EQ(FaultOf([&] { left.Multiply(right, result); }), OverflowMessage);
    EXPECT_TRUE(MatrixNear(result, {{1, 1e10}, {1e300, 0}}));
}

TEST(Matrix, MultiplyChecksShapesAndSumsInOrder) {
    TKVZMatrix a, b, result;
    Fill(a, {{1, 2, 3}, {4, 5, 6}});
    Fill(b, {{1, 2, 3}, {4, 5, 6}});
    Fill(result, {{9}});
    EXPECT_FALSE(a.Multiply(b, result));
    EXPECT_TRUE(MatrixNear(result, {{9}}));

    TKVZMatrix at;
    at.Assign(a);
    at.Transpose();
    EXPECT_TRUE(a.Multiply(at, result));
    EXPECT_TRUE(MatrixNear(result, {{14, 32}, {32, 77}}));

    // Rounding after every term, columns ascending: 1e16 + 1 rounds back to 1e16 each time,
    // whereas summing the ones first would give 1e16 + 2.
    Fill(a, {{1e16, 1, 1}});
    Fill(b, {{1}, {1}, {1}});
    EXPECT_TRUE(a.Multiply(b, result));
    EXPECT_EQ(result.Data[0][0], 1e16);

    TKVZMatrix empty2x0(2, 0), empty0x2(0, 2);
    EXPECT_TRUE(empty2x0.Multiply(empty0x2, result));
    EXPECT_TRUE(MatrixNear(result, {{0, 0}, {0, 0}}));
}

TEST(Matrix, MultiplyOddShapesMatchesTheDefinition) {
    // 3 x 5 times 5 x 3: rows and columns that do not pair up.
    TKVZMatrix a(3, 5), b(5, 3), result;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 5; ++k) {
            a.Data[i][k] = i * 5 + k + 1;
            b.Data[k][i] = (k + 1) * (i - 1);
        }
    ASSERT_TRUE(a.Multiply(b, result));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double expected = 0;
            for (int k = 0; k < 5; ++k)
                expected += a.Data[i][k] * b.Data[k][j];
            EXPECT_EQ(result.Data[i][j], expected) << i << "," << j;
        }
}

TEST(Matrix, AssignAndTransposeCopyBits) {
    TKVZMatrix source, copy;
    Fill(source, {{-0.0, 1, 2}, {3, 4, 5}});
    Fill(copy, {{8}});
    copy.Assign(source);
    EXPECT_TRUE(SameBits(copy.Data[0][0], -0.0));
    EXPECT_TRUE(MatrixNear(copy, Contents(source)));

    copy.Transpose();
    EXPECT_TRUE(MatrixNear(copy, {{-0.0, 3}, {1, 4}, {2, 5}}));
    EXPECT_TRUE(SameBits(copy.Data[0][0], -0.0));

    TKVZMatrix empty;
    empty.Transpose();
    EXPECT_EQ(empty.Rows, 0);
    EXPECT_EQ(empty.Cols, 0);
}

// Multiply into a result that is one of its operands: the product as if into a third matrix.
struct TAliasCase {
    const char* Name;
    bool IntoLeft; // result is the left operand, else the right one
    TRows Left, Right;
    std::string Fault;
    TRows Expected; // the product, or on a fault what a third matrix would hold
};

class MultiplyAliased : public ::testing::TestWithParam<TAliasCase> {};

TEST_P(MultiplyAliased, GivesWhatAThirdMatrixWouldHold) {
    const TAliasCase& c = GetParam();
    TKVZMatrix left, right;
    Fill(left, c.Left);
    Fill(right, c.Right);
    TKVZMatrix& result = c.IntoLeft ? left : right;
    bool ok = false;
    EXPECT_EQ(FaultOf([&] { ok = left.Multiply(right, result); }), c.Fault);
    EXPECT_EQ(ok, c.Fault.empty());
    EXPECT_TRUE(MatrixNear(result, c.Expected));
    // The other operand is untouched.
    EXPECT_TRUE(MatrixNear(c.IntoLeft ? right : left, c.IntoLeft ? c.Right : c.Left));
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, MultiplyAliased,
    ::testing::Values(
        TAliasCase{"IntoLeft", true, {{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}, "", {{19, 22}, {43, 50}}},
        TAliasCase{
            "IntoRight", false, {{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}, "", {{19, 22}, {43, 50}}},
        // A new shape: 1 x 2 times 2 x 3 into the left operand.
        TAliasCase{"ReshapesTheLeft", true, {{1, 2}}, {{1, 0, 2}, {0, 1, 3}}, "", {{1, 2, 8}}},
        // Element (0, 1) overflows: (0, 0) is stored, (0, 1) keeps its first term, the rest 0.
        TAliasCase{"OverflowKeepsThePartialProduct",
                   true,
                   {{1, 1}, {2, 2}},
                   {{1, 1e308}, {1, 1e308}},
                   OverflowMessage,
                   {{2, 1e308}, {0, 0}}}),
    [](const auto& row) { return std::string(row.param.Name); });

// The products, the inversions and the transposes against their literal twins, bit for bit: every
// shape up to 3 x 3 on either side, across the sizes held in the matrix itself (up to four rows
// and four elements) and the allocated ones, into a third matrix or an operand, elements of every
// kind now and then, so that a sum overflows or turns invalid at any term.
TEST(MatrixTwin, ProductsMatchTheLiteralOnes) {
    TTwinRandom g(TestSeed(41));
    for (int c = 0; c < TwinCases(3000); ++c) {
        const auto rows = static_cast<std::int32_t>(g.Int(0, 3));
        const auto inner = static_cast<std::int32_t>(g.Int(0, 3));
        const auto cols = static_cast<std::int32_t>(g.Int(0, 3));
        const std::int32_t otherRows =
            g.Chance(10) ? static_cast<std::int32_t>(g.Int(0, 3)) : inner;
        const int wild = static_cast<int>(g.Int(0, 30));
        double left[9], right[9];
        for (double* elements : {left, right})
            for (int i = 0; i < 9; ++i)
                elements[i] = g.Int(0, 99) < wild
                                  ? MatrixEntry(g)
                                  : g.Value(static_cast<int>(g.Int(-3, 3)), g.Bits());
        const std::string difference =
            MultiplyDifference(rows, inner, left, otherRows, cols, right);
        ASSERT_EQ(difference, "") << "case " << c;
    }
}

TEST(MatrixTwin, InversionsMatchTheLiteralOnes) {
    TTwinRandom g(TestSeed(43));
    for (int c = 0; c < TwinCases(2000); ++c) {
        const auto n = static_cast<std::int32_t>(g.Int(0, 5));
        double elements[25];
        const int wild = static_cast<int>(g.Int(0, 20));
        for (double& e : elements)
            e = g.Int(0, 99) < wild ? MatrixEntry(g)
                                    : g.Value(static_cast<int>(g.Int(-3, 3)), g.Bits());
        if (n > 1 && g.Chance(20)) {
            // Pivots tied in magnitude: the upper row's must be kept.
            for (std::int32_t i = 1; i < n; ++i)
                if (g.Chance(50))
                    elements[i * n] = g.Sign() * elements[0];
        } else if (n > 1 && g.Chance(25)) {
            // Singular: a zero column, or two rows the same.
            const auto k = g.Int(1, n - 1);
            for (std::int32_t i = 0; i < n; ++i)
                if (g.Chance(50))
                    elements[i * n + k] = g.Sign() * 0.0;
                else
                    elements[k * n + i] = elements[i];
        }
        const std::string difference = InversionDifference(n, elements);
        ASSERT_EQ(difference, "") << "case " << c;
    }
}
