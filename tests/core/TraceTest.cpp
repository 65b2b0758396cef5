#include "KVZFloat.h"
#include "KVZTrace.h"
#include "TestHelpers.h"
#include "TestSeed.h"

#include <cmath>

namespace {

// Inside the ellipse of semi-axes minor along (cos t, -sin t) and major along (sin t, cos t).
double TurnedEllipseSum(const TKVZEllipse& e, const TKVZPoint& p) {
    const double dx = p.X - e.Center.X;
    const double dy = p.Y - e.Center.Y;
    const double u = dx * std::cos(e.Theta) - dy * std::sin(e.Theta);
    const double v = dx * std::sin(e.Theta) + dy * std::cos(e.Theta);
    return u * u / (e.Minor * e.Minor) + v * v / (e.Major * e.Major);
}

} // namespace

TEST(Trace, SampledPointsFillTheEllipseTurnedByMinusTheta) {
    for (double theta : {0.0, 0.5, 2.0, -1.0}) {
        const TKVZEllipse e = MakeEllipse(150, 150, 100, 20, theta);
        TKVZRandom random(TestSeed(1234));
        TKVZBitmap bitmap(473, 369);
        TKVZCloud cloud;
        SampleCloud(e, 2000, cloud, bitmap, Cloud1Style, random);
        ASSERT_EQ(cloud.Count(), 2000u);
        double farthest = 0;
        int mirroredHalf = 0;
        for (std::size_t i = 0; i < cloud.Count(); ++i) {
            const double sum = TurnedEllipseSum(e, cloud[i]);
            EXPECT_LE(sum, 1 + 1e-12) << theta;
            farthest = std::max(farthest, sum);
            // Along the major axis, both sides are used.
            const double v =
                (cloud[i].X - 150) * std::sin(theta) + (cloud[i].Y - 150) * std::cos(theta);
            mirroredHalf += v > 0;
        }
        EXPECT_GT(farthest, 0.9); // the ellipse is filled out to its edge
        EXPECT_GT(mirroredHalf, 800);
        EXPECT_LT(mirroredHalf, 1200);
    }
}

TEST(Trace, UnitSemiAxesPutEveryPointOnTheCentre) {
    const TKVZEllipse e = MakeEllipse(10, 20, 1, 1, 0.3);
    TKVZRandom random(TestSeed(5));
    TKVZBitmap bitmap(40, 40);
    TKVZCloud cloud;
    SampleCloud(e, 50, cloud, bitmap, Cloud2Style, random);
    ASSERT_EQ(cloud.Count(), 50u);
    for (std::size_t i = 0; i < cloud.Count(); ++i) {
        EXPECT_EQ(cloud[i].X, 10);
        EXPECT_EQ(cloud[i].Y, 20);
    }
}

TEST(Trace, NegativeSemiAxes) {
    TKVZRandom random(TestSeed(9));
    TKVZBitmap bitmap(10, 10);
    // Major -100, Minor 20: R = 20, every candidate within 19 pixels along both axes.
    TKVZCloud square;
    SampleCloud(MakeEllipse(0, 0, -100, 20, 0), 500, square, bitmap, Cloud1Style, random);
    for (std::size_t i = 0; i < square.Count(); ++i) {
        EXPECT_LE(std::abs(square[i].X), 19 + 1e-9);
        EXPECT_LE(std::abs(square[i].Y), 19 + 1e-9);
    }
    // Minor -20 behaves as 20.
    TKVZCloud narrow;
    const TKVZEllipse e = MakeEllipse(0, 0, 100, -20, 0);
    SampleCloud(e, 500, narrow, bitmap, Cloud1Style, random);
    for (std::size_t i = 0; i < narrow.Count(); ++i)
        EXPECT_LE(TurnedEllipseSum(e, narrow[i]), 1 + 1e-12);
    // Both negative: every draw is 0, every point on the centre, and it ends.
    TKVZCloud centre;
    SampleCloud(MakeEllipse(3, 4, -5, -7, 1), 20, centre, bitmap, Cloud1Style, random);
    ASSERT_EQ(centre.Count(), 20u);
    EXPECT_EQ(centre[19].X, 3);
    EXPECT_EQ(centre[19].Y, 4);
}

