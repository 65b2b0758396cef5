/*
 * Provides a dense matrix that owns its storage, with products, inversion by LU decomposition and
 * a search for the dominant eigenvector. Arithmetic runs in extended precision and each element is
 * stored as a double at every step, so loop order and the points of rounding decide the bits.
 * SetSize is the base of the rest: it hands out zeroed elements, which the products and the
 * triangle inversion accumulate into. Invert chains LUDecompose, the two triangle inversions and
 * two products, while PowerIteration runs Detail::Iterate from one or more unit vectors and scales
 * the winner.
 */
#pragma once

// TKVZMatrix's operations as their steps read: every shape in an allocation of its own, every
// product through the general loops, and the power iteration forming each product in a matrix
// re-dimensioned at every pass. The fast paths of KVZMatrix*.cpp are held to these bit for bit,
// results and faults.

#include "KVZErrors.h"
#include "KVZFloat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace LiteralMatrix {

// Copying is deleted because two objects holding the same Data would both free it; Assign copies
// the elements and Swap exchanges ownership.
class TMatrix {
public:
    // Row pointers into the same block that holds the elements, so a single free releases both;
    // null while the matrix is empty.
    double** Data = nullptr;
    std::int32_t Rows = 0;
    std::int32_t Cols = 0;

    TMatrix() = default;
    TMatrix(std::int32_t rows, std::int32_t cols) { SetSize(rows, cols); }
    ~TMatrix() { Release(); }
    TMatrix(const TMatrix&) = delete;
    TMatrix& operator=(const TMatrix&) = delete;

    // Old contents are lost even when the shape stays the same. A negative size throws before
    // anything is released, whereas a failed allocation leaves the matrix empty at 0 x 0.
    void SetSize(std::int32_t rows, std::int32_t cols) {
        if (rows < 0 || cols < 0)
            throw ERangeError();
        Release();
        const auto rowCount = static_cast<std::size_t>(rows);
        const auto colCount = static_cast<std::size_t>(cols);
        constexpr std::size_t Align = alignof(double);
        // Rounds the pointer table up so the doubles behind it are aligned: with 4-byte pointers
        // and 8-byte alignment, three rows take 16 bytes instead of 12.
        const std::size_t pointers = (rowCount * sizeof(double*) + Align - 1) / Align * Align;
        // The extra byte keeps a matrix without elements from asking for zero bytes, for which
        // calloc may return null and look like exhausted memory.
        void* block = std::calloc(pointers + rowCount * colCount * sizeof(double) + 1, 1);
        if (block == nullptr)
            throw std::bad_alloc();
        auto** table = static_cast<double**>(block);
        double* elements = reinterpret_cast<double*>(static_cast<unsigned char*>(block) + pointers);
        for (std::size_t i = 0; i < rowCount; ++i)
            table[i] = elements + i * colCount;
        Data = table;
        Rows = rows;
        Cols = cols;
    }

    // Square root of the sum of squares, accumulated row by row; an n x 1 matrix gives its vector
    // length.
    double Norm() const {
        const TExtendedPrecision precision;
        double sum = 0.0;
        for (std::int32_t i = 0; i < Rows; ++i)
            for (std::int32_t j = 0; j < Cols; ++j)
                sum = FloatStore(sum + static_cast<TExtended>(Data[i][j]) * Data[i][j]);
        return FloatStore(FloatSqrt(sum));
    }

    bool Add(const TMatrix& other) {
        const TExtendedPrecision precision;
        if (Rows != other.Rows || Cols != other.Cols)
            return false;
        for (std::int32_t i = 0; i < Rows; ++i)
            for (std::int32_t j = 0; j < Cols; ++j)
                Data[i][j] = FloatStore(static_cast<TExtended>(Data[i][j]) + other.Data[i][j]);
        return true;
    }

