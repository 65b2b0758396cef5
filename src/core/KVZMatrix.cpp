#include "KVZMatrix.h"

#include "KVZErrors.h"
#include "KVZFloat.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

TKVZMatrix::TKVZMatrix() {
    SetSize(0, 0);
}

TKVZMatrix::TKVZMatrix(std::int32_t rows, std::int32_t cols) {
    SetSize(rows, cols);
}

void TKVZMatrix::SetSize(std::int32_t rows, std::int32_t cols) {
    if (rows < 0 || cols < 0)
        throw ERangeError();

    // Release first, so that re-dimensioning never holds the old and the new storage at once.
    Elements = TKVZStorage();
    RowTable = TKVZStorage();
    Data = nullptr;
    Rows = 0;
    Cols = 0;

    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(double))
        throw std::bad_alloc();
    // Zero bytes are +0.0.
    Elements = TKVZStorage(count * sizeof(double));
    RowTable = TKVZStorage(static_cast<std::size_t>(rows) * sizeof(double*));
    double* block = static_cast<double*>(Elements.Get());
    double** table = static_cast<double**>(RowTable.Get());
    for (std::int32_t i = 0; i < rows; ++i)
        table[i] = block + static_cast<std::size_t>(i) * static_cast<std::size_t>(cols);

    Data = table;
    Rows = rows;
    Cols = cols;
}

void TKVZMatrix::Swap(TKVZMatrix& other) noexcept {
    std::swap(Data, other.Data);
    std::swap(Rows, other.Rows);
    std::swap(Cols, other.Cols);
    std::swap(RowTable, other.RowTable);
    std::swap(Elements, other.Elements);
}

double TKVZMatrix::Norm() const {
    const TExtendedPrecision precision;
    double sum = 0.0;
    for (std::int32_t i = 0; i < Rows; ++i)
        for (std::int32_t j = 0; j < Cols; ++j)
            sum = FloatStore(sum + static_cast<TExtended>(Data[i][j]) * Data[i][j]);
    return FloatStore(FloatSqrt(sum));
}

bool TKVZMatrix::Add(const TKVZMatrix& other) {
    const TExtendedPrecision precision;
    if (Rows != other.Rows || Cols != other.Cols)
        return false;
    for (std::int32_t i = 0; i < Rows; ++i)
        for (std::int32_t j = 0; j < Cols; ++j)
            Data[i][j] = FloatStore(static_cast<TExtended>(Data[i][j]) + other.Data[i][j]);
    return true;
}

bool TKVZMatrix::Multiply(const TKVZMatrix& other, TKVZMatrix& result) const {
    const TExtendedPrecision precision;
    if (Cols != other.Rows)
        return false;
    if (&result == this || &result == &other) {
        // The result is cleared before the operands are read, so an aliased result would read
        // zeros; work into a third matrix instead.
        TKVZMatrix product;
        Multiply(other, product);
        result.Swap(product);
        return true;
    }
    result.SetSize(Rows, other.Cols);
    MultiplyInOrder(other, result);
    return true;
}

// result[i][j] accumulates self[i][k] * other[k][j] for k ascending, stored after every term.
// Four elements are summed side by side (each still in its own order, so the bits are the same
// as one after the other). If any partial sum overflows, the product is redone one element at a
// time so that the fault is raised at the right element with the earlier ones already stored.
void TKVZMatrix::MultiplyInOrder(const TKVZMatrix& other, TKVZMatrix& result) const {
    const std::int32_t inner = Cols;
    const std::int32_t rows = Rows;
    const std::int32_t cols = other.Cols;
    // Row k of other starts at k * cols in its block: no need to read its row table.
    const double* otherBlock = static_cast<const double*>(other.Elements.Get());
    bool finite = true;
    for (std::int32_t i = 0; i < rows && finite; i += 2) {
        const bool twoRows = i + 1 < rows;
        const double* a0 = Data[i];
        const double* a1 = twoRows ? Data[i + 1] : Data[i];
        for (std::int32_t j = 0; j < cols && finite; j += 2) {
            const bool twoCols = j + 1 < cols;
            const std::int32_t j1 = twoCols ? j + 1 : j;
            double s00 = 0.0, s01 = 0.0, s10 = 0.0, s11 = 0.0;
            for (std::int32_t k = 0; k < inner; ++k) {
                const double* b = otherBlock + static_cast<std::size_t>(k) * cols;
                const TExtended b0 = b[j];
                const TExtended b1 = b[j1];
                const TExtended x0 = a0[k];
                const TExtended x1 = a1[k];
                s00 = static_cast<double>(s00 + x0 * b0);
                s01 = static_cast<double>(s01 + x0 * b1);
                s10 = static_cast<double>(s10 + x1 * b0);
                s11 = static_cast<double>(s11 + x1 * b1);
            }
            finite = std::isfinite(s00) && std::isfinite(s01) && std::isfinite(s10) &&
                     std::isfinite(s11);
            result.Data[i][j] = s00;
            if (twoCols)
                result.Data[i][j + 1] = s01;
            if (twoRows) {
                result.Data[i + 1][j] = s10;
                if (twoCols)
                    result.Data[i + 1][j + 1] = s11;
            }
        }
    }
    if (finite)
        return;

    result.SetSize(rows, cols);
    for (std::int32_t i = 0; i < rows; ++i)
        for (std::int32_t j = 0; j < cols; ++j)
            for (std::int32_t k = 0; k < inner; ++k)
                result.Data[i][j] = FloatStore(
                    result.Data[i][j] + static_cast<TExtended>(Data[i][k]) * other.Data[k][j]);
}

void TKVZMatrix::Scale(double factor) {
    const TExtendedPrecision precision;
    for (std::int32_t i = 0; i < Rows; ++i)
        for (std::int32_t j = 0; j < Cols; ++j)
            Data[i][j] = FloatStore(static_cast<TExtended>(Data[i][j]) * factor);
}

void TKVZMatrix::Assign(const TKVZMatrix& source) {
    if (&source == this)
        return;
    SetSize(source.Rows, source.Cols);
    const std::size_t count =
        static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols) * sizeof(double);
    if (count != 0)
        std::memcpy(Elements.Get(), source.Elements.Get(), count);
}

void TKVZMatrix::Transpose() {
    TKVZMatrix transposed;
    transposed.AssignTransposed(*this);
    // Taking over the temporary's storage is the same as assigning it and releasing it.
    Swap(transposed);
}

void TKVZMatrix::AssignTransposed(const TKVZMatrix& source) {
    if (&source == this) {
        Transpose();
        return;
    }
    SetSize(source.Cols, source.Rows);
    for (std::int32_t i = 0; i < source.Rows; ++i) {
        const double* row = source.Data[i];
        for (std::int32_t j = 0; j < source.Cols; ++j)
            Data[j][i] = row[j];
    }
}
