#include "KVZAnalyses.h"

#include "KVZFloat.h"
#include "KVZMatrix.h"

#include <limits>
#include <new>

namespace {

std::int32_t MatrixColumns(std::size_t count) {
    // A matrix dimension is a 32-bit count; more points than that cannot be held anyway.
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::bad_alloc();
    return static_cast<std::int32_t>(count);
}

// Copies the cloud's points into columns first .. first + count - 1 of a 2 x N matrix, adding
// each X to sumX and each Y to sumY in column order.
void CopyAndSum(const TKVZCloud& cloud, TKVZMatrix& matrix, std::int32_t first, double& sumX,
                double& sumY) {
    double* xs = matrix.Data[0] + first;
    double* ys = matrix.Data[1] + first;
    const std::size_t count = cloud.Count();
    double sx = sumX, sy = sumY;
    for (std::size_t i = 0; i < count; ++i) {
        xs[i] = cloud[i].X;
        ys[i] = cloud[i].Y;
        sx = FloatStore(sx + static_cast<TExtended>(xs[i]));
        sy = FloatStore(sy + static_cast<TExtended>(ys[i]));
    }
    sumX = sx;
    sumY = sy;
}

// Subtracts (mx, my) from every column of a 2 x N matrix.
void Centre(TKVZMatrix& matrix, double mx, double my) {
    double* xs = matrix.Data[0];
    double* ys = matrix.Data[1];
    for (std::int32_t i = 0; i < matrix.Cols; ++i) {
        xs[i] = FloatStore(xs[i] - static_cast<TExtended>(mx));
        ys[i] = FloatStore(ys[i] - static_cast<TExtended>(my));
    }
}

// The segment of +-AxisHalfLength pixels along V through (cx, cy).
TKVZSegment SegmentAlong(double cx, double cy, const TKVZMatrix& V) {
    const TExtended vx = V.Data[0][0];
    const TExtended vy = V.Data[1][0];
    TKVZSegment segment;
    segment.X1 = FloatTrunc(cx - AxisHalfLength * vx);
    segment.Y1 = FloatTrunc(cy - AxisHalfLength * vy);
    segment.X2 = FloatTrunc(cx + AxisHalfLength * vx);
    segment.Y2 = FloatTrunc(cy + AxisHalfLength * vy);
    return segment;
}

// Divides the matrix by its own norm.
void Normalise(TKVZMatrix& matrix) {
    const double s = matrix.Norm();
    matrix.Scale(FloatStore(FloatDivide(1, s)));
}

} // namespace

TKVZSegment PrincipalAxis(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    const TExtendedPrecision precision;
    const std::int32_t n1 = MatrixColumns(cloud1.Count());
    const std::int32_t n = MatrixColumns(cloud1.Count() + cloud2.Count());
    TKVZMatrix D(2, n), Dt, C, V;
    // The copy and the sums in one pass: the sums still run over columns 0 .. N - 1 in order.
    double sumX = 0;
    double sumY = 0;
    CopyAndSum(cloud1, D, 0, sumX, sumY);
    CopyAndSum(cloud2, D, n1, sumX, sumY);
    const double meanX = FloatStore(FloatDivide(sumX, n));
    const double meanY = FloatStore(FloatDivide(sumY, n));
    Centre(D, meanX, meanY);

    Dt.AssignTransposed(D); // a copy of D, transposed
    D.Multiply(Dt, C);
    Normalise(C);

    double eigenvalue = 0;
    C.PowerIteration(eigenvalue, V, 0); // whatever it converged to is drawn
    return SegmentAlong(meanX, meanY, V);
}

TKVZSegment DiscriminantAxis(const TKVZCloud& cloud1, const TKVZCloud& cloud2) {
    const TExtendedPrecision precision;
    const std::int32_t n1 = MatrixColumns(cloud1.Count());
    const std::int32_t n2 = MatrixColumns(cloud2.Count());
    TKVZMatrix X1(2, n1), X2(2, n2), T1, T2, S1, S2, W(2, 2), B(2, 2), V;
    double s1x = 0, s1y = 0, s2x = 0, s2y = 0;
    CopyAndSum(cloud1, X1, 0, s1x, s1y);
    CopyAndSum(cloud2, X2, 0, s2x, s2y);

    const TExtended count = static_cast<TExtended>(static_cast<std::int64_t>(n1) + n2);
    const double gx = FloatStore(FloatDivide(FloatStore(s1x + static_cast<TExtended>(s2x)), count));
    const double gy = FloatStore(FloatDivide(FloatStore(s1y + static_cast<TExtended>(s2y)), count));
    const double m1x = FloatStore(FloatDivide(s1x, n1));
    const double m1y = FloatStore(FloatDivide(s1y, n1));
    const double m2x = FloatStore(FloatDivide(s2x, n2));
    const double m2y = FloatStore(FloatDivide(s2y, n2));
    Centre(X1, m1x, m1y);
    Centre(X2, m2x, m2y);

    const TExtended ax = static_cast<TExtended>(m1x) - gx;
    const TExtended ay = static_cast<TExtended>(m1y) - gy;
    const TExtended bx = static_cast<TExtended>(m2x) - gx;
    const TExtended by = static_cast<TExtended>(m2y) - gy;
    B.Data[0][0] = FloatStore(ax * ax + bx * bx);
    B.Data[0][1] = FloatStore(ax * ay + bx * by);
    B.Data[1][0] = FloatStore(ax * ay + bx * by);
    B.Data[1][1] = FloatStore(ay * ay + by * by);

    T1.AssignTransposed(X1); // copies of X1 and X2, transposed
    T2.AssignTransposed(X2);
    X1.Multiply(T1, S1);
    X2.Multiply(T2, S2);
    W.Assign(S1);
    W.Add(S2);
    W.Invert(); // a singular W keeps S1 + S2, and the axis follows (S1 + S2) B

    TKVZMatrix M;
    W.Multiply(B, M);
    Normalise(M);

    double eigenvalue = 0;
    M.PowerIteration(eigenvalue, V, 0);
    return SegmentAlong(gx, gy, V);
}

void DrawSegment(TKVZBitmap& bitmap, const TKVZSegment& segment, TColor color) {
    bitmap.SetPenColor(color);
    bitmap.MoveTo(segment.X1, segment.Y1);
    bitmap.LineTo(segment.X2, segment.Y2);
}