    bool Multiply(const TMatrix& other, TMatrix& result) const {
        const TExtendedPrecision precision;
        if (Cols != other.Rows)
            return false;
        // An operand used as the result would be wiped by SetSize below, so the product is formed
        // apart and swapped in. The swap on an exception leaves the partial product in result,
        // just as a separate result matrix would hold it.
        if (&result == this || &result == &other) {
            TMatrix product;
            try {
                Multiply(other, product);
            } catch (...) {
                result.Swap(product);
                throw;
            }
            result.Swap(product);
            return true;
        }
        // The loops add straight into these zeroed elements, storing after every term.
        result.SetSize(Rows, other.Cols);
        for (std::int32_t i = 0; i < Rows; ++i)
            for (std::int32_t j = 0; j < other.Cols; ++j)
                for (std::int32_t k = 0; k < Cols; ++k)
                    result.Data[i][j] = FloatStore(
                        result.Data[i][j] + static_cast<TExtended>(Data[i][k]) * other.Data[k][j]);
        return true;
    }

    void Scale(double factor) {
        const TExtendedPrecision precision;
        for (std::int32_t i = 0; i < Rows; ++i)
            for (std::int32_t j = 0; j < Cols; ++j)
                Data[i][j] = FloatStore(static_cast<TExtended>(Data[i][j]) * factor);
    }

    // The self-test is essential: SetSize would free the source before it is copied.
    void Assign(const TMatrix& source) {
        if (&source == this)
            return;
        SetSize(source.Rows, source.Cols);
        for (std::int32_t i = 0; i < Rows; ++i)
            if (Cols != 0)
                std::memcpy(Data[i], source.Data[i],
                            static_cast<std::size_t>(Cols) * sizeof(double));
    }

    void Transpose() {
        TMatrix transposed(Cols, Rows);
        for (std::int32_t i = 0; i < Rows; ++i)
            for (std::int32_t j = 0; j < Cols; ++j)
                transposed.Data[j][i] = Data[i][j];
        Swap(transposed);
    }

    // Partial pivoting gives P x A = L x U, with ones on L's diagonal. For rows (1, 2) and (4, 3)
    // the second row moves up, the multiplier is 0.25, and U becomes (4, 3) and (0, 2 - 0.25 x 3 =
    // 1.25). L, U and P must be distinct from this matrix and each other, since they are resized
    // first. A zero pivot returns false but still leaves all three filled in.
    bool LUDecompose(TMatrix& L, TMatrix& U, TMatrix& P) const {
        const TExtendedPrecision precision;
        L.SetSize(Rows, Cols);
        U.SetSize(Rows, Cols);
        P.SetSize(Rows, Cols);
        if (Rows != Cols)
            return false;
        const std::int32_t n = Rows;
        if (n == 0)
            return true;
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
                // The strict comparison keeps the topmost of equal candidates, and a NaN never
                // replaces the current best.
                if (std::fabs(U.Data[r][s]) > best) {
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
                // Multipliers already stored in L must follow their rows, or L would no longer
                // match P.
                for (std::int32_t c = 0; c < s; ++c)
                    std::swap(L.Data[s][c], L.Data[p][c]);
                for (std::int32_t c = s; c < n; ++c)
                    std::swap(U.Data[s][c], U.Data[p][c]);
            }
            const double pivot = U.Data[s][s];
            for (std::int32_t r = s + 1; r < n; ++r) {
                const double m = FloatStore(FloatDivide(U.Data[r][s], pivot));
                for (std::int32_t c = s + 1; c < n; ++c)
                    U.Data[r][c] =
                        FloatStore(U.Data[r][c] - static_cast<TExtended>(m) * U.Data[s][c]);
                L.Data[r][s] = m;
            }
        }
        // The loop stops before the last pivot, so it is tested here; for n = 1 this is the only
        // test.
        if (U.Data[n - 1][n - 1] == 0)
            ok = false;
        // Elimination leaves stale values below the diagonal of U, cleared only now.
        for (std::int32_t i = 0; i < n; ++i)
            for (std::int32_t c = 0; c < i; ++c)
                U.Data[i][c] = 0.0;
        for (std::int32_t k = 0; k < n; ++k)
            L.Data[k][k] = 1.0;
        for (std::int32_t l = 0; l < n; ++l)
            P.Data[l][permutation[l]] = 1.0;
        return ok;
    }

    bool InvertLower() {
        const TExtendedPrecision precision;
        return InvertTriangle(true);
    }

    bool InvertUpper() {
        const TExtendedPrecision precision;
        return InvertTriangle(false);
    }

    // From P x A = L x U, the inverse is U's inverse times L's inverse times P. The
    // decomposition's result need not be tested: a zero pivot stays on U's diagonal, where
    // InvertUpper refuses it, and this matrix is then still unchanged.
    bool Invert() {
        const TExtendedPrecision precision;
        if (Rows != Cols)
            return false;
        TMatrix L, U, P, product;
        LUDecompose(L, U, P);
        if (!L.InvertLower())
            return false;
        if (!U.InvertUpper())
            return false;
        U.Multiply(L, product);
        product.Multiply(P, *this);
        return true;
    }

    bool PowerIteration(double& eigenvalue, TMatrix& V, double tolerance) const;

