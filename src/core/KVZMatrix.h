#pragma once

#include <cstdint>

// A dense matrix of doubles with the linear algebra of the two axes: products, LU inversion and
// the dominant eigenvector.
//
// Arithmetic: every expression is evaluated in extended precision (TExtended) and every element,
// and every running sum, is rounded to double where it is stored, so a sum of products is rounded
// after each term, in the order given below. A stored value beyond the double range raises
// EOverflow, a NaN EInvalidOp, a division by zero EZeroDivide (see KVZFloat.h). When an operation
// raises, the matrix it was writing keeps what it had stored until then; the others are unchanged.
//
// Refusals: shapes that do not fit, a singular matrix and a failed convergence are reported by a
// false result, never raised. Zero tests are exact (+0.0 and -0.0 are both zero).
class TKVZMatrix {
public:
    // Element (i, j) is Data[i][j]. Data holds Rows row pointers, each row an array of Cols
    // doubles, one after the other (a 0 x c matrix has no rows, an r x 0 one r empty rows): in
    // the matrix itself for up to four rows and four elements, else in one allocation. Every
    // shape change leaves all elements at +0.0. Users read and write elements in place; only the
    // operations below change the shape.
    double** Data = nullptr;
    std::int32_t Rows = 0;
    std::int32_t Cols = 0;

    // An empty 0 x 0 matrix.
    TKVZMatrix();
    // A rows x cols matrix of +0.0; raises as SetSize.
    TKVZMatrix(std::int32_t rows, std::int32_t cols);
    ~TKVZMatrix();

    TKVZMatrix(const TKVZMatrix&) = delete;
    TKVZMatrix& operator=(const TKVZMatrix&) = delete;

    // Drops every element and allocates rows x cols elements of +0.0, even for the same shape.
    // A negative count raises ERangeError and leaves the matrix as it was; a shape that cannot be
    // allocated raises std::bad_alloc and leaves the matrix 0 x 0.
    void SetSize(std::int32_t rows, std::int32_t cols);

    // The square root of the sum of the squares of all elements, row after row (the Frobenius
    // norm; a vector's length). 0.0 for an empty matrix. Raises EOverflow when the sum does.
    double Norm() const;

    // Self := self + other, element by element, row after row. False, with nothing changed, when
    // the shapes differ. Other may be self (every element doubles).
    bool Add(const TKVZMatrix& other);

    // Result := self x other. False, with result untouched, when Cols != other.Rows. Otherwise
    // result is re-dimensioned to Rows x other.Cols and element (i, j) sums self(i, k) x other(k,
    // j) for k ascending, rounded after every term; elements are formed row after row. With Cols =
    // 0 the result is all zeros. Result may be self or other: the product is then formed in a
    // temporary and taken over at the end (also when a fault ends it, so result holds the partial
    // product as it would if it were a third matrix).
    bool Multiply(const TKVZMatrix& other, TKVZMatrix& result) const;

    // Every element multiplied by factor, row after row.
    void Scale(double factor);

    // Self becomes a bit-for-bit copy of source, shape and elements (-0.0 stays -0.0). Assigning
    // a matrix to itself changes nothing.
    void Assign(const TKVZMatrix& source);

    // Self becomes its own transpose, bit for bit: Rows and Cols trade values.
    void Transpose();

    // LU decomposition with partial pivoting: P x self = L x U, with L unit lower triangular, U
    // upper triangular and P a permutation matrix acting on rows from the left (row l of P has its
    // 1.0 in the column of the row of self that ends up in position l). L, U and P are
    // re-dimensioned to Rows x Cols first; self is never written. The pivot is the first element
    // of largest magnitude in its column (ties keep the upper row). Returns true when U has no
    // zero on its diagonal. False for a non-square self (L, U and P then all zeros) or when a pivot
    // column holds only zeros (the steps stop there) or the last diagonal element is zero; L, U
    // and P then hold the state reached, with U's strictly lower part cleared, L's diagonal 1.0 and
    // P built. An empty matrix gives three empty matrices and true. A fault in the elimination
    // leaves L, U and P as far as they were written (re-dimensioned, U copied from self, the
    // steps before it done; no diagonal or permutation filled in).
    bool LUDecompose(TKVZMatrix& L, TKVZMatrix& U, TKVZMatrix& P) const;

    // Self := self's inverse, through LUDecompose, InvertLower, InvertUpper and two products.
    // False, with self unchanged, for a non-square or singular matrix. A fault (such as 1 / pivot
    // overflowing for a tiny pivot) leaves self unchanged. An empty matrix inverts to itself.
    bool Invert();

    // Self := the inverse of its lower triangle, diagonal included (elements above it are not
    // read; the result's are 0.0), by substitution from the last column. False, with self
    // unchanged, when self is not square or a diagonal element is zero (the first met in
    // ascending order). A fault leaves self unchanged.
    bool InvertLower();

    // The same for the upper triangle: the mirror image of InvertLower, element for element.
    bool InvertUpper();

    // Dominant eigenvalue and eigenvector by power iteration from the first unit vector: V := self
    // x V / V[k] until two successive estimates of the eigenvalue V[k] differ by no more than the
    // bound. k, the normalising component, is the first non-zero component of self x V from the
    // second on (the first is never chosen). A tolerance of 0 selects the relative bound |1e-9 x
    // the estimate|, widened tenfold on each pass after the 100000th up to about 1e-4; any other
    // tolerance is an absolute bound, which a negative one never meets.
    //
    // True when the estimates converged: eigenvalue is the last estimate and V (re-dimensioned to
    // Rows x 1) the eigenvector of unit length, its normalising component positive. False when the
    // pass limit came first: eigenvalue and V as the last completed pass left them, V scaled to a
    // normalising component of exactly 1; and false for a non-square or empty self, with nothing
    // written. When the first product has no normalising component (a multiple of the first unit
    // vector), that vector is an eigenvector; the iteration is then run from every other unit
    // vector, last first, and the eigenvalue of largest magnitude kept (the first on a tie). A
    // product without one at a later pass means no real fixed direction: false. A fault leaves
    // eigenvalue and V as last written. Self is not changed.
    bool PowerIteration(double& eigenvalue, TKVZMatrix& V, double tolerance) const;

private:
    // The storage of the small shapes, such as the analyses' 2 x 2 and 2 x 1 matrices, which
    // would otherwise take an allocation each.
    static constexpr std::int32_t InlineRows = 4;
    static constexpr std::int32_t InlineElements = 4;
    double* RowTable[InlineRows] = {};
    double Elements[InlineElements] = {};

    void Release() noexcept;
    // Self releases its storage and takes over source's shape and elements; source is left empty.
    void TakeOver(TKVZMatrix& source) noexcept;
    bool InvertTriangle(bool lower);
};
