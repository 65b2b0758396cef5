#pragma once

#include "KVZStorage.h"

#include <cstddef>

// A position in pixel coordinates of the drawing (x to the right, y downwards). While a point
// is being sampled it holds whole numbers; once turned it holds reals. A double holds both
// exactly.
class TKVZPoint {
public:
    double X = 0;
    double Y = 0;
};

// Where a cloud is sampled: before rotation Minor is the half-width along X and Major the
// half-height along Y; both and the centre hold whole numbers. The centre belongs to the
// ellipse and is only ever written in place.
class TKVZEllipse {
public:
    TKVZPoint Center;
    double Theta = 0;
    double Major = 0;
    double Minor = 0;
};

// True when the point lies inside the axis-aligned ellipse or on its boundary (Theta plays no
// part). A zero semi-axis raises EZeroDivide, or EInvalidOp when the difference is zero too.
bool InEllipse(const TKVZEllipse& ellipse, const TKVZPoint& point);

// An ordered list of points that owns them: points stay in the order of appending, and Clear
// destroys them. The points lie in one block; a large block is mapped in huge pages (see
// TKVZStorage), so that filling a cloud of millions of points takes a few dozen page faults.
class TKVZCloud {
public:
    TKVZCloud() = default;
    TKVZCloud(const TKVZCloud& other);
    TKVZCloud& operator=(const TKVZCloud& other);
    TKVZCloud(TKVZCloud&& other) noexcept;
    TKVZCloud& operator=(TKVZCloud&& other) noexcept;
    ~TKVZCloud() = default;

    std::size_t Count() const { return Size; }
    const TKVZPoint& operator[](std::size_t index) const { return Points()[index]; }
    void Add(const TKVZPoint& point) {
        if (Size == Capacity) [[unlikely]]
            Reserve(Size < 8 ? 8 : 2 * Size);
        Points()[Size++] = point;
    }
    // For a sampler that appends without branching on each outcome: after Reserve, it writes
    // candidates into the room after the last point, Spare()[0 .. Capacity - Count - 1], and
    // Keep(k) appends the first k of them.
    TKVZPoint* Spare() { return Points() + Size; }
    void Keep(std::size_t count) { Size += count; }
    // Destroys every point and releases their storage.
    void Clear();
    // Room for count points in one allocation, so that a large cloud does not grow by copies.
    void Reserve(std::size_t count);

private:
    TKVZStorage Block;
    std::size_t Size = 0;
    std::size_t Capacity = 0;

    TKVZPoint* Points() const { return static_cast<TKVZPoint*>(Block.Get()); }
};