private:
    void Release() noexcept {
        std::free(Data);
        Data = nullptr;
        Rows = 0;
        Cols = 0;
    }

    void Swap(TMatrix& other) noexcept {
        std::swap(Data, other.Data);
        std::swap(Rows, other.Rows);
        std::swap(Cols, other.Cols);
    }

    // Inverts one triangle and ignores the other, whose half of the result is zero. The upper
    // triangle (2, 1), (0, 4) gets diagonal 0.5 and 0.25, then (0 - 1 x 0.25) / 2 = -0.125 above
    // it.
    bool InvertTriangle(bool lower) {
        TMatrix Y(Rows, Cols);
        if (Rows != Cols)
            return false;
        // Swapping the indices lets the same loops treat a lower triangle as the transpose of an
        // upper one.
        const auto at = [lower](const TMatrix& m, std::int32_t i, std::int32_t j) -> double& {
            return lower ? m.Data[j][i] : m.Data[i][j];
        };
        const std::int32_t n = Rows;
        for (std::int32_t i = 0; i < n; ++i) {
            if (Data[i][i] == 0)
                return false;
            Y.Data[i][i] = FloatStore(FloatDivide(1, Data[i][i]));
        }
        // Rows go from the bottom up because each element needs those of its column in the rows
        // below.
        for (std::int32_t i = n - 1; i >= 0; --i) {
            for (std::int32_t j = n - 1; j >= i + 1; --j) {
                double& y = at(Y, i, j);
                for (std::int32_t l = j; l >= i + 1; --l)
                    y = FloatStore(y - static_cast<TExtended>(at(*this, i, l)) * at(Y, l, j));
                y = FloatStore(FloatDivide(y, Data[i][i]));
            }
        }
        // Replaced only at the end, since the loops read the original elements throughout.
        Assign(Y);
        return true;
    }
};

