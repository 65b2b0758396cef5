#pragma once

#include "KVZModel.h"
#include "KVZPlatform.h"

#include <cstdint>

// Turns an accepted candidate's offset (dx, dy) from the centre: phi = arctan(dy / dx) - Theta
// with the one-argument arc tangent (pi / 2 - Theta when dx = 0), plus pi when the Y offset is
// positive, and the point is the centre plus r (cos phi, sin phi), r = sqrt(dx^2 + dy^2). Every
// step is taken in TExtended and each coordinate stored as a double.
TKVZPoint TurnExtended(const TKVZEllipse& ellipse, const TKVZPoint& candidate);

// The same turn, with the same bits, for the whole-number offsets of one ellipse's candidates.
//
// Since cos and sin of arctan(dy / dx) are dx / r and dy / r up to a common sign, the turned
// point is the centre plus s (dx cos Theta + dy sin Theta, dy cos Theta - dx sin Theta), with
// s = +1 or -1: a rotation. Where the centre is whole, this is computed exactly in integers from
// cos Theta and sin Theta at 2^-62, which puts it within a known distance of the extended
// steps' result (from their rounding and the arc tangent's and sine's stated errors). When no
// rounding boundary of double lies within that distance, both round to the same double and
// the extended steps are skipped; otherwise, for a few per cent of the points, they are taken.
class TKVZTurn {
public:
    explicit TKVZTurn(const TKVZEllipse& ellipse);

    // |dx| and |dy| below 2^31; the candidate is the centre plus (dx, dy).
    TKVZPoint operator()(std::int64_t dx, std::int64_t dy) const;

    // The rotation's answer alone: false where it cannot vouch for TurnExtended's bits.
    bool Settled(std::int64_t dx, std::int64_t dy, TKVZPoint& point) const;

private:
    using TWide = TInt128;

    const TKVZEllipse& Ellipse;
    bool Exact = false;   // whole centre within 2^31, |Theta| at most 2^20
    std::int64_t Cos = 0; // cos Theta and sin Theta in TExtended, times 2^62, truncated
    std::int64_t Sin = 0;
    TWide CenterX = 0; // the centre times 2^62
    TWide CenterY = 0;
    // The distance bound, in units of 2^-62: SlackCenterX + L1 * SlackPerOffset, where L1 is
    // |dx| + |dy|: what the extended steps' errors and the rotation's can add up to.
    std::int64_t SlackPerOffset = 0;
    std::int64_t SlackCenterX = 0;
    std::int64_t SlackCenterY = 0;
};
