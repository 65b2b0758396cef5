// Results whose bits only the program's arithmetic gives: every expression evaluated with a
// 64-bit significand, then rounded to a double when it is stored. Evaluating in double, or with
// a wider significand, gives other bits in each of these.
#include "KVZMatrix.h"
#include "TestHelpers.h"

namespace {

struct TPinned {
    const char* Name;
    double Expected;
    double (*Compute)();
};

const TPinned Cases[] = {
    // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60 is exact with 64 bits; in double the 2^-60 is lost and
    // the sum cancels to 0.
    {"ProductAndSumInMultiply", 0x1p-60,
     [] {
         TKVZMatrix a, b, c;
         Fill(a, {{-(1 + 0x1p-29), 1 + 0x1p-30}});
         Fill(b, {{1}, {1 + 0x1p-30}});
         a.Multiply(b, c);
         return c.Data[0][0];
     }},
    // 1 + 2^-53 + 2^-65 rounds to the midpoint 1 + 2^-53 with 64 bits, which then rounds to
    // even: 1. Rounded once, it is 1 + 2^-52.
    {"SumOnATieInAdd", 1.0,
     [] {
         TKVZMatrix a, b;
         Fill(a, {{1}});
         Fill(b, {{0x1.001p-53}});
         a.Add(b);
         return a.Data[0][0];
     }},
    // The exact product lies just above a double's midpoint and rounds onto it with 64 bits.
    {"ProductOnATieInScale", 0x1.40d69b702e80ap+1,
     [] {
         TKVZMatrix a;
         Fill(a, {{0x1.478bd3c2cf912p+0}});
         a.Scale(0x1.f583bf6848244p+0);
         return a.Data[0][0];
     }},
    // The elimination factor m = U[1][0] / pivot, stored: ...356p-1 after 64 bits, ...357p-1
    // when rounded once or from 113 bits.
    {"QuotientInLUDecompose", 0x1.6cd0d9d257356p-1,
     [] {
         TKVZMatrix a, L, U, P;
         Fill(a, {{0x1.d5647e42556d4p+0, 0}, {0x1.4e74ea48615cdp+0, 1}});
         a.LUDecompose(L, U, P);
         return L.Data[1][0];
     }},
};

} // namespace

class Precision : public ::testing::TestWithParam<TPinned> {};

TEST_P(Precision, SixtyFourBitEvaluationThenStoredAsDouble) {
    const TPinned& c = GetParam();
    const double actual = c.Compute();
    EXPECT_TRUE(SameBits(actual, c.Expected))
        << std::hexfloat << actual << ", expected " << c.Expected;
}

INSTANTIATE_TEST_SUITE_P(Pinned, Precision, ::testing::ValuesIn(Cases),
                         [](const auto& row) { return std::string(row.param.Name); });
