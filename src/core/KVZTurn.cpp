#include "KVZTurn.h"

#include "KVZFloat.h"
#include "KVZTrig.h"

#include <cmath>

namespace {

using TWide = TInt128;

constexpr TExtended Pi = ExtendedPi;
constexpr double Scale = 4611686018427387904.0; // 2^62

int HighestBit(TUInt128 m) {
    const auto high = static_cast<std::uint64_t>(m >> 64);
    return high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(static_cast<std::uint64_t>(m));
}

// The double nearest v * 2^-62, when every real within slack of v rounds to that same double:
// no midpoint between two doubles lies within slack + 1 of v, nor the finer binade below.
inline bool SettledDouble(TWide v, std::int64_t slack, double& result) {
    const bool negative = v < 0;
    const TUInt128 m = negative ? -static_cast<TUInt128>(v) : static_cast<TUInt128>(v);
    if ((m >> 53) == 0 || (m >> 100) != 0)
        return false;
    const int drop = HighestBit(m) - 52; // bits below a double's 53 at this binade, 1 to 48
    const std::uint64_t fraction = static_cast<std::uint64_t>(m) & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    const std::uint64_t n = static_cast<std::uint64_t>(m >> drop) + (fraction > half);
    const auto reach = static_cast<std::uint64_t>(slack) + 1;
    if ((fraction > half ? fraction - half : half - fraction) <= reach)
        return false;
    if (n == std::uint64_t{1} << 52 && fraction <= reach)
        return false;
    // n * 2^(drop - 62), with n in [2^52, 2^53]: the carry of n = 2^53 goes into the exponent.
    const std::uint64_t bits = (static_cast<std::uint64_t>(drop - 62 + 52 + 1023) << 52) +
                               (n - (std::uint64_t{1} << 52)) +
                               (negative ? std::uint64_t{1} << 63 : 0);
    result = KVZExtendedBits::BitCast<double>(bits);
    return true;
}

} // namespace

TKVZPoint TurnExtended(const TKVZEllipse& ellipse, const TKVZPoint& candidate) {
    const TExtendedPrecision precision;
    const TKVZPoint& center = ellipse.Center;
    const TExtended dx = static_cast<TExtended>(candidate.X) - center.X;
    const TExtended dy = static_cast<TExtended>(candidate.Y) - center.Y;
    const TExtended r = FloatSqrt(dx * dx + dy * dy);
    TExtended phi;
    if (candidate.X != center.X)
        phi = ExtendedAtan(FloatDivide(dy, dx)) - ellipse.Theta;
    else
        phi = Pi / 2 - ellipse.Theta;
    if (candidate.Y - center.Y > 0)
        phi += Pi;
    TExtended sine, cosine;
    ExtendedSinCos(phi, sine, cosine);
    TKVZPoint point;
    point.X = FloatStore(center.X + r * cosine);
    point.Y = FloatStore(center.Y + r * sine);
    return point;
}

TKVZTurn::TKVZTurn(const TKVZEllipse& ellipse) : Ellipse(ellipse) {
    const auto whole = [](double v) { return std::fabs(v) <= 2147483648.0 && v == std::trunc(v); };
    const double theta = ellipse.Theta;
    Exact = whole(ellipse.Center.X) && whole(ellipse.Center.Y) && std::fabs(theta) <= 1048576.0;
    if (!Exact)
        return;
    const TExtendedPrecision precision;
    TExtended sine, cosine;
    ExtendedSinCos(theta, sine, cosine);
    Cos = FloatTrunc(cosine * static_cast<TExtended>(Scale));
    Sin = FloatTrunc(sine * static_cast<TExtended>(Scale));
    const auto cx = static_cast<std::int64_t>(ellipse.Center.X);
    const auto cy = static_cast<std::int64_t>(ellipse.Center.Y);
    CenterX = static_cast<TWide>(cx) * (TWide{1} << 62);
    CenterY = static_cast<TWide>(cy) * (TWide{1} << 62);
    // In units of 2^-62, with L1 = |dx| + |dy| >= r and E = ExtendedTrigError (the arc tangent,
    // the sine and the cosine each within E 2^-63 of their value): the extended steps end within
    // |centre| / 4 + r (2.95 + 1.29 E + |Theta| / 2) of the exact turn (a quarter of r for each
    // rounding of r, r cos and the sum, E r / 2 for the cosine, and for the angle E pi / 4 from
    // the arc tangent, 1/8 from the quotient, 0.5 from pi and a quarter of each sum's size), and
    // the rotation within (1 + E / 2) L1 of it (cos Theta and sin Theta E / 2 off, then
    // truncated). The slack covers both, its constants rounded up.
    SlackPerOffset = static_cast<std::int64_t>(
        std::ceil(3.95 + 1.79 * ExtendedTrigError + std::fabs(theta) / 2));
    SlackCenterX = (std::abs(cx) + 3) / 4 + 2;
    SlackCenterY = (std::abs(cy) + 3) / 4 + 2;
}

bool TKVZTurn::Settled(std::int64_t dx, std::int64_t dy, TKVZPoint& point) const {
    if (!Exact)
        return false;
    // The sign: that of dx, flipped by the half turn when dy > 0; dx = 0 turns by pi / 2 - Theta.
    const bool flip = dx > 0 ? dy > 0 : dx < 0 ? dy <= 0 : true;
    TWide along = static_cast<TWide>(dx) * Cos + static_cast<TWide>(dy) * Sin;
    TWide across = static_cast<TWide>(dy) * Cos - static_cast<TWide>(dx) * Sin;
    if (flip) {
        along = -along;
        across = -across;
    }
    const std::int64_t spread = (std::abs(dx) + std::abs(dy)) * SlackPerOffset;
    return SettledDouble(CenterX + along, SlackCenterX + spread, point.X) &&
           SettledDouble(CenterY + across, SlackCenterY + spread, point.Y);
}

TKVZPoint TKVZTurn::operator()(std::int64_t dx, std::int64_t dy) const {
    TKVZPoint point;
    if (Settled(dx, dy, point)) [[likely]]
        return point;
    TKVZPoint candidate;
    candidate.X = Ellipse.Center.X + static_cast<double>(dx);
    candidate.Y = Ellipse.Center.Y + static_cast<double>(dy);
    return TurnExtended(Ellipse, candidate);
}
