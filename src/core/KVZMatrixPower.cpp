// Dominant eigenvalue and unit eigenvector by power iteration.
#include "KVZMatrix.h"

#include "KVZFloat.h"

#include <cmath>

namespace {

constexpr std::int32_t MaxPasses = 100000;

enum class TPowerOutcome { Converged, PassLimit, NoNormaliser };

// How one run of the iteration ended: its outcome, the passes it began, and the first component
// of its last product (the eigenvalue when that product was a multiple of the first unit vector).
struct TPowerRun {
    TPowerOutcome Outcome = TPowerOutcome::Converged;
    std::int32_t Passes = 0;
    double FirstComponent = 0;
};

// Iterates V := A V / V[k] from the unit vector e_start until two successive estimates agree,
// writing each estimate to eigenvalue and each vector to V as it goes. The normalising component
// k is searched from the second component on and never past the last; NoNormaliser reports a
// product with no non-zero component there, leaving eigenvalue and V as the last completed pass
// wrote them.
TPowerRun Iterate(const TKVZMatrix& A, std::int32_t start, double tolerance, double& eigenvalue,
                  TKVZMatrix& V) {
    const std::int32_t n = A.Rows;
    TKVZMatrix W;
    TPowerRun run;
    V.SetSize(n, 1);
    V.Data[start][0] = 1.0;
    eigenvalue = 0.0;
    double factor = 1e-9;
    double bound = tolerance;
    double previous = FloatStore(static_cast<TExtended>(tolerance) + 1.0);

    while (ExtendedAbs(static_cast<TExtended>(eigenvalue) - previous) > bound) {
        ++run.Passes;
        if (run.Passes > MaxPasses) {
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
        if (tolerance == 0)
            bound = FloatStore(ExtendedAbs(static_cast<TExtended>(eigenvalue) * factor));
    }
    return run;
}

// Iterate's steps for a 2 x 2 matrix, without the product's matrix: the elements and the vector
// in locals, V written as it goes. Each component of the product sums its two terms from +0.0,
// as a product's elements start; the normalising component is the second one, which the division
// then makes exactly 1.0 (a finite non-zero double divided by itself).
TPowerRun IterateTwo(const TKVZMatrix& A, std::int32_t start, double tolerance, double& eigenvalue,
                     TKVZMatrix& V) {
    const double a00 = A.Data[0][0], a01 = A.Data[0][1];
    const double a10 = A.Data[1][0], a11 = A.Data[1][1];
    TPowerRun run;
    V.SetSize(2, 1);
    double* const v0 = &V.Data[0][0];
    double* const v1 = &V.Data[1][0];
    double x = start == 0 ? 1.0 : 0.0;
    double y = start == 0 ? 0.0 : 1.0;
    *v0 = x;
    *v1 = y;
    double estimate = 0.0;
    eigenvalue = estimate;
    double factor = 1e-9;
    double bound = tolerance;
    double previous = FloatStore(static_cast<TExtended>(tolerance) + 1.0);

    while (ExtendedAbs(static_cast<TExtended>(estimate) - previous) > bound) {
        ++run.Passes;
        if (run.Passes > MaxPasses) [[unlikely]] {
            if (tolerance == 0)
                factor = FloatStore(static_cast<TExtended>(factor) * 10);
            if (tolerance != 0 || factor > 1e-4) {
                run.Outcome = TPowerOutcome::PassLimit;
                return run;
            }
        }
        previous = estimate;
        const double w0 = FloatStore(FloatStore(0.0 + static_cast<TExtended>(a00) * x) +
                                     static_cast<TExtended>(a01) * y);
        const double w1 = FloatStore(FloatStore(0.0 + static_cast<TExtended>(a10) * x) +
                                     static_cast<TExtended>(a11) * y);
        run.FirstComponent = w0;
        if (w1 == 0) [[unlikely]] {
            run.Outcome = TPowerOutcome::NoNormaliser;
            return run;
        }
        estimate = w1;
        eigenvalue = estimate;
        x = FloatStore(FloatDivide(w0, estimate));
        *v0 = x;
        y = 1.0;
        *v1 = y;
        if (tolerance == 0)
            bound = FloatStore(ExtendedAbs(static_cast<TExtended>(estimate) * factor));
    }
    return run;
}

void ScaleToUnitLength(TKVZMatrix& V) {
    const double m = V.Norm();
    for (std::int32_t i = 0; i < V.Rows; ++i)
        V.Data[i][0] = FloatStore(FloatDivide(V.Data[i][0], m));
}

} // namespace

bool TKVZMatrix::PowerIteration(double& eigenvalue, TKVZMatrix& V, double tolerance) const {
    const TExtendedPrecision precision;
    if (Rows != Cols || Rows < 1)
        return false;
    const auto iterate = Rows == 2 ? IterateTwo : Iterate;
    const TPowerRun run = iterate(*this, 0, tolerance, eigenvalue, V);
    switch (run.Outcome) {
    case TPowerOutcome::Converged:
        ScaleToUnitLength(V);
        return true;
    case TPowerOutcome::PassLimit:
        return false;
    case TPowerOutcome::NoNormaliser:
        break;
    }
    if (run.Passes != 1)
        return false; // the vectors left the span of the first unit vector: no real fixed direction

    // At the first pass the product was a multiple of the first unit vector, so that vector is an
    // eigenvector with eigenvalue W[0][0]. Another eigenvalue may dominate it: iterate again from
    // each other unit vector, last first, and keep the eigenvalue largest in magnitude (the first
    // one met on a tie). For a diagonal matrix this visits every diagonal element.
    eigenvalue = run.FirstComponent;
    V.SetSize(Rows, 1);
    V.Data[0][0] = 1.0;
    TKVZMatrix otherV;
    for (std::int32_t start = Rows - 1; start >= 1; --start) {
        double other = 0.0;
        if (iterate(*this, start, tolerance, other, otherV).Outcome == TPowerOutcome::Converged &&
            std::fabs(other) > std::fabs(eigenvalue)) {
            eigenvalue = other;
            V.Assign(otherV);
            ScaleToUnitLength(V);
        }
    }
    return true;
}
