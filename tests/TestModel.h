#pragma once

#include "KVZModel.h"

#include <initializer_list>
#include <utility>

// An ellipse and a cloud written out as numbers, for the tests and the golden record.
inline TKVZEllipse MakeEllipse(double cx, double cy, double major, double minor, double theta = 0) {
    TKVZEllipse e;
    e.Center.X = cx;
    e.Center.Y = cy;
    e.Major = major;
    e.Minor = minor;
    e.Theta = theta;
    return e;
}

inline TKVZCloud MakeCloud(std::initializer_list<std::pair<double, double>> points) {
    TKVZCloud cloud;
    for (const auto& [x, y] : points) {
        TKVZPoint p;
        p.X = x;
        p.Y = y;
        cloud.Add(p);
    }
    return cloud;
}
