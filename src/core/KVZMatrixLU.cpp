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

    // permutation[l] is the row of self that ends up in position l.
    std::vector<std::int32_t> permutation(static_cast<std::size_t>(n));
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

bool TKVZMatrix::InvertLower() {
    const TExtendedPrecision precision;
    TKVZMatrix X(Rows, Cols);
    if (Rows != Cols)
        return false;
    const std::int32_t n = Rows;
    for (std::int32_t i = 0; i < n; ++i) {
        if (Data[i][i] == 0)
            return false;
        X.Data[i][i] = FloatStore(FloatDivide(1, Data[i][i]));
    }
    for (std::int32_t i = n - 1; i >= 0; --i) {
        for (std::int32_t j = n - 1; j >= i + 1; --j) {
            for (std::int32_t l = j; l >= i + 1; --l)
                X.Data[j][i] =
                    FloatStore(X.Data[j][i] - static_cast<TExtended>(Data[l][i]) * X.Data[j][l]);
            X.Data[j][i] = FloatStore(FloatDivide(X.Data[j][i], Data[i][i]));
        }
    }
    Assign(X);
    return true;
}

bool TKVZMatrix::InvertUpper() {
    const TExtendedPrecision precision;
    TKVZMatrix Y(Rows, Cols);
    if (Rows != Cols)
        return false;
    const std::int32_t n = Rows;
    for (std::int32_t i = 0; i < n; ++i) {
        if (Data[i][i] == 0)
            return false;
        Y.Data[i][i] = FloatStore(FloatDivide(1, Data[i][i]));
    }
    for (std::int32_t i = n - 1; i >= 0; --i) {
        for (std::int32_t j = n - 1; j >= i + 1; --j) {
            for (std::int32_t l = j; l >= i + 1; --l)
                Y.Data[i][j] =
                    FloatStore(Y.Data[i][j] - static_cast<TExtended>(Data[i][l]) * Y.Data[l][j]);
            Y.Data[i][j] = FloatStore(FloatDivide(Y.Data[i][j], Data[i][i]));
        }
    }
    Assign(Y);
    return true;
}

bool TKVZMatrix::Invert() {
    const TExtendedPrecision precision;
    if (Rows != Cols)
        return false;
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
