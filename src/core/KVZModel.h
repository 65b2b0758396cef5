#pragma once

#include <cstddef>
#include <vector>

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
// destroys them.
class TKVZCloud {
public:
    std::size_t Count() const { return Points.size(); }
    const TKVZPoint& operator[](std::size_t index) const { return Points[index]; }
    void Add(const TKVZPoint& point) { Points.push_back(point); }
    void Clear() {
        Points.clear();
        Points.shrink_to_fit();
    }
    // Room for count points in one allocation, so that a large cloud does not grow by copies.
    void Reserve(std::size_t count) { Points.reserve(count); }

private:
    std::vector<TKVZPoint> Points;
};
