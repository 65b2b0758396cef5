#pragma once

#include "KVZStorage.h"

#include <cstdint>

// A dense matrix of doubles. Element (i, j) is Data[i][j]. Every shape change leaves all
// elements at +0.0. Arithmetic is evaluated in extended precision and each element or running
// sum is rounded to double when it is stored; faults raise the EMathError family.
class TKVZMatrix {
public:
    // Rows row pointers; each row holds Cols elements. The rows are consecutive slices of one
    // allocation, so a tall N x 2 matrix costs one block, not N heap objects.
    double** Data = nullptr;
    std::int32_t Rows = 0;
    std::int32_t Cols = 0;

    TKVZMatrix();
    TKVZMatrix(std::int32_t rows, std::int32_t cols);
    ~TKVZMatrix() = default;

    TKVZMatrix(const TKVZMatrix&) = delete;
    TKVZMatrix& operator=(const TKVZMatrix&) = delete;

    // Drops every element and allocates rows x cols zeros; a negative count raises ERangeError
    // and leaves the matrix as it was.
    void SetSize(std::int32_t rows, std::int32_t cols);

    double Norm() const;
    bool Add(const TKVZMatrix& other);
    bool Multiply(const TKVZMatrix& other, TKVZMatrix& result) const;
    void Scale(double factor);
    void Assign(const TKVZMatrix& source);
    void Transpose();
    // Self becomes the transpose of source, bit for bit: Assign then Transpose in one pass,
    // without the intermediate copy. Source must be a matrix other than self.
    void AssignTransposed(const TKVZMatrix& source);

    bool LUDecompose(TKVZMatrix& L, TKVZMatrix& U, TKVZMatrix& P) const;
    bool Invert();
    bool InvertLower();
    bool InvertUpper();

    bool PowerIteration(double& eigenvalue, TKVZMatrix& V, double tolerance) const;

private:
    TKVZStorage RowTable; // Rows pointers into Elements
    TKVZStorage Elements; // Rows * Cols doubles, row after row

    void Swap(TKVZMatrix& other) noexcept;
    void MultiplyInOrder(const TKVZMatrix& other, TKVZMatrix& result) const;
};
