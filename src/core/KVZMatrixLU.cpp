// LU decomposition with partial pivoting, triangular inversion and matrix inversion.
#include "KVZMatrix.h"

#include "KVZFloat.h"

#include <cmath>
#include <utility>
#include <vector>

bool TKVZMatrix::LUDecompose(TKVZMatrix& L, TKVZMatrix& U, TKVZMatrix& P) const {
    const TExtendedPrecision precision;
    L.SetSize(Rows, Cols);
    U.SetSize(Rows, Cols);
    P.SetSize(Rows, Cols);
    if (Rows != Cols)
        return false;
    const std::int32_t n = Rows;
    if (n == 0)
        return true; // nothing to factor: three empty matrices

    // permutation[l] is the row of self that ends up in position l; a small one on the stack.
    std::int32_t few[4];
    std::vector<std::int32_t> many;
    std::int32_t* permutation = few;
    if (n > 4) {
        many.resize(static_cast<std::size_t>(n));
        permutation = many.data();
    }
    for (std::int32_t i = 0; i < n; ++i)
        permutation[i] = i;
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t c = 0; c < n; ++c)
            U.Data[i][c] = Data[i][c];

    bool ok = true;
    for (std::int32_t s = 0; s < n - 1 && ok; ++s) {
        double best = std::fabs(U.Data[s][s]);
        std::int32_t p = s;
        for (std::int32_t r = s + 1; r < n; ++r) {
            if (std::fabs(U.Data[r][s]) > best) { // strictly: ties keep the upper row
                best = std::fabs(U.Data[r][s]);
                p = r;
            }
        }
        if (best == 0) {
            ok = false;
            break;
        }
        if (p != s) {
            std::swap(permutation[s], permutation[p]);
            for (std::int32_t c = 0; c < s; ++c)
                std::swap(L.Data[s][c], L.Data[p][c]);
            for (std::int32_t c = s; c < n; ++c)
                std::swap(U.Data[s][c], U.Data[p][c]);
        }
        const double pivot = U.Data[s][s];
        for (std::int32_t r = s + 1; r < n; ++r) {
            const double m = FloatStore(FloatDivide(U.Data[r][s], pivot));
            for (std::int32_t c = s + 1; c < n; ++c)
                U.Data[r][c] = FloatStore(U.Data[r][c] - static_cast<TExtended>(m) * U.Data[s][c]);
            L.Data[r][s] = m;
        }
    }
    if (U.Data[n - 1][n - 1] == 0)
        ok = false;

    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t c = 0; c < i; ++c)
            U.Data[i][c] = 0.0;
    for (std::int32_t k = 0; k < n; ++k)
        L.Data[k][k] = 1.0;
    for (std::int32_t l = 0; l < n; ++l)
        P.Data[l][permutation[l]] = 1.0;
    return ok;
}

// Inverts the upper triangle by substitution, or with lower set the lower triangle, read and
// written through the mirror image: element (i, j) of the upper case is (j, i) of the lower one,
// so both run the same steps in the same order and self is never transposed.
bool TKVZMatrix::InvertTriangle(bool lower) {
    TKVZMatrix Y(Rows, Cols);
    if (Rows != Cols)
        return false;
    const auto at = [lower](const TKVZMatrix& m, std::int32_t i, std::int32_t j) -> double& {
        return lower ? m.Data[j][i] : m.Data[i][j];
    };
    const std::int32_t n = Rows;
    for (std::int32_t i = 0; i < n; ++i) {
        if (Data[i][i] == 0)
            return false;
        Y.Data[i][i] = FloatStore(FloatDivide(1, Data[i][i]));
    }
    // Y(i, j) = -(sum over l = i + 1 .. j of self(i, l) Y(l, j)) / self(i, i), the terms taken
    // from l = j down, rows from the last up and columns from the last in.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        for (std::int32_t j = n - 1; j >= i + 1; --j) {
            double& y = at(Y, i, j);
            for (std::int32_t l = j; l >= i + 1; --l)
                y = FloatStore(y - static_cast<TExtended>(at(*this, i, l)) * at(Y, l, j));
            y = FloatStore(FloatDivide(y, Data[i][i]));
        }
    }
    Assign(Y);
    return true;
}

