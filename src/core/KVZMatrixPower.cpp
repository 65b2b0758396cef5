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
        if (Iterate(*this, start, tolerance, other, otherV).Outcome == TPowerOutcome::Converged &&
            std::fabs(other) > std::fabs(eigenvalue)) {
            eigenvalue = other;
            V.Assign(otherV);
            ScaleToUnitLength(V);
        }
    }
    return true;
}