// The first candidate's X offset from a generator in this state: a from 0 .. R - 1 and its sign.
std::int64_t FirstXOffset(TKVZRandom random, std::int64_t range) {
    const std::int64_t a = random.Below(range);
    const std::int64_t s = random.Below(2);
    return a * (1 - 2 * s);
}

TEST(Trace, ZeroSemiAxisFaultsOnTheFirstCandidate) {
    // A zero Minor faults on the X term: x / 0 when the X offset is not zero, 0 / 0 when it is.
    // Both cases come up among a few hundred seeds; each seed's own offset selects the message.
    bool sawZero = false, sawNonZero = false;
    for (std::uint32_t seed = TestSeed(1); !(sawZero && sawNonZero); ++seed) {
        TKVZRandom random(seed);
        const bool zero = FirstXOffset(random, 100) == 0;
        if (zero ? sawZero : sawNonZero)
            continue;
        (zero ? sawZero : sawNonZero) = true;
        TKVZBitmap bitmap(10, 10);
        TKVZCloud cloud;
        const std::string fault = FaultOf([&] {
            SampleCloud(MakeEllipse(5, 5, 100, 0, 0), 10, cloud, bitmap, Cloud1Style, random);
        });
        EXPECT_EQ(fault, zero ? InvalidOpMessage : ZeroDivideMessage) << seed;
        EXPECT_EQ(cloud.Count(), 0u);
    }
    // With R = 0 the candidate is the centre itself: 0 / 0.
    TKVZRandom random(TestSeed(1));
    TKVZBitmap bitmap(10, 10);
    TKVZCloud cloud;
    EXPECT_EQ(FaultOf([&] {
                  SampleCloud(MakeEllipse(5, 5, 0, 0, 0), 10, cloud, bitmap, Cloud1Style, random);
              }),
              InvalidOpMessage);
    EXPECT_EQ(cloud.Count(), 0u);
}

TEST(Trace, MarksTruncateTheSumAndClip) {
    TKVZBitmap bitmap(6, 6);
    TKVZPoint p;
    p.X = -0.5; // columns for -1, 0, +1 are -1, 0, 0
    p.Y = 2.5;
    PlotMark(bitmap, p, Cloud2Style);
    EXPECT_EQ(bitmap.Pixel(0, 2), clRed);
    EXPECT_EQ(bitmap.Pixel(0, 1), clRed); // trunc(1.5)
    EXPECT_EQ(bitmap.Pixel(0, 3), clRed); // trunc(3.5)
    EXPECT_EQ(bitmap.Pixel(1, 2), clWhite);

    TKVZBitmap cross(6, 6);
    p.X = 2;
    p.Y = 2;
    PlotMark(cross, p, Cloud1Style);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool diagonal =
                (x == 2 && y == 2) || (std::abs(x - 2) == 1 && std::abs(y - 2) == 1);
            EXPECT_EQ(cross.Pixel(x, y), diagonal ? clBlue : clWhite) << x << "," << y;
        }
    // Red drawn later wins where the two crosses overlap.
    PlotMark(cross, p, Cloud2Style);
    EXPECT_EQ(cross.Pixel(2, 2), clRed);
    EXPECT_EQ(cross.Pixel(1, 1), clBlue);

    // Far outside: nothing drawn, no fault.
    TKVZPoint far;
    far.X = -4294967296.0;
    far.Y = 4294967296.0;
    const std::vector<std::uint32_t> before(cross.Rgb32(), cross.Rgb32() + 36);
    PlotMark(cross, far, Cloud1Style);
    EXPECT_EQ(std::vector<std::uint32_t>(cross.Rgb32(), cross.Rgb32() + 36), before);
}

