#include "KVZMatrix.h"

#include "KVZErrors.h"
#include "KVZFloat.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

TKVZMatrix::TKVZMatrix() = default;

TKVZMatrix::TKVZMatrix(std::int32_t rows, std::int32_t cols) {
    SetSize(rows, cols);
}

TKVZMatrix::~TKVZMatrix() {
    Release();
}

void TKVZMatrix::Release() noexcept {
    if (Data != RowTable)
        std::free(Data); // the row pointers and every row, one allocation
    Data = nullptr;
    Rows = 0;
    Cols = 0;
}

void TKVZMatrix::SetSize(std::int32_t rows, std::int32_t cols) {
    if (rows < 0 || cols < 0)
        throw ERangeError();
    // Release first, so that re-dimensioning never holds the old and the new storage at once.
    Release();
    if (rows <= InlineRows && static_cast<std::int64_t>(rows) * cols <= InlineElements) {
        std::memset(Elements, 0, sizeof Elements); // zero bytes are +0.0
        for (std::int32_t i = 0; i < rows; ++i)
            RowTable[i] = Elements + i * cols;
        Data = RowTable;
        Rows = rows;
        Cols = cols;
        return;
    }

    const auto rowCount = static_cast<std::size_t>(rows);
    const auto colCount = static_cast<std::size_t>(cols);
    constexpr std::size_t Limit =
        static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    // The row pointers, then the rows one after the other, from the first multiple of a
    // double's alignment: one allocation a shape, as a press of the analyses makes a few small
    // matrices.
    constexpr std::size_t Align = alignof(double);
    const std::size_t rowBytes = rowCount == 0 ? 0 : Limit / rowCount;
    if (colCount > (rowBytes - sizeof(double*) - Align) / sizeof(double))
        throw std::bad_alloc();
    const std::size_t pointers = (rowCount * sizeof(double*) + Align - 1) / Align * Align;
    const std::size_t bytes = pointers + rowCount * colCount * sizeof(double);
    // calloc: zero bytes are +0.0, and a large matrix is mapped without being touched.
    void* block = std::calloc(bytes == 0 ? 1 : bytes, 1);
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

void TKVZMatrix::TakeOver(TKVZMatrix& source) noexcept {
    Release();
    if (source.Data == source.RowTable) {
        std::memcpy(Elements, source.Elements, sizeof Elements);
        for (std::int32_t i = 0; i < source.Rows; ++i)
            RowTable[i] = Elements + (source.RowTable[i] - source.Elements);
        Data = RowTable;
    } else {
        Data = source.Data;
    }
    Rows = source.Rows;
    Cols = source.Cols;
    source.Data = nullptr;
    source.Rows = 0;
    source.Cols = 0;
}

// The running sum is itself a double: one element of 1e200 raises EOverflow, as its square is
// 1e400.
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
        // Clearing the result would clear an operand: form the product in a third matrix.
        TKVZMatrix product;
        try {
            Multiply(other, product);
        } catch (...) {
            result.TakeOver(product);
            throw;
        }
        result.TakeOver(product);
        return true;
    }
    if (Rows == 2 && Cols == 2 && other.Cols <= 2) {
        // The analyses' shapes: the operands read first (result is neither of them), then the
        // same terms in the same order, each partial sum stored in result as it is formed.
        const double a[2][2] = {{Data[0][0], Data[0][1]}, {Data[1][0], Data[1][1]}};
        double b[2][2] = {};
        for (std::int32_t j = 0; j < other.Cols; ++j) {
            b[0][j] = other.Data[0][j];
            b[1][j] = other.Data[1][j];
        }
        const std::int32_t cols = other.Cols;
        result.SetSize(2, cols);
        for (std::int32_t i = 0; i < 2; ++i)
            for (std::int32_t j = 0; j < cols; ++j) {
                double& element = result.Data[i][j];
                const double first = FloatStore(0.0 + static_cast<TExtended>(a[i][0]) * b[0][j]);
                element = first;
                element = FloatStore(first + static_cast<TExtended>(a[i][1]) * b[1][j]);
            }
        return true;
    }
    result.SetSize(Rows, other.Cols);
    for (std::int32_t i = 0; i < Rows; ++i)
        for (std::int32_t j = 0; j < other.Cols; ++j)
            for (std::int32_t k = 0; k < Cols; ++k)
                result.Data[i][j] = FloatStore(
                    result.Data[i][j] + static_cast<TExtended>(Data[i][k]) * other.Data[k][j]);
    return true;
}

void TKVZMatrix::Scale(double factor) {
    const TExtendedPrecision precision;
    for (std::int32_t i = 0; i < Rows; ++i)
        for (std::int32_t j = 0; j < Cols; ++j)
            Data[i][j] = FloatStore(static_cast<TExtended>(Data[i][j]) * factor);
}

void TKVZMatrix::Assign(const TKVZMatrix& source) {
    // SetSize would free the source's rows before they were copied.
    if (&source == this)
        return;
    SetSize(source.Rows, source.Cols);
    for (std::int32_t i = 0; i < Rows; ++i)
        if (Cols != 0)
            std::memcpy(Data[i], source.Data[i], static_cast<std::size_t>(Cols) * sizeof(double));
}

void TKVZMatrix::Transpose() {
    TKVZMatrix transposed(Cols, Rows);
    for (std::int32_t i = 0; i < Rows; ++i)
        for (std::int32_t j = 0; j < Cols; ++j)
            transposed.Data[j][i] = Data[i][j];
    // Taking over the temporary's rows is the same as assigning it and releasing it.
    TakeOver(transposed);
}
