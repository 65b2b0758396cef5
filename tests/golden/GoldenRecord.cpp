// Runs the core's public functions on a fixed workload and writes every result exactly: doubles
// as hexadecimal floating point built from their bits, 80-bit values as the double nearest them
// plus the exact remainder, integers in decimal, faults by their message. The output depends on
// nothing but the core's arithmetic, so it must be the same on every platform and compiler.
//
//   golden_record            the record, on standard output
//   golden_record --extended a longer workload of the same kinds, for comparing platforms
#include "KVZAnalyses.h"
#include "KVZBitmap.h"
#include "KVZConvert.h"
#include "KVZErrors.h"
#include "KVZFloat.h"
#include "KVZMatrix.h"
#include "KVZModel.h"
#include "KVZRandom.h"
#include "KVZTrace.h"
#include "TestModel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Holds the whole record until main writes it in one go at the end, so an exception that Guard
// doesn't catch leaves standard output empty. The order of the Line calls is the order of the
// record.
std::string Out;

void Line(const std::string& text) {
    Out += text;
    Out += '\n';
}

// C99 hexadecimal form from the bits alone, so that no C library's printf is involved.
std::string Hex(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string text = (bits >> 63) ? "-" : "";
    // The eleven exponent bits sit above the 52 fraction bits. A field of 0x7FF marks infinity or
    // NaN, and 0 marks zero or a subnormal. A NaN keeps its sign in the text, but its payload is
    // dropped.
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF)
        return text + (fraction ? "nan" : "inf");
    if (exponent == 0 && fraction == 0)
        return text + "0x0p+0";
    text += exponent == 0 ? "0x0" : "0x1";
    if (fraction != 0) {
        static const char Digits[] = "0123456789abcdef";
        std::string digits;
        // The 52 fraction bits give thirteen hex digits, highest first. For 1.5 the digits are 8
        // followed by twelve zeros, which the trimming below cuts to 8, giving 0x1.8p+0.
        for (int shift = 48; shift >= 0; shift -= 4)
            digits += Digits[(fraction >> shift) & 0xF];
        // Ends before the string is empty, because a nonzero fraction has at least one nonzero
        // digit.
        while (digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    // Subnormals share the power -1022 and have a leading 0 instead of 1; for the others the bias
    // of 1023 is taken off the exponent field.
    const int power = exponent == 0 ? -1022 : exponent - 1023;
    return text + "p" + (power < 0 ? "-" : "+") + std::to_string(power < 0 ? -power : power);
}

// An 80-bit value exactly: the double nearest it and what is left over (a 64-bit significand
// exceeds a double's by 11 bits, so the remainder is itself a double), both times 2^k where the
// value lies beyond the double range.
std::string HexExtended(TExtended value) {
    if (value != value)
        return "nan";
    // Apart from zero, only an infinity equals its own half. It has to be caught before the
    // scaling below, since multiplying an infinity by 2^-1000 leaves it infinite and the first
    // loop would never end.
    if (value != 0 && value * 0.5 == value)
        return value > 0 ? "inf" : "-inf";
    int power = 0;
    const TExtended down = 0x1p-1000;
    const TExtended up = 0x1p+1000;
    // Brings the value into the double range by powers of two, which change the exponent and not
    // the significand. 2^3000 takes three passes and comes out as 0x1p+0 *2^3000.
    while (value >= 0x1p+1000 || value <= -0x1p+1000) {
        value = value * down;
        power += 1000;
    }
    // The limit is 2^-900 and not the end of the double range, so that the remainder, some 64 bits
    // further down, is still a normal double. A value raised here ends below 2^1000, so it never
    // needs the first loop again.
    while (value != 0 && value < 0x1p-900 && value > -0x1p-900) {
        value = value * up;
        power -= 1000;
    }
    const double high = FloatStore(value);
    // The subtraction is done in TExtended, because high is only the rounded value and the
    // difference holds the bits the rounding lost. A remainder of zero is left out of the text.
    const double low = FloatStore(value - static_cast<TExtended>(high));
    return Hex(high) + (low == 0 ? "" : " " + Hex(low)) +
           (power == 0 ? "" : " *2^" + std::to_string(power));
}

// Runs f; a fault is written as its message in brackets.
std::string Guard(const std::function<std::string()>& f) {
    // Only EKVZError becomes text, so the wording of a fault is part of the record and a changed
    // message shows up as a difference. Any other exception passes through and ends the program,
    // as main has no handler.
    try {
        return f();
    } catch (const EKVZError& error) {
        return std::string("fault: ") + error.what();
    }
}

// The workload's own numbers, independent of the core's generator.
class TWorkloadRandom {
public:
    // The seed is the entire state, so equal seeds give equal workloads. Each section makes its
    // own generator, and extra draws in one section leave the others unchanged.
    explicit TWorkloadRandom(std::uint64_t seed) : State(seed) {}
    std::uint64_t Next() {
        // One step of SplitMix64: the state moves on by a fixed odd constant and a mixed copy of
        // it is returned. The arithmetic is unsigned, so overflow wraps modulo 2^64 in the same
        // way on every platform.
        std::uint64_t z = (State += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A double in [1, 2) with all 52 fraction bits random, times 2^power.
    double Significand(int power) {
        // Twelve bits are shifted out to make room for the sign and exponent, so the result is
        // positive. The power must stay between -1022 and 1023, or the exponent field no longer
        // describes a normal number; the callers here stay between -20 and 19.
        std::uint64_t bits = (Next() >> 12) | (static_cast<std::uint64_t>(1023 + power) << 52);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Gives 0 to bound - 1. The bound must be positive: zero would divide by zero, and a negative
    // one would turn into a huge unsigned number.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }

private:
    std::uint64_t State;
};

// ---------------------------------------------------------------------------------------------
// Text conversions

void WholeNumbers() {
    Line("# StrToInt");
    // Covers both sides of the 32-bit limits, the hexadecimal prefixes with and without digits,
    // lone signs, and blanks before, after and inside the number. The quotes around each text in
    // the record make the blanks visible.
    const char* texts[] = {"0",           "1000",
                           "-1",          "+5",
                           "  42",        "2147483647",
                           "2147483648",  "-2147483648",
                           "-2147483649", "$FF",
                           "xff",         "X7fffffff",
                           "0x80000000",  "0XFFFFFFFF",
                           "-$1",         "-0x80000000",
                           "$100000000",  "",
                           " ",           "-",
                           "+",           "$",
                           "0x",          "12 ",
                           "1 2",         "abc",
                           "0x1G",        "00012",
                           "-0",          "$-1",
                           "x",           "0X",
                           " -$10",       "\t1",
                           "+-1",         "0x0000000000000001",
                           "99999999999", "-00000000002147483648"};
    for (const char* text : texts)
        Line("int '" + std::string(text) + "' " +
             Guard([&] { return std::to_string(StrToInt(text)); }));
}

// The inner Guard covers only the store to double. A text such as 1E309, which fits 80 bits but
// not a double, can therefore still show its parsed value next to the outcome of storing it.
void Real(std::string_view text, std::string_view separator) {
    Line("real " + std::string(separator) + " '" + std::string(text) + "' " + Guard([&] {
             const TExtended value = StrToFloat(text, separator);
             return HexExtended(value) + " stored " + Guard([&] { return Hex(FloatStore(value)); });
         }));
}

void Reals(bool extended) {
    Line("# StrToFloat");
    const char* texts[] = {
        "0,5", "2,0", "0.5", ",", ".", "-,5", "1E", "1e3", "1E+3", "1e-3", "  3,25  ", "1,2,3",
        "1 000", "+,", "-", "", " ", "e5", ",e5", "1,5e", "1,5e-", "1,5e+", "0,1", "0,3", "-0",
        "-0,0", "1,", ",5", "5,,", "1e2e3", "1E0010", "0x10", "1,5 x", "12345678901234567890123",
        // near the ends of the 80-bit range and beyond the double's
        "1,189731495357231765060E4932", "1,18973149535723176502E4932", "1E4933", "-1E4933", "1E309",
        "-1E309", "1,7976931348623157E308", "1,7976931348623159E308", "1E-5000", "1E-320",
        "3,6451995318824746025E-4951", "1E-4950", "1E-4951",
        // a 64-bit rounding that lands on a double's midpoint: stored twice rounded
        "9007199254740993,0001", "9007199254740993", "9007199254740995", "0,30000000000000001",
        // exactly between two 64-bit values: ties to even
        "18446744073709551617", "18446744073709551619",
        "1,00000000000000000005421010862427522170037264004349708557128906250",
        "1,00000000000000000016263032587282566510111792013049125671386718750",
        "1000000000000000000000000000000000000000000000000000000000000000000000001e-73"};
    // Every text is read with both separators, so one written for the comma also records what the
    // function does when the point is expected, and the other way round.
    for (const char* text : texts) {
        Real(text, ",");
        Real(text, ".");
    }
    // Decimal texts with many digits, in both notations.
    TWorkloadRandom random(11);
    // The longer run uses the same seed and only draws further, so its first 200 texts are those
    // of the short run.
    const int count = extended ? 4000 : 200;
    for (int n = 0; n < count; ++n) {
        std::string text = random.Below(4) == 0 ? "-" : "";
        // One to twenty digits go before the comma and none to 24 after it, often more than a
        // 64-bit significand can hold, so the rounding of the conversion is exercised. The comma
        // is written even when no digit follows it.
        const int before = 1 + random.Below(20);
        for (int i = 0; i < before; ++i)
            text += static_cast<char>('0' + random.Below(10));
        text += ',';
        const int after = random.Below(25);
        for (int i = 0; i < after; ++i)
            text += static_cast<char>('0' + random.Below(10));
        // Half of the texts, on average, get an exponent from -350 to 349, which reaches past both
        // ends of the double range but stays well inside the 80-bit one.
        if (random.Below(2) == 0)
            text += "E" + std::to_string(random.Below(700) - 350);
        Real(text, ",");
    }
}

// ---------------------------------------------------------------------------------------------
// Checked arithmetic

void Arithmetic(const char* name, double a, double b) {
    // Both operands are widened first, so each operation below is carried out in TExtended and
    // rounded to a double only by FloatStore. The record shows the value before and after that
    // second rounding.
    const TExtended x = a;
    const TExtended y = b;
    Line(std::string("arith ") + name + " " + Hex(a) + " " + Hex(b));
    Line("  + " + HexExtended(x + y) + " stored " + Guard([&] { return Hex(FloatStore(x + y)); }));
    Line("  - " + HexExtended(x - y) + " stored " + Guard([&] { return Hex(FloatStore(x - y)); }));
    Line("  * " + HexExtended(x * y) + " stored " + Guard([&] { return Hex(FloatStore(x * y)); }));
    // The division itself is inside the Guard, unlike the sums and products above, because
    // FloatDivide can fault before there is a quotient to show. The nested Guard then catches a
    // quotient that exists but can't be stored.
    Line("  / " + Guard([&] {
             const TExtended q = FloatDivide(x, y);
             return HexExtended(q) + " stored " + Guard([&] { return Hex(FloatStore(q)); });
         }));
    Line("  sqrt " + Guard([&] {
             const TExtended r = FloatSqrt(x);
             return HexExtended(r) + " stored " + Hex(FloatStore(r));
         }));
    Line("  trunc " + Guard([&] { return std::to_string(FloatTrunc(x)); }) + " " +
         Guard([&] { return std::to_string(FloatTrunc(x * y)); }));
    // Prints exactly one sign for ordered operands and none if either is a NaN. The last part
    // compares two computed 80-bit values that were never stored as doubles.
    Line(std::string("  compare ") + (x < y ? "<" : "") + (x == y ? "=" : "") + (x > y ? ">" : "") +
         (x * y <= x + y ? " le" : " gt"));
}

void CheckedArithmetic(bool extended) {
    Line("# arithmetic");
    // Sums and products whose 64-bit rounding lands on a double's midpoint, and quotients whose
    // twice-rounded result differs from a single rounding.
    Arithmetic("add-tie", 1.0, 0x1.001p-53);
    Arithmetic("mul-tie", 0x1.478bd3c2cf912p+0, 0x1.f583bf6848244p+0);
    Arithmetic("mul-tie", 0x1.b5c80dea68571p+0, 0x1.0fc2998a33b0ep+0);
    Arithmetic("div-twice", 0x1.4e74ea48615cdp+0, 0x1.d5647e42556d4p+0);
    Arithmetic("div-twice", 0x1.9bce96ebe3ed5p+0, 0x1.25865e7faa8fcp+0);
    // The exact product is 1 + 2^-31 + 2^-64, one bit too long for a 64-bit significand. The last
    // term is half a unit in the last place, so ties-to-even drops it.
    Arithmetic("square-64", 1 + 0x1p-32, 1 + 0x1p-32);
    Arithmetic("cancel", 1 + 0x1p-30, -(1 + 0x1p-29));
    // The sum is just under 2^1025: too large for a double, but an ordinary 80-bit value. It is
    // therefore shown exactly while storing it overflows.
    Arithmetic("huge", 0x1.fffffffffffffp+1023, 0x1.fffffffffffffp+1023);
    Arithmetic("tiny", 0x1p-1074, 0x1p-1074);
    Arithmetic("denormal", 0x1.8p-1070, 3.0);
    Arithmetic("zero", 0.0, 0.0);
    Arithmetic("signed-zero", -0.0, 5.0);
    Arithmetic("negative", -2.5, 0.0);
    // The literal rounds to 2^63 as a double, one more than the largest 64-bit integer. The next
    // case is -2^63, which is the smallest one and still fits.
    Arithmetic("int-range", 9223372036854775807.0, 1.0);
    Arithmetic("int-range", -9223372036854775808.0, 1.0);
    Arithmetic("halves", 2.5, -3.5);
    Arithmetic("store-edge", 0x1.fffffffffffffp+1023, 1 + 0x1p-53);
    // Infinities and NaNs exist only inside an expression: each is caught where it is stored,
    // truncated or compared.
    TExtended grown = 1e308;
    // Squaring gives about 1e616, 1e1232, 1e2464 and 1e4928. The fifth pass passes the 80-bit
    // limit of about 1.19e4932 and yields infinity, which the sixth keeps.
    for (int i = 0; i < 6; ++i)
        grown = grown * grown;
    // Infinity minus infinity is a NaN, so this relies on the loop above having overflowed.
    const TExtended nan = grown - grown;
    Line("infinite " + Guard([&] { return Hex(FloatStore(grown)); }) + " " +
         Guard([&] { return std::to_string(FloatTrunc(grown)); }) + " " +
         Guard([&] { return std::to_string(FloatTrunc(-grown)); }));
    Line("nan " + Guard([&] { return Hex(FloatStore(nan)); }) + " " +
         Guard([&] { return std::to_string(FloatTrunc(nan)); }) + " " +
         Guard([&] { return HexExtended(FloatSqrt(nan)); }) + " " +
         Guard([&] { return HexExtended(FloatDivide(nan, 0.0)); }) +
         (nan == nan ? " equal" : " unordered"));

    TWorkloadRandom random(7);
    const int count = extended ? 20000 : 120;
    for (int n = 0; n < count; ++n) {
        const double a = random.Significand(random.Below(40) - 20) * (random.Below(2) ? 1 : -1);
        // b is always positive, so the random quotients never meet a zero divisor, while a takes
        // either sign and so also gives the square root negative input.
        const double b = random.Significand(random.Below(40) - 20);
        Arithmetic("random", a, b);
    }
}

// ---------------------------------------------------------------------------------------------
// Matrices

std::string Show(const TKVZMatrix& m) {
    std::string text = std::to_string(m.Rows) + "x" + std::to_string(m.Cols);
    for (int i = 0; i < m.Rows; ++i) {
        text += " [";
        for (int j = 0; j < m.Cols; ++j)
            text += (j ? " " : "") + Hex(m.Data[i][j]);
        text += "]";
    }
    return text;
}

// The width comes from the first row. Later rows must be at least that long, since a shorter one
// would be read past its end. An empty list makes a 0x0 matrix.
void Fill(TKVZMatrix& m, const std::vector<std::vector<double>>& rows) {
    m.SetSize(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
    for (int i = 0; i < m.Rows; ++i)
        for (int j = 0; j < m.Cols; ++j)
            m.Data[i][j] = rows[i][j];
}

std::string Flag(bool value) {
    return value ? "true" : "false";
}

// The outcome of an operation, then the matrix as the operation left it. The two are evaluated
// in this order: the operands of + are not sequenced, and compilers differ in the order.
std::string After(const std::string& outcome, const TKVZMatrix& m, const char* between = " ") {
    return outcome + between + Show(m);
}

// Runs the matrix operations on one pair of inputs. Operations that overwrite their own matrix get
// a copy made with Assign, so a and b keep their values for the next step. The matrix is shown
// after a fault or a false result too, because what a failed operation leaves behind is part of
// the record.
void MatrixCase(const std::string& name, const std::vector<std::vector<double>>& rows,
                const std::vector<std::vector<double>>& other) {
    Line("matrix " + name);
    TKVZMatrix a, b;
    Fill(a, rows);
    Fill(b, other);
    Line("  norm " + Guard([&] { return Hex(a.Norm()); }));
    {
        TKVZMatrix c;
        c.Assign(a);
        Line("  add " + After(Guard([&] { return Flag(c.Add(b)); }), c));
    }
    {
        // The target starts as a 1x1 matrix holding 7, so the record shows whether a
        // multiplication that fails leaves the old contents, clears them or has already resized
        // them.
        TKVZMatrix c;
        c.SetSize(1, 1);
        c.Data[0][0] = 7;
        Line("  multiply " + After(Guard([&] { return Flag(a.Multiply(b, c)); }), c));
        // Here the result goes into the left operand itself, which would go wrong if elements were
        // overwritten while they were still needed.
        TKVZMatrix d;
        d.Assign(a);
        Line("  multiply-aliased " + After(Guard([&] { return Flag(d.Multiply(b, d)); }), d));
    }
    {
        TKVZMatrix c;
        c.Assign(a);
        // Scale has no result to report, so the lambda returns an empty string, and the empty
        // separator keeps a second blank out of the line.
        Line("  scale " + After(Guard([&] {
                                    c.Scale(-0x1.8p-1);
                                    return std::string();
                                }),
                                c, ""));
        c.Assign(a);
        // 5 times 2^1000 still fits a double, but 1e308 times 2^1000 does not. For such a matrix
        // the line shows the fault and how far the scaling had got.
        Line("  scale-huge " + After(Guard([&] {
                                         c.Scale(0x1p+1000);
                                         return std::string();
                                     }),
                                     c));
        c.Assign(a);
        c.Transpose();
        Line("  transpose " + Show(c));
    }
    {
        // L starts as 1x1 while U and P start as constructed, so the lines below show what a
        // failed decomposition does to targets in either state. They are separate statements and
        // thus run after the decomposition.
        TKVZMatrix L, U, P;
        L.SetSize(1, 1);
        Line("  lu " + Guard([&] { return Flag(a.LUDecompose(L, U, P)); }));
        Line("    L " + Show(L));
        Line("    U " + Show(U));
        Line("    P " + Show(P));
    }
    {
        // Each inversion starts from a new copy, as the one before may have changed c. The
        // triangular versions also get matrices that are not triangular, to record what they make
        // of them.
        TKVZMatrix c;
        c.Assign(a);
        Line("  invert " + After(Guard([&] { return Flag(c.Invert()); }), c));
        c.Assign(a);
        Line("  invert-lower " + After(Guard([&] { return Flag(c.InvertLower()); }), c));
        c.Assign(a);
        Line("  invert-upper " + After(Guard([&] { return Flag(c.InvertUpper()); }), c));
    }
    for (double tolerance : {0.0, 0.001, -1.0}) {
        if (tolerance < 0 && a.Rows > 2)
            continue; // the pass limit takes long; two by two suffices
        TKVZMatrix V;
        // A recognisable starting value: if 99 appears in the record, the iteration returned or
        // faulted without setting an eigenvalue.
        double eigenvalue = 99;
        // Kept in its own statement so that eigenvalue and V are final before the line is put
        // together; inside one expression they could be read before the iteration ran.
        const std::string result =
            Guard([&] { return Flag(a.PowerIteration(eigenvalue, V, tolerance)); });
        Line("  power " + Hex(tolerance) + " " + result + " " + Hex(eigenvalue) + " " + Show(V));
    }
}

void Matrices(bool extended) {
    Line("# TKVZMatrix");
    using TRows = std::vector<std::vector<double>>;
    // One such value fits a double, but the sum of two, 2e308, is above the limit of about
    // 1.8e308. The two overflow cases reach that sum, one by multiplying and the other by
    // eliminating the first column.
    const double big = 1e308;
    MatrixCase("empty", {}, {});
    MatrixCase("one", {{5}}, {{-4}});
    MatrixCase("zero-one", {{0}}, {{0}});
    MatrixCase("row-column", {{3, 4}}, {{3}, {4}});
    MatrixCase("symmetric", {{2, 1}, {1, 3}}, {{1, -0.5}, {-0.5, 0.2}});
    MatrixCase("negative-dominant", {{-3, 1}, {1, 1}}, {{4, 7}, {2, 6}});
    MatrixCase("swap", {{0, 1}, {1, 0}}, {{1, 2}, {-1, 3}});
    // The first column holds 1 and -1, equal in magnitude, so the record pins down which row is
    // taken as the pivot when neither is larger.
    MatrixCase("tie", {{1, 2}, {-1, 3}}, {{0, 1}, {1, 0}});
    MatrixCase("singular", {{1, 2}, {2, 4}}, {{0, 1}, {0, 2}});
    MatrixCase("zero-column", {{0, 1}, {0, 2}}, {{1, 2}, {2, 4}});
    MatrixCase("inverse", {{4, 7}, {2, 6}}, {{2, 9}, {4, 4}});
    MatrixCase("lower", {{2, 9}, {4, 4}}, {{2, 4}, {9, 4}});
    MatrixCase("diagonal", {{2, 0}, {0, 1}}, {{1, 0}, {0, 3}});
    MatrixCase("diagonal-3", {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    MatrixCase("normaliser-third", {{2, 0, 1}, {0, 1, 0}, {1, 0, 3}}, {{1}, {2}, {3}});
    MatrixCase("rotation", {{0, -1}, {1, 0}}, {{0, 0}, {0, 0}});
    MatrixCase("non-square", {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}});
    MatrixCase("signed-zero", {{-0.0, 1}, {1, -0.0}}, {{-0.0, 0}, {0, -0.0}});
    MatrixCase("overflow-multiply", {{big, big}, {big, big}}, {{1, 1}, {1, 1}});
    MatrixCase("overflow-lu", {{1, big}, {-1, big}}, {{1, 0}, {0, 1}});
    // 1e-310 is a subnormal double whose reciprocal, about 1e310, is beyond the double range,
    // although the matrix is not singular.
    MatrixCase("tiny-pivot", {{1e-310, 0}, {0, 1}}, {{1e-310, 0}, {0, 1}});
    MatrixCase("tiny-lower", {{1e-310, 0}, {1, 1}}, {{1, 0}, {0, 1e-310}});
    // The exact result is 2^-60: (1 + 2^-30) squared is 1 + 2^-29 + 2^-60, and the first product
    // cancels all but the last term. If the square were rounded to a double before the sum, that
    // term would be lost and the result would be 0.
    MatrixCase("cancel", {{-(1 + 0x1p-29), 1 + 0x1p-30}}, {{1}, {1 + 0x1p-30}});
    MatrixCase("pinned-quotient", {{0x1.d5647e42556d4p+0, 0}, {0, 1}},
               {{0x1.4e74ea48615cdp+0, 0}, {0, 1}});

    TWorkloadRandom random(3);
    const int count = extended ? 400 : 20;
    for (int n = 0; n < count; ++n) {
        const int size = 2 + random.Below(3);
        TRows a(size, std::vector<double>(size)), b(size, std::vector<double>(size));
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j) {
                a[i][j] = random.Significand(random.Below(6) - 3) * (random.Below(2) ? 1 : -1);
                b[i][j] = random.Significand(random.Below(6) - 3) * (random.Below(3) ? 1 : -1);
            }
        if (n % 3 == 0) // symmetric, as the analyses' matrices are
            for (int i = 0; i < size; ++i)
                for (int j = 0; j < i; ++j)
                    a[i][j] = a[j][i];
        MatrixCase("random-" + std::to_string(n), a, b);
    }
}

// ---------------------------------------------------------------------------------------------
// Sampling and the bitmap

// FNV-1a over the bits of every point and pixel: short, and any difference changes it.
class THash {
public:
    // Takes the bytes from the lowest up by shifting, not by reading memory, so the hash doesn't
    // depend on the machine's byte order. It does depend on the order of the values added.
    void Add(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            Value ^= (value >> (8 * i)) & 0xFF;
            Value *= 0x100000001B3ULL;
        }
    }
    // Hashes the bit pattern, so 0.0 and -0.0 count as different although they compare equal.
    void Add(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    std::string Text() const {
        static const char Digits[] = "0123456789abcdef";
        std::string text;
        // Always gives sixteen digits, with leading zeros kept.
        for (int shift = 60; shift >= 0; shift -= 4)
            text += Digits[(Value >> shift) & 0xF];
        return text;
    }

private:
    std::uint64_t Value = 0xCBF29CE484222325ULL;
};

std::string BitmapSummary(const TKVZBitmap& bitmap) {
    THash hash;
    int coloured = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor c = bitmap.Pixel(x, y);
            if (c != clWhite) {
                ++coloured;
                // Packs row, column and colour into one number, with the column from bit 24 and
                // the row from bit 40. The fields stay apart as long as the colour fits 24 bits
                // and the width 16. A mark that moves changes the hash even when the number of
                // coloured pixels stays the same.
                hash.Add(static_cast<std::uint64_t>(y) << 40 | static_cast<std::uint64_t>(x) << 24 |
                         c);
            }
        }
    return "pixels " + std::to_string(coloured) + " " + hash.Text();
}

std::string ShowPoint(const TKVZPoint& p) {
    return Hex(p.X) + " " + Hex(p.Y);
}

void Cloud(const std::string& name, const TKVZEllipse& e, int count, std::uint32_t seed,
           const TKVZMarkStyle& style, int shown) {
    TKVZRandom random(seed);
    TKVZBitmap bitmap(473, 369);
    TKVZCloud cloud;
    // The cloud, the bitmap and the generator live outside the Guard, so whatever was sampled and
    // plotted before a fault is still hashed below.
    const std::string fault = Guard([&] {
        SampleCloud(e, count, cloud, bitmap, style, random);
        return std::string("ok");
    });
    THash hash;
    for (std::size_t i = 0; i < cloud.Count(); ++i) {
        hash.Add(cloud[i].X);
        hash.Add(cloud[i].Y);
    }
    // The generator's next number shows whether sampling used up the expected draws. Two runs with
    // the same points but a different number of draws would differ here.
    Line("cloud " + name + " " + fault + " count " + std::to_string(cloud.Count()) + " points " +
         hash.Text() + " " + BitmapSummary(bitmap) + " next " + std::to_string(random.Next()));
    for (int i = 0; i < shown && static_cast<std::size_t>(i) < cloud.Count(); ++i)
        Line("  " + ShowPoint(cloud[static_cast<std::size_t>(i)]));
}

void Sampling(bool extended) {
    Line("# SamplePoint");
    const double angles[] = {0, 0.5, 2, -1, 70000, -1e6};
    for (double theta : angles) {
        const TKVZEllipse e = MakeEllipse(150, 150, 100, 20, theta);
        // Each angle starts again from the same seed, so its points don't depend on the angles
        // listed before it.
        TKVZRandom random(42);
        std::string points;
        for (int i = 0; i < 12; ++i)
            Line("point " + Hex(theta) + " " + ShowPoint(SamplePoint(e, random)));
    }
    {
        // Both degenerate cases use this one generator, so the second starts from wherever the
        // first left it.
        TKVZRandom random(1);
        Line("point zero-minor " +
             Guard([&] { return ShowPoint(SamplePoint(MakeEllipse(5, 5, 100, 0, 0), random)); }));
        Line("point zero-both " +
             Guard([&] { return ShowPoint(SamplePoint(MakeEllipse(5, 5, 0, 0, 0), random)); }));
    }

    Line("# SampleCloud");
    std::vector<double> thetas(std::begin(angles), std::end(angles));
    if (extended)
        for (int i = 0; i < 200; ++i) {
            // Stored, so that doubles computed on the x87 (-mfpmath=387) round it here too.
            volatile double step = i * 1.0001;
            // Adds angles from -100 to about 99.02 in uneven steps, for the longer run only.
            thetas.push_back(-100 + step);
        }
    for (double theta : thetas) {
        const std::string t = Hex(theta);
        // A few points go one at a time; a large cloud replays each offset's outcome.
        Cloud("small " + t, MakeEllipse(150, 150, 100, 20, theta), 40, 5, Cloud1Style, 3);
        Cloud("large " + t, MakeEllipse(100, 250, 100, 30, theta), 3000, 6, Cloud2Style, 3);
    }
    Cloud("unit", MakeEllipse(10, 20, 1, 1, 0.3), 50, 5, Cloud2Style, 2);
    Cloud("negative-major", MakeEllipse(0, 0, -100, 20, 0), 500, 9, Cloud1Style, 2);
    Cloud("negative-minor", MakeEllipse(0, 0, 100, -20, 0), 500, 9, Cloud1Style, 2);
    Cloud("both-negative", MakeEllipse(3, 4, -5, -7, 1), 20, 9, Cloud1Style, 2);
    Cloud("long-thin-3", MakeEllipse(200, 180, 1000000, 3, 0.25), 2000, 12, Cloud1Style, 3);
    Cloud("long-thin-2", MakeEllipse(200, 180, 1000000, 2, -0.25), 2000, 13, Cloud2Style, 3);
    // The centre lies just left of the bitmap and near its bottom row, so many marks are cut by an
    // edge. The two far cases put the centre at the limits of a 32-bit integer instead.
    Cloud("edge", MakeEllipse(-3, 360, 30, -12, 0.5), 20000, 99, Cloud2Style, 2);
    Cloud("far", MakeEllipse(2147483647, -2147483648, 100, 20, 0.5), 100, 4, Cloud1Style, 2);
    Cloud("far-large", MakeEllipse(-2147483648, 2147483647, 100, 20, 0.5), 20000, 4, Cloud2Style,
          2);
    Cloud("wide-small", MakeEllipse(30, 40, 2, 5, 0), 30, 8, Cloud1Style, 2);
    Cloud("wide-large", MakeEllipse(30, 40, 2, 5, 0), 5000, 8, Cloud2Style, 2);
    Cloud("zero-minor", MakeEllipse(5, 5, 100, 0, 0), 10, 1, Cloud1Style, 0);
    Cloud("zero-major-large", MakeEllipse(5, 5, 0, 30, 0), 100000, 2, Cloud1Style, 0);
    Cloud("zero-both", MakeEllipse(5, 5, 0, 0, 0), 10, 1, Cloud1Style, 0);
    Cloud("none", MakeEllipse(5, 5, 10, 10, 0), 0, 1, Cloud1Style, 0);

    Line("# PlotMark");
    // Chosen for turning coordinates into pixels: halves of either sign, a value just below zero,
    // the last double before 5, and 2^32, which no 32-bit integer can hold.
    const double positions[][2] = {{-0.5, 2.5},
                                   {2, 2},
                                   {0.999999, -0.000001},
                                   {-1.5, 5.5},
                                   {4.9999999999999991, 0.5},
                                   {-4294967296.0, 4294967296.0}};
    for (const auto& position : positions) {
        for (const TKVZMarkStyle* style : {&Cloud1Style, &Cloud2Style}) {
            // A new bitmap for each mark, so the pixels listed belong to that mark alone. At six
            // by six it is small enough to list them all, row by row.
            TKVZBitmap bitmap(6, 6);
            TKVZPoint p;
            p.X = position[0];
            p.Y = position[1];
            const std::string fault = Guard([&] {
                PlotMark(bitmap, p, *style);
                return std::string("ok");
            });
            std::string pixels;
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x)
                    if (bitmap.Pixel(x, y) != clWhite)
                        pixels += " " + std::to_string(x) + "," + std::to_string(y);
            Line("mark " + ShowPoint(p) + " " + fault + pixels);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The two analyses

std::string ShowSegment(const TKVZSegment& s) {
    return std::to_string(s.X1) + " " + std::to_string(s.Y1) + " " + std::to_string(s.X2) + " " +
           std::to_string(s.Y2);
}

// Each analysis has its own Guard, so a fault in one still leaves the other's result in the
// record. Both draw on the same bitmap, the discriminant axis second and thus on top where they
// cross. Both outcomes are stored before the line is built, so the summary sees the finished
// bitmap.
void Analyse(const std::string& name, const TKVZCloud& a, const TKVZCloud& b) {
    TKVZBitmap bitmap(473, 369);
    const std::string acp = Guard([&] {
        const TKVZSegment s = PrincipalAxis(a, b);
        DrawSegment(bitmap, s, clMaroon);
        return ShowSegment(s);
    });
    const std::string afd = Guard([&] {
        const TKVZSegment s = DiscriminantAxis(a, b);
        DrawSegment(bitmap, s, clOlive);
        return ShowSegment(s);
    });
    Line("axes " + name + " " + std::to_string(a.Count()) + "+" + std::to_string(b.Count()) +
         " acp " + acp + " afd " + afd + " " + BitmapSummary(bitmap));
}

// Only the points matter here, so the marks go to a bitmap of a single pixel. There is no Guard: a
// fault would end the program, so the ellipse must be one that can be sampled.
TKVZCloud Sampled(const TKVZEllipse& e, int count, std::uint32_t seed) {
    TKVZRandom random(seed);
    TKVZBitmap bitmap(1, 1);
    TKVZCloud cloud;
    SampleCloud(e, count, cloud, bitmap, Cloud1Style, random);
    return cloud;
}

void Analyses(bool extended) {
    Line("# PrincipalAxis and DiscriminantAxis");
    Analyse("empty", TKVZCloud(), TKVZCloud());
    Analyse("one-empty", MakeCloud({{0, 0}, {10, 0}, {20, 0}}), TKVZCloud());
    Analyse("first-empty", TKVZCloud(), MakeCloud({{0, 0}, {10, 5}, {20, 0}}));
    Analyse("one-each", MakeCloud({{100, 50}}), MakeCloud({{160, 110}}));
    Analyse("same-point", MakeCloud({{5, 5}, {5, 5}, {5, 5}}), MakeCloud({{5, 5}}));
    // Both clouds have the mean (1, 1), so there is no direction between the means to separate
    // them by.
    Analyse("equal-means", MakeCloud({{0, 0}, {2, 2}}), MakeCloud({{0, 2}, {2, 0}}));
    Analyse("diagonal", MakeCloud({{0, 0}, {10, 10}}), MakeCloud({{20, 20}}));
    // The means are (100, 200) and (160, 200), and both clouds have the same shape, so they differ
    // only by a shift of 60 in X.
    Analyse("diamonds", MakeCloud({{100, 100}, {100, 300}, {90, 200}, {110, 200}}),
            MakeCloud({{160, 100}, {160, 300}, {150, 200}, {170, 200}}));
    Analyse("four-three", MakeCloud({{10, 20}, {30, 25}, {20, 60}, {40, 70}}),
            MakeCloud({{200, 40}, {230, 90}, {260, 50}}));
    // Every point is (5, 5) or (-5, -5) away from its cloud's mean. The summed scatter is 100 in
    // all four places, so its determinant is 0 and it has no inverse.
    Analyse("singular-w", MakeCloud({{0, 0}, {10, 10}}), MakeCloud({{50, 0}, {60, 10}}));
    Analyse("edge", MakeCloud({{5, 10}}), MakeCloud({{15, 10}}));
    // The square of 1e300 is 1e600, too large for a double but within the 80-bit range, so the
    // outcome depends on where intermediate values are stored.
    Analyse("huge", MakeCloud({{1e300, 1e300}, {-1e300, 2e300}}), MakeCloud({{0, 0}, {3, 1}}));

    const TKVZEllipse e1 = MakeEllipse(150, 150, 100, 20, 0.5);
    const TKVZEllipse e2 = MakeEllipse(100, 250, 100, 30, 2.0);
    const std::uint32_t seeds = extended ? 60 : 4;
    for (std::uint32_t seed = 1; seed <= seeds; ++seed) {
        // The second cloud's seed is shifted by 1000, or by 2000 and 3000 in the cases below. With
        // at most 60 seeds, the two clouds of a case never share a random sequence.
        Analyse("defaults-" + std::to_string(seed), Sampled(e1, 1000, seed),
                Sampled(e2, 1000, seed + 1000));
        Analyse("unequal-" + std::to_string(seed), Sampled(e1, 50, seed),
                Sampled(e2, 3000, seed + 2000));
        Analyse("upright-" + std::to_string(seed),
                Sampled(MakeEllipse(200, 180, 100, 10, 0), 700, seed),
                Sampled(MakeEllipse(260, 180, 100, 10, 0), 300, seed + 3000));
    }
}

} // namespace

int main(int argc, char** argv) {
    // Only the first argument is looked at and it must match exactly; anything else gives the
    // normal record.
    const bool extended = argc > 1 && std::strcmp(argv[1], "--extended") == 0;
    WholeNumbers();
    Reals(extended);
    CheckedArithmetic(extended);
    Matrices(extended);
    Sampling(extended);
    Analyses(extended);
    // The length is passed explicitly and no format string is involved. Faults met in the workload
    // are already part of the text, so they don't change the exit code; a difference shows only
    // when two records are compared.
    std::fwrite(Out.data(), 1, Out.size(), stdout);
    return 0;
}