// Each mark pixel at the truncation of the coordinate plus the offset, both summed in
// TExtended: at and around whole numbers, on both sides of zero, for values so small that the
// sum with 1 is rounded, and at the edges past which a mark leaves the 6 x 6 bitmap.
TEST(Trace, MarksTruncateTheExtendedSum) {
    const double values[] = {
        0,           -0.0,          0.5,           -0.5,         1,        -1,
        1 - 0x1p-53, -1 + 0x1p-53,  2 - 0x1p-52,   -2 + 0x1p-52, -2,       7,
        7 - 0x1p-50, 0x1p-11,       -0x1p-11,      0x1p-12,      -0x1p-70, 3.999999999,
        -0.25,       4.5 + 0x1p-50, 0x1p62 - 1024, -0x1p62,      0x1p62};
    const TExtendedPrecision precision;
    for (const double v : values)
        for (const TKVZPoint p : {TKVZPoint{v, 3 - v}, TKVZPoint{v, 2.5}, TKVZPoint{2.5, v}})
            for (const TKVZMarkStyle& style : {Cloud1Style, Cloud2Style}) {
                TKVZBitmap got(6, 6), expected(6, 6);
                PlotMark(got, p, style);
                for (const auto& o : style.Offsets)
                    expected.SetPixel(FloatTrunc(static_cast<TExtended>(p.X) + o[0]),
                                      FloatTrunc(static_cast<TExtended>(p.Y) + o[1]), style.Color);
                EXPECT_EQ(std::vector<std::uint32_t>(got.Rgb32(), got.Rgb32() + 36),
                          std::vector<std::uint32_t>(expected.Rgb32(), expected.Rgb32() + 36))
                    << p.X << ", " << p.Y;
            }
}

TEST(Trace, LargeCloudsMatchPointByPointSampling) {
    // A large count takes the route that remembers each offset's outcome; it must give the
    // points and pixels that sampling one point at a time gives from the same seed.
    for (double theta : {0.5, -2.0}) {
        const TKVZEllipse e = MakeEllipse(-3, 360, 30, -12, theta);
        TKVZRandom batchRandom(TestSeed(99)), singleRandom(TestSeed(99));
        TKVZBitmap batchBitmap(60, 370), singleBitmap(60, 370);
        TKVZCloud batch;
        SampleCloud(e, 20000, batch, batchBitmap, Cloud2Style, batchRandom);
        ASSERT_EQ(batch.Count(), 20000u);
        for (std::size_t i = 0; i < batch.Count(); ++i) {
            const TKVZPoint p = SamplePoint(e, singleRandom);
            PlotMark(singleBitmap, p, Cloud2Style);
            ASSERT_TRUE(SameBits(p.X, batch[i].X) && SameBits(p.Y, batch[i].Y)) << i;
        }
        EXPECT_EQ(std::memcmp(batchBitmap.Rgb32(), singleBitmap.Rgb32(), 60 * 370 * 4), 0);
    }
    // The faults come at the first candidate as well.
    TKVZRandom random(1);
    TKVZBitmap bitmap(10, 10);
    TKVZCloud cloud;
    EXPECT_EQ(FaultOf([&] {
                  SampleCloud(MakeEllipse(5, 5, 0, 0, 0), 100000, cloud, bitmap, Cloud1Style,
                              random);
              }),
              InvalidOpMessage);
    EXPECT_EQ(cloud.Count(), 0u);
}

TEST(Trace, LongThinEllipsesEndPromptly) {
    // With Minor 1 and Major 2^31 - 1, drawing over the whole square would accept one candidate
    // in a billion; the cloud still fills the ellipse and is sampled at once.
    for (double minor : {1.0, -1.0}) {
        const TKVZEllipse e = MakeEllipse(0, 0, 2147483647, minor, 0);
        TKVZRandom random(TestSeed(3));
        TKVZBitmap bitmap(10, 10);
        TKVZCloud cloud;
        SampleCloud(e, 2000, cloud, bitmap, Cloud1Style, random);
        ASSERT_EQ(cloud.Count(), 2000u);
        double highest = 0;
        for (std::size_t i = 0; i < cloud.Count(); ++i) {
            EXPECT_LE(std::abs(cloud[i].X), 1.0);
            highest = std::max(highest, std::abs(cloud[i].Y));
        }
        EXPECT_GT(highest, 1e9);
    }
}
