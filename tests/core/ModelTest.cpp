/*
 * Checks the model's plain data types and the ellipse membership test. Table rows and hand-built
 * cases become an ellipse and a point, and the answer of InEllipse is compared with the expected
 * flag. Degenerate ellipses go through FaultOf instead, which yields the message of the arithmetic
 * fault to compare.
 */
#include "KVZModel.h"
#include "TestHelpers.h"

namespace {

struct TMembership {
    double Cx, Cy, Major, Minor, X, Y;
    bool Inside;
};

// Minor spans X and Major spans Y in these rows. The point (15, 60) gives 225/400 + 3600/10000 =
// 0.9225, so it is inside, while (21, 0) gives 441/400 = 1.1025 and is outside. A negative
// semi-axis must answer as its magnitude does.
const TMembership Memberships[] = {
    {0, 0, 100, 20, 20, 0, true},         {0, 0, 100, 20, -20, 0, true},
    {0, 0, 100, 20, 0, 100, true},        {0, 0, 100, 20, 0, -100, true},
    {0, 0, 100, 20, 21, 0, false},        {0, 0, 100, 20, 0, 101, false},
    {0, 0, 100, 20, 15, 60, true},        {150, 150, 100, 20, 150, 250, true},
    {150, 150, 100, 20, 171, 150, false}, {0, 0, 100, -20, 20, 0, true},
    {0, 0, 100, -20, 21, 0, false},       {0, 0, -100, 20, 0, 100, true},
    {7, -3, 1, 1, 7, -3, true},
};

} // namespace

TEST(Model, NewObjectsStartAtZero) {
    const TKVZPoint p;
    EXPECT_EQ(p.X, 0);
    EXPECT_EQ(p.Y, 0);
    TKVZEllipse a, b;
    EXPECT_EQ(a.Center.X, 0);
    EXPECT_EQ(a.Center.Y, 0);
    EXPECT_EQ(a.Theta, 0);
    EXPECT_EQ(a.Major, 0);
    EXPECT_EQ(a.Minor, 0);
    EXPECT_NE(&a.Center, &b.Center);
}

TEST(InEllipse, BoundaryIsInsideAndDifferencesAreFromTheCentre) {
    for (const TMembership& m : Memberships) {
        const TKVZEllipse e = MakeEllipse(m.Cx, m.Cy, m.Major, m.Minor);
        TKVZPoint p;
        p.X = m.X;
        p.Y = m.Y;
        EXPECT_EQ(InEllipse(e, p), m.Inside) << m.X << "," << m.Y << " minor " << m.Minor;
    }
}

TEST(InEllipse, ZeroSemiAxisFaults) {
    TKVZPoint off, centre;
    off.X = 5;
    EXPECT_EQ(FaultOf([&] { InEllipse(MakeEllipse(0, 0, 100, 0), off); }), ZeroDivideMessage);
    // At the centre the X term is 0 / 0, an invalid operation, whereas the off-centre point
    // divides a non-zero value by zero.
    EXPECT_EQ(FaultOf([&] { InEllipse(MakeEllipse(0, 0, 100, 0), centre); }), InvalidOpMessage);
    // A zero Minor faults on the X term whatever Major is.
    EXPECT_EQ(FaultOf([&] { InEllipse(MakeEllipse(0, 0, 0, 0), off); }), ZeroDivideMessage);
    TKVZPoint below;
    below.Y = 5;
    EXPECT_EQ(FaultOf([&] { InEllipse(MakeEllipse(0, 0, 0, 20), below); }), ZeroDivideMessage);
    // Here Y is 0, so the Y term over a zero Major is 0 / 0.
    EXPECT_EQ(FaultOf([&] { InEllipse(MakeEllipse(0, 0, 0, 20), off); }), InvalidOpMessage);
}

TEST(Cloud, KeepsOrderAndEmpties) {
    TKVZCloud cloud;
    for (int i = 0; i < 5; ++i) {
        TKVZPoint p;
        p.X = i;
        p.Y = -i;
        cloud.Add(p);
    }
    ASSERT_EQ(cloud.Count(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(cloud[i].X, i);
    cloud.Clear();
    EXPECT_EQ(cloud.Count(), 0u);
}
