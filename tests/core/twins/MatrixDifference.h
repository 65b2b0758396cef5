#pragma once

// TKVZMatrix's operations and their literal twins (LiteralMatrix.h) on the same elements: the same
// result or the same fault, and the same bits in every matrix and value they leave behind.

#include "KVZErrors.h"
#include "KVZMatrix.h"
#include "LiteralMatrix.h"
#include "TwinCases.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

namespace MatrixDifferenceDetail {

using TLiteral = LiteralMatrix::TMatrix;

template <class TM> void Fill(TM& m, std::int32_t rows, std::int32_t cols, const double* elements) {
    m.SetSize(rows, cols);
    for (std::int32_t i = 0; i < rows; ++i)
        for (std::int32_t j = 0; j < cols; ++j)
            m.Data[i][j] = elements[i * cols + j];
}

// %a tells -0.0 from +0.0 and shows every bit of a finite double.
inline std::string Hex(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

template <class TM> std::string Show(const TM& m) {
    std::string text = std::to_string(m.Rows) + "x" + std::to_string(m.Cols);
    for (std::int32_t i = 0; i < m.Rows; ++i) {
        text += " [";
        for (std::int32_t j = 0; j < m.Cols; ++j) {
            if (j != 0)
                text += ' ';
            text += Hex(m.Data[i][j]);
        }
        text += "]";
    }
    return text;
}

// What f returns, or the fault it raises. Callers keep it before showing what f changed: the
// operands of + are not sequenced.
template <class F> std::string Outcome(F&& f) {
    try {
        return f();
    } catch (const EKVZError& error) {
        return "fault '" + error.Message() + "'";
    }
}

inline std::string Flag(bool value) {
    return value ? "true" : "false";
}

// The matrices' own and their twin's account of one operation, "" when they agree.
inline std::string Compare(const char* operation, const std::string& own, const std::string& twin) {
    if (own == twin)
        return "";
    return std::string(operation) + ": " + own + ", its twin: " + twin + "; ";
}

// The operation on a matrix of each kind, each given as a function of the matrices it fills.
template <class F> std::string Differs(const char* operation, F&& on) {
    TKVZMatrix own;
    TLiteral twin;
    return Compare(operation, on(own), on(twin));
}

} // namespace MatrixDifferenceDetail

// "" when the power iteration of the n x n matrix of these elements, row after row, agrees with
// its twin's: the result or fault, then the eigenvalue and V as left, from 99 and a 1 x 3 V.
inline std::string PowerDifference(std::int32_t n, const double* elements, double tolerance) {
    using namespace MatrixDifferenceDetail;
    const auto run = [&](auto& a) {
        using TM = std::remove_reference_t<decltype(a)>;
        Fill(a, n, n, elements);
        TM V(1, 3);
        double eigenvalue = 99;
        const std::string outcome =
            Outcome([&] { return Flag(a.PowerIteration(eigenvalue, V, tolerance)); });
        return outcome + " " + Hex(eigenvalue) + " " + Show(V) + " self " + Show(a);
    };
    return Differs("power iteration", run);
}

// "" when left x right agrees with its twin into a third matrix (holding a 1 x 1 beforehand), into
// left and into right.
inline std::string MultiplyDifference(std::int32_t leftRows, std::int32_t leftCols,
                                      const double* left, std::int32_t rightRows,
                                      std::int32_t rightCols, const double* right) {
    using namespace MatrixDifferenceDetail;
    std::string difference;
    for (const char* into : {"third", "left", "right"}) {
        std::string name = "multiply into ";
        name += into;
        difference += Differs(name.c_str(), [&](auto& a) {
            using TM = std::remove_reference_t<decltype(a)>;
            TM b, c(1, 1);
            Fill(a, leftRows, leftCols, left);
            Fill(b, rightRows, rightCols, right);
            c.Data[0][0] = 7;
            TM& result = into[0] == 't' ? c : into[0] == 'l' ? a : b;
            const std::string outcome = Outcome([&] { return Flag(a.Multiply(b, result)); });
            return outcome + " " + Show(a) + " " + Show(b) + " " + Show(c);
        });
    }
    return difference;
}

// "" when the n x n matrix's LU decomposition, inversion and triangles' inversions, and the
// transpose of its first n - 1 columns' worth of elements, agree with their twins'.
inline std::string InversionDifference(std::int32_t n, const double* elements) {
    using namespace MatrixDifferenceDetail;
    std::string difference = Differs("lu", [&](auto& a) {
        using TM = std::remove_reference_t<decltype(a)>;
        TM L(1, 1), U, P;
        Fill(a, n, n, elements);
        const std::string outcome = Outcome([&] { return Flag(a.LUDecompose(L, U, P)); });
        return outcome + " " + Show(L) + " " + Show(U) + " " + Show(P);
    });
    difference += Differs("invert", [&](auto& a) {
        Fill(a, n, n, elements);
        const std::string outcome = Outcome([&] { return Flag(a.Invert()); });
        return outcome + " " + Show(a);
    });
    difference += Differs("invert lower", [&](auto& a) {
        Fill(a, n, n, elements);
        const std::string outcome = Outcome([&] { return Flag(a.InvertLower()); });
        return outcome + " " + Show(a);
    });
    difference += Differs("invert upper", [&](auto& a) {
        Fill(a, n, n, elements);
        const std::string outcome = Outcome([&] { return Flag(a.InvertUpper()); });
        return outcome + " " + Show(a);
    });
    difference += Differs("transpose", [&](auto& a) {
        using TM = std::remove_reference_t<decltype(a)>;
        Fill(a, n, n > 0 ? n - 1 : 0, elements);
        a.Transpose();
        TM copy;
        copy.Assign(a);
        return Show(copy) + " " + Show(a);
    });
    return difference;
}

// An element of any kind: zeros of either sign, subnormals, values of any binade, the largest
// doubles, infinities and NaN, and most often a value near 1.
inline double MatrixEntry(TTwinRandom& g) {
    switch (g.Int(0, 11)) {
    case 0:
        return g.Sign() * 0.0;
    case 1:
        return g.Sign() * std::ldexp(static_cast<double>(g.Int(1, 1 << 20)), -1074);
    case 2:
        return g.Value(static_cast<int>(g.Int(-1022, 1023)), g.Bits());
    case 3:
        return g.Value(static_cast<int>(g.Int(1000, 1023)), g.Bits());
    case 4:
        return g.Value(static_cast<int>(g.Int(-1022, -1000)), g.Bits());
    case 5:
        return g.Chance(50) ? g.Sign() * DBL_MAX : g.Sign() * INFINITY;
    case 6:
        return g.Chance(50) ? NAN : g.Sign();
    default:
        return g.Value(static_cast<int>(g.Int(-3, 3)), g.Bits());
    }
}