namespace Detail {

constexpr std::int32_t MaxPasses = 100000;

enum class TPowerOutcome { Converged, PassLimit, NoNormaliser };

// FirstComponent is the top element of the latest product; after a single pass from the first unit
// vector it is the matrix's top left element.
struct TPowerRun {
    TPowerOutcome Outcome = TPowerOutcome::Converged;
    std::int32_t Passes = 0;
    double FirstComponent = 0;
};

// Multiplies V by A repeatedly, dividing by a component of the product that also serves as the
// eigenvalue estimate. For rows (2, 1) and (1, 2) from (1, 0), the products (2, 1), (5, 4), (3.5,
// 3.25) give estimates 1, 4, 3.25, closing in on 3.
inline TPowerRun Iterate(const TMatrix& A, std::int32_t start, double tolerance, double& eigenvalue,
                         TMatrix& V) {
    const std::int32_t n = A.Rows;
    TMatrix W;
    TPowerRun run;
    V.SetSize(n, 1);
    V.Data[start][0] = 1.0;
    eigenvalue = 0.0;
    double factor = 1e-9;
    double bound = tolerance;
    // Starts away from the eigenvalue's 0 so that the loop is entered: with tolerance 0 the
    // difference is 1 against a bound of 0.
    double previous = FloatStore(static_cast<TExtended>(tolerance) + 1.0);

    while (ExtendedAbs(static_cast<TExtended>(eigenvalue) - previous) > bound) {
        ++run.Passes;
        if (run.Passes > MaxPasses) {
            // Passes is not reset, so with zero tolerance every further pass loosens the factor
            // tenfold until it exceeds 1e-4.
            if (tolerance == 0)
                factor = FloatStore(static_cast<TExtended>(factor) * 10);
            if (tolerance != 0 || factor > 1e-4) {
                run.Outcome = TPowerOutcome::PassLimit;
                return run;
            }
        }
        previous = eigenvalue;
        A.Multiply(V, W);
        run.FirstComponent = W.Data[0][0];
        // The search for a nonzero divisor starts at the second component and never falls back on
        // the first, so a 1 x 1 matrix always ends in NoNormaliser.
        std::int32_t k = 1;
        while (k < n - 1 && W.Data[k][0] == 0)
            ++k;
        if (k >= n || W.Data[k][0] == 0) {
            run.Outcome = TPowerOutcome::NoNormaliser;
            return run;
        }
        eigenvalue = W.Data[k][0];
        for (std::int32_t i = 0; i < n; ++i)
            V.Data[i][0] = FloatStore(FloatDivide(W.Data[i][0], eigenvalue));
        // Zero tolerance means a relative test: an estimate of 3 sets the bound to about 3e-9.
        if (tolerance == 0)
            bound = FloatStore(ExtendedAbs(static_cast<TExtended>(eigenvalue) * factor));
    }
    return run;
}

inline void ScaleToUnitLength(TMatrix& V) {
    const double m = V.Norm();
    for (std::int32_t i = 0; i < V.Rows; ++i)
        V.Data[i][0] = FloatStore(FloatDivide(V.Data[i][0], m));
}

} // namespace Detail

// Starts from the first unit vector. If its first product is zero below the top, that vector is
// itself an eigenvector, and the other unit vectors are tried for a larger one. For the diagonal
// matrix 2, 5 this first finds 2, then 5 with V = (0, 1).
inline bool TMatrix::PowerIteration(double& eigenvalue, TMatrix& V, double tolerance) const {
    using namespace Detail;
    const TExtendedPrecision precision;
    if (Rows != Cols || Rows < 1)
        return false;
    const TPowerRun run = Iterate(*this, 0, tolerance, eigenvalue, V);
    switch (run.Outcome) {
    case TPowerOutcome::Converged:
        ScaleToUnitLength(V);
        return true;
    case TPowerOutcome::PassLimit:
        return false;
    case TPowerOutcome::NoNormaliser:
        break;
    }
    // After later passes V need no longer be the first unit vector, so the top component could not
    // stand as its eigenvalue.
    if (run.Passes != 1)
        return false;
    eigenvalue = run.FirstComponent;
    V.SetSize(Rows, 1);
    V.Data[0][0] = 1.0;
    TMatrix otherV;
    // A start that does not converge is passed over, and a tie in magnitude keeps the earlier
    // vector.
    for (std::int32_t start = Rows - 1; start >= 1; --start) {
        double other = 0.0;
        if (Iterate(*this, start, tolerance, other, otherV).Outcome == TPowerOutcome::Converged &&
            std::fabs(other) > std::fabs(eigenvalue)) {
            eigenvalue = other;
            V.Assign(otherV);
            ScaleToUnitLength(V);
        }
    }
    return true;
}

} // namespace LiteralMatrix
