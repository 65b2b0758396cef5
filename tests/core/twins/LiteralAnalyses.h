/*
 * Turns two point clouds into a line segment along their common principal axis or along the axis
 * that discriminates between them. Copy fills matrices that are already sized, Sums must read them
 * before Centre overwrites them with deviations, and Scatter needs those centred values. The
 * resulting 2 x 2 matrix goes through Normalise and the power iteration, whose vector Segment
 * draws through the overall mean. The bits depend on where each value is rounded to double, so the
 * order of the steps is part of the result.
 */
#pragma once

// Both analyses as their steps read: the points copied into 2 x N matrices, the sums and the
// means, the centred matrices, their transposed copies and products, and for the discriminant
// axis the between-cloud matrix, the inversion and the product, all through the literal matrices
// (LiteralMatrix.h), every stored value checked.

#include "KVZAnalyses.h"
#include "KVZFloat.h"
#include "KVZModel.h"
#include "LiteralMatrix.h"

#include <cstdint>

namespace LiteralAnalyses {

using TMatrix = LiteralMatrix::TMatrix;

// Nothing checks bounds here: m must already have two rows and at least first + Count() columns.
inline void Copy(const TKVZCloud& cloud, TMatrix& m, std::int32_t first) {
    for (std::size_t i = 0; i < cloud.Count(); ++i) {
        m.Data[0][first + static_cast<std::int32_t>(i)] = cloud[i].X;
        m.Data[1][first + static_cast<std::int32_t>(i)] = cloud[i].Y;
    }
}

// Row sums of the 2 x N matrix, column after column, X before Y.
inline void Sums(const TMatrix& m, double& sumX, double& sumY) {
    sumX = sumY = 0;
    for (std::int32_t i = 0; i < m.Cols; ++i) {
        // Each partial sum is stored before the next addition; one kept extended to the end could
        // give other bits.
        sumX = FloatStore(sumX + static_cast<TExtended>(m.Data[0][i]));
        sumY = FloatStore(sumY + static_cast<TExtended>(m.Data[1][i]));
    }
}

inline void Centre(TMatrix& m, double meanX, double meanY) {
    for (std::int32_t i = 0; i < m.Cols; ++i) {
        m.Data[0][i] = FloatStore(static_cast<TExtended>(m.Data[0][i]) - meanX);
        m.Data[1][i] = FloatStore(static_cast<TExtended>(m.Data[1][i]) - meanY);
    }
}

// m times its transpose, through a transposed copy.
inline void Scatter(const TMatrix& m, TMatrix& product) {
    TMatrix t;
    t.Assign(m);
    t.Transpose();
    m.Multiply(t, product);
}

// Multiplies by a stored reciprocal, so an element may differ in its last bit from a direct
// division. The scaling changes the eigenvalue but not the eigenvector's direction, which is all
// the axes use.
inline void Normalise(TMatrix& m) {
    const double s = m.Norm();
    m.Scale(FloatStore(FloatDivide(1, s)));
}

// The ends lie 200 times V either side of the centre, truncated only after the sum: centre (250.5,
// 100) with V = (1, 0) gives (50, 100) to (450, 100).
inline TKVZSegment Segment(double cx, double cy, const TMatrix& V) {
    const TExtended vx = V.Data[0][0];
    const TExtended vy = V.Data[1][0];
    TKVZSegment s;
    s.X1 = FloatTrunc(cx - 200 * vx);
    s.Y1 = FloatTrunc(cy - 200 * vy);
    s.X2 = FloatTrunc(cx + 200 * vx);
    s.Y2 = FloatTrunc(cy + 200 * vy);
    return s;
}

inline TKVZSegment PrincipalAxis(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    const TExtendedPrecision precision;
    const auto n1 = static_cast<std::int32_t>(cloud1.Count());
    const auto n = static_cast<std::int32_t>(cloud1.Count() + cloud2.Count());
    TMatrix D(2, n), C, V;
    Copy(cloud1, D, 0);
    // Clouds of 3 and 2 points fill columns 0 to 2 and 3 to 4.
    Copy(cloud2, D, n1);
    double sumX = 0, sumY = 0;
    Sums(D, sumX, sumY);
    const double meanX = FloatStore(FloatDivide(sumX, static_cast<TExtended>(n)));
    const double meanY = FloatStore(FloatDivide(sumY, static_cast<TExtended>(n)));
    Centre(D, meanX, meanY);
    Scatter(D, C);
    Normalise(C);
    double eigenvalue = 0;
    C.PowerIteration(eigenvalue, V, 0);
    return Segment(meanX, meanY, V);
}

inline TKVZSegment DiscriminantAxis(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    const TExtendedPrecision precision;
    const auto n1 = static_cast<std::int32_t>(cloud1.Count());
    const auto n2 = static_cast<std::int32_t>(cloud2.Count());
    TMatrix X1(2, n1), X2(2, n2), S1, S2, W(2, 2), B(2, 2), M, V;
    Copy(cloud1, X1, 0);
    Copy(cloud2, X2, 0);
    double s1x = 0, s1y = 0, s2x = 0, s2y = 0;
    Sums(X1, s1x, s1y);
    Sums(X2, s2x, s2y);
    // The counts are added in 64 bits, where two 32-bit values cannot overflow.
    const TExtended n = static_cast<TExtended>(static_cast<std::int64_t>(n1) + n2);
    // The overall mean comes from the clouds' stored sums, not from a fresh pass over the points,
    // which could round differently.
    const double gx = FloatStore(FloatDivide(FloatStore(s1x + static_cast<TExtended>(s2x)), n));
    const double gy = FloatStore(FloatDivide(FloatStore(s1y + static_cast<TExtended>(s2y)), n));
    const double m1x = FloatStore(FloatDivide(s1x, static_cast<TExtended>(n1)));
    const double m1y = FloatStore(FloatDivide(s1y, static_cast<TExtended>(n1)));
    const double m2x = FloatStore(FloatDivide(s2x, static_cast<TExtended>(n2)));
    const double m2y = FloatStore(FloatDivide(s2y, static_cast<TExtended>(n2)));
    Centre(X1, m1x, m1y);
    Centre(X2, m2x, m2y);
    const TExtended ax = static_cast<TExtended>(m1x) - gx, ay = static_cast<TExtended>(m1y) - gy;
    const TExtended bx = static_cast<TExtended>(m2x) - gx, by = static_cast<TExtended>(m2y) - gy;
    // Cloud sizes do not weigh in: means (1, 0) and (3, 0) about (2, 0) give 1 + 1 = 2 here and
    // zeros elsewhere.
    B.Data[0][0] = FloatStore(ax * ax + bx * bx);
    B.Data[0][1] = FloatStore(ax * ay + bx * by);
    B.Data[1][0] = FloatStore(ax * ay + bx * by);
    B.Data[1][1] = FloatStore(ay * ay + by * by);
    Scatter(X1, S1);
    Scatter(X2, S2);
    W.Assign(S1);
    W.Add(S2);
    W.Invert();
    // M is the inverse times B, in that order; the reverse product has other eigenvectors in
    // general.
    W.Multiply(B, M);
    Normalise(M);
    double eigenvalue = 0;
    M.PowerIteration(eigenvalue, V, 0);
    return Segment(gx, gy, V);
}

} // namespace LiteralAnalyses
