// The core gives the same bits whatever x87 control word it finds on the thread: a Windows
// thread may start with 53-bit precision, and a library may leave another rounding mode set.
#include "KVZAnalyses.h"
#include "KVZConvert.h"
#include "KVZPlatform.h"
#include "KVZTrace.h"
#include "KVZTrig.h"
#include "TestHelpers.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

#ifdef DEMOBIVISTA_X87
// Writes the bit pattern as an integer, so that a difference in the last bit or in the sign of
// zero shows, which rounded decimal output could hide.
std::string Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return std::to_string(bits) + " ";
}

std::string Bits(TExtended value) {
    const TExtendedBits bits = BitsOf(value);
    return std::to_string(bits.Significand) + ":" + std::to_string(bits.SignExponent) + " ";
}

// A little of everything the core computes, written exactly.
std::string Workload() {
    std::string out;
    // The fourth text is 2^64 + 1, halfway between two values with a 64-bit significand, so a
    // leftover rounding mode could change its result.
    for (const char* text : {"0,1", "2,0", "-7,25E-3", "1,8446744073709551617E19", "1E4000"})
        out += Bits(StrToFloat(text, ","));
    for (const double angle : {0.5, 2.0, -3.0, 1e5, 1e22, 1e300}) {
        TExtended sine, cosine;
        ExtendedSinCos(angle, sine, cosine);
        out += Bits(sine) + Bits(cosine) + Bits(ExtendedAtan(angle));
    }
    TKVZMatrix a, b, c;
    // The product (1 + 2^-29)(1 + 2^-30) has a last term of 2^-59 and needs 60 significant bits:
    // it fits a 64-bit significand but not a 53-bit one, so reduced precision can show in the
    // result.
    Fill(a, {{0x1.478bd3c2cf912p+0, -(1 + 0x1p-29)}, {0x1.4e74ea48615cdp+0, 1}});
    Fill(b, {{0x1.d5647e42556d4p+0, 1}, {1 + 0x1p-30, 0x1.f583bf6848244p+0}});
    a.Multiply(b, c);
    c.Add(a);
    c.Scale(0x1.f583bf6848244p+0);
    out += Bits(c.Norm());
    c.Invert();
    double eigenvalue = 0;
    TKVZMatrix V;
    c.PowerIteration(eigenvalue, V, 0);
    for (const auto& row : Contents(c))
        for (const double x : row)
            out += Bits(x);
    out += Bits(eigenvalue) + Bits(V.Data[0][0]) + Bits(V.Data[1][0]);

    // A fresh generator with a fixed seed gives each call the same draws, so two workloads cannot
    // differ merely because the random sequence moved on.
    TKVZRandom random(17);
    TKVZBitmap bitmap(300, 300);
    TKVZCloud cloud1, cloud2;
    SampleCloud(MakeEllipse(150, 150, 100, 20, 0.5), 300, cloud1, bitmap, Cloud1Style, random);
    SampleCloud(MakeEllipse(100, 250, 100, 30, 2.0), 300, cloud2, bitmap, Cloud2Style, random);
    for (std::size_t i = 0; i < cloud1.Count(); i += 7)
        out += Bits(cloud1[i].X) + Bits(cloud2[i].Y);
    const TKVZSegment acp = PrincipalAxis(cloud1, cloud2);
    const TKVZSegment afd = DiscriminantAxis(cloud1, cloud2);
    for (const auto v : {acp.X1, acp.Y1, acp.X2, acp.Y2, afd.X1, afd.Y1, afd.X2, afd.Y2})
        out += std::to_string(v) + " ";
    return out;
}
#endif

struct TControlWord {
    const char* Name;
    // The words in the table end in 7F, which masks the six x87 exceptions: loading one changes
    // precision or rounding without making arithmetic trap.
    std::uint16_t Word;
};

// Precision bits 8-9 (00 = 24, 10 = 53, 11 = 64 bits), rounding bits 10-11.
const TControlWord ControlWords[] = {
    {"Precision53Bits", 0x027F}, {"Precision24Bits", 0x007F},         {"TowardZero", 0x0F7F},
    {"Upward", 0x0B7F},          {"Precision53BitsDownward", 0x067F},
};

class ControlWord : public ::testing::TestWithParam<TControlWord> {
protected:
#ifdef DEMOBIVISTA_X87
    static std::uint16_t Read() {
        std::uint16_t word;
        __asm__ volatile("fnstcw %0" : "=m"(word));
        return word;
    }
    static void Write(std::uint16_t word) {
        __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
    }
    void SetUp() override {
        Saved = Read();
    }
    // Runs even when a test body stops early, so a changed word does not reach the next test.
    void TearDown() override {
        Write(Saved);
    }
    std::uint16_t Saved = 0;
#endif
};

} // namespace

TEST_P(ControlWord, SameBitsAndTheWordIsLeftAsFound) {
#ifdef DEMOBIVISTA_X87
    // The reference run comes first, under the word the thread already had. The word is read
    // straight after the second run, then the saved one is put back before the expectations, so
    // that comparing and reporting do not run under the altered settings.
    const std::string expected = Workload();
    Write(GetParam().Word);
    const std::string actual = Workload();
    const std::uint16_t after = Read();
    Write(Saved);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(after, GetParam().Word);
#else
    GTEST_SKIP() << "no x87 here";
#endif
}

INSTANTIATE_TEST_SUITE_P(Found, ControlWord, ::testing::ValuesIn(ControlWords),
                         [](const auto& row) { return std::string(row.param.Name); });
