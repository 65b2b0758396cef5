/*
 * Shared tools for the tests: they turn a raised error into its message, move matrices to and from
 * plain rows, and compare results. FaultOf returns text, so a test can check it against the
 * messages below or against "" for no error. Fill and Contents are inverse steps around a matrix
 * operation, and MatrixNear reports the first difference it meets.
 */
#pragma once

#include "KVZErrors.h"
#include "KVZMatrix.h"
#include "KVZModel.h"
#include "TestModel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

inline const std::string InvalidOpMessage = "Opération en virgule flottante incorrecte";
inline const std::string ZeroDivideMessage = "Division par zéro en virgule flottante";
inline const std::string OverflowMessage = "Débordement en virgule flottante";

// The message of the EKVZError that f raises, or "" when it raises none.
template <class F> std::string FaultOf(F&& f) {
    // Only EKVZError is caught; an exception of another type passes through to the test.
    try {
        f();
    } catch (const EKVZError& error) {
        return error.Message();
    }
    return "";
}

using TRows = std::vector<std::vector<double>>;

// The first row sets the number of columns, so no later row may be shorter. No rows give a 0 by 0
// matrix.
inline void Fill(TKVZMatrix& m, const TRows& rows) {
    m.SetSize(static_cast<int>(rows.size()), rows.empty() ? 0 : static_cast<int>(rows[0].size()));
    for (int i = 0; i < m.Rows; ++i)
        for (int j = 0; j < m.Cols; ++j)
            m.Data[i][j] = rows[i][j];
}

inline TRows Contents(const TKVZMatrix& m) {
    TRows rows(m.Rows, std::vector<double>(m.Cols));
    for (int i = 0; i < m.Rows; ++i)
        for (int j = 0; j < m.Cols; ++j)
            rows[i][j] = m.Data[i][j];
    return rows;
}

// Same shape and every element within tolerance (0: equal).
inline ::testing::AssertionResult MatrixNear(const TKVZMatrix& m, const TRows& expected,
                                             double tolerance = 0) {
    if (static_cast<std::size_t>(m.Rows) != expected.size())
        return ::testing::AssertionFailure() << "rows " << m.Rows << " != " << expected.size();
    for (int i = 0; i < m.Rows; ++i) {
        if (static_cast<std::size_t>(m.Cols) != expected[i].size())
            return ::testing::AssertionFailure() << "cols " << m.Cols;
        // Written as a negated <= so that a NaN on either side fails; a plain > would let it pass.
        for (int j = 0; j < m.Cols; ++j)
            if (!(std::abs(m.Data[i][j] - expected[i][j]) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element (" << i << ", " << j << ") is " << m.Data[i][j] << ", expected "
                       << expected[i][j];
    }
    return ::testing::AssertionSuccess();
}

// Unlike ==, tells 0.0 from -0.0 and accepts a NaN with the same bits.
inline bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A table row's name as a test name: letters and digits kept, anything else an underscore.
inline std::string RowName(std::string name) {
    // The cast matters because isalnum is undefined for negative values, which the bytes of an
    // accented letter can be.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}