bool TKVZMatrix::InvertLower() {
    const TExtendedPrecision precision;
    return InvertTriangle(true);
}

bool TKVZMatrix::InvertUpper() {
    const TExtendedPrecision precision;
    return InvertTriangle(false);
}

namespace {

// r := a x b for 2 x 2 matrices, as Multiply forms it: each element's two terms summed from +0.0,
// rounded after each, the elements row after row.
void ProductTwo(const double (&a)[2][2], const double (&b)[2][2], double (&r)[2][2]) {
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            r[i][j] = FloatStore(FloatStore(0.0 + static_cast<TExtended>(a[i][0]) * b[0][j]) +
                                 static_cast<TExtended>(a[i][1]) * b[1][j]);
}

// Invert's steps for a 2 x 2 matrix m, in locals: LUDecompose's, InvertLower's and InvertUpper's
// on the 2 x 2 shapes, then the two products. L's diagonal is 1.0, so its inverse's diagonal
// (1 / 1.0) and the division of its corner by 1.0 are exact and left out. False, r unwritten,
// where InvertUpper finds a zero on U's diagonal.
bool InvertTwo(double** m, double (&r)[2][2]) {
    double u[2][2] = {{m[0][0], m[0][1]}, {m[1][0], m[1][1]}};
    std::int32_t permutation[2] = {0, 1};
    double lower = 0.0; // L's corner (1, 0)
    // The first column's pivot, the first of largest magnitude; none when the column is zero.
    if (std::fabs(u[1][0]) > std::fabs(u[0][0])) {
        std::swap(permutation[0], permutation[1]);
        std::swap(u[0][0], u[1][0]);
        std::swap(u[0][1], u[1][1]);
    }
    if (std::fabs(u[0][0]) != 0) {
        lower = FloatStore(FloatDivide(u[1][0], u[0][0]));
        u[1][1] = FloatStore(u[1][1] - static_cast<TExtended>(lower) * u[0][1]);
    }
    // L's inverse: its corner -(corner x 1.0) / 1.0.
    const double inverseLower = FloatStore(0.0 - static_cast<TExtended>(lower) * 1.0);
    // U's inverse, its diagonal checked and inverted in order, then its corner.
    if (u[0][0] == 0)
        return false;
    const double inverse00 = FloatStore(FloatDivide(1, u[0][0]));
    if (u[1][1] == 0)
        return false;
    const double inverse11 = FloatStore(FloatDivide(1, u[1][1]));
    const double corner = FloatStore(0.0 - static_cast<TExtended>(u[0][1]) * inverse11);
    const double inverse01 = FloatStore(FloatDivide(corner, u[0][0]));

    const double inverseU[2][2] = {{inverse00, inverse01}, {0.0, inverse11}};
    const double inverseL[2][2] = {{1.0, 0.0}, {inverseLower, 1.0}};
    double P[2][2] = {};
    P[0][permutation[0]] = 1.0;
    P[1][permutation[1]] = 1.0;
    double product[2][2];
    ProductTwo(inverseU, inverseL, product);
    ProductTwo(product, P, r);
    return true;
}

} // namespace

bool TKVZMatrix::Invert() {
    const TExtendedPrecision precision;
    if (Rows != Cols)
        return false;
    if (Rows == 2) {
        // The product with P only moves elements (x 1.0 plus x 0.0), so it cannot raise: self
        // written at the end is self written element by element.
        double inverse[2][2];
        if (!InvertTwo(Data, inverse))
            return false;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                Data[i][j] = inverse[i][j];
        return true;
    }
    TKVZMatrix L, U, P, product;
    LUDecompose(L, U, P); // a singular matrix leaves a zero on U's diagonal, refused below
    if (!L.InvertLower())
        return false;
    if (!U.InvertUpper())
        return false;
    U.Multiply(L, product);
    product.Multiply(P, *this);
    return true;
}
