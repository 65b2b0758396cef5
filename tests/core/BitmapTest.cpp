/*
 * Checks the drawing surface pixel by pixel: colours written and read back, the pen's position and
 * colour, and which pixels a line sets. The line tests move the pen, draw, then compare the
 * non-white pixels with results worked out by hand. Clipping is checked against a larger bitmap on
 * which the same line fits whole.
 */
#include "KVZBitmap.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using TPixels = std::set<std::pair<int, int>>;

// Relies on a new bitmap being white: anything drawn in white would be missing from the set.
TPixels Coloured(const TKVZBitmap& bitmap) {
    TPixels pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Pixel(x, y) != clWhite)
                pixels.insert({x, y});
    return pixels;
}

} // namespace

TEST(Bitmap, NewIsWhiteWithABlackPenAndHoldsColoursExactly) {
    TKVZBitmap bitmap(7, 5);
    EXPECT_TRUE(Coloured(bitmap).empty());
    EXPECT_EQ(bitmap.PenColor(), clBlack);
    const TColor colours[] = {clBlack, clWhite, clBlue, clRed, clMaroon, clOlive, 0x123456};
    int x = 0;
    for (TColor c : colours) {
        bitmap.SetPixel(x, 0, c);
        EXPECT_EQ(bitmap.Pixel(x, 0), c);
        ++x;
    }
    EXPECT_EQ(bitmap.Rgb32()[2], 0xFF0000FFu); // blue: 0xAARRGGBB
    EXPECT_EQ(bitmap.Rgb32()[3], 0xFFFF0000u); // red
    bitmap.SetPixel(-1, 0, clRed);             // clipped without error
    bitmap.SetPixel(0, 5, clRed);
}

TEST(Bitmap, LinesLeaveTheirEndPixelAndMoveThePen) {
    TKVZBitmap bitmap(10, 10);
    bitmap.MoveTo(2, 1);
    bitmap.LineTo(2, 5);
    EXPECT_EQ(Coloured(bitmap), (TPixels{{2, 1}, {2, 2}, {2, 3}, {2, 4}}));
    EXPECT_EQ(bitmap.PenX(), 2);
    EXPECT_EQ(bitmap.PenY(), 5);

    bitmap.SetPenColor(clOlive);
    bitmap.LineTo(6, 5); // from the pen position
    // The first line left (2, 5) unset and the second, starting there, sets it in its own colour,
    // so chained lines draw a shared corner once.
    EXPECT_EQ(bitmap.Pixel(2, 5), clOlive);
    EXPECT_EQ(bitmap.Pixel(5, 5), clOlive);
    EXPECT_EQ(bitmap.Pixel(6, 5), clWhite);
    EXPECT_EQ(bitmap.PenColor(), clOlive); // stays for later lines

    TKVZBitmap single(4, 4);
    single.MoveTo(1, 1);
    single.LineTo(1, 1);
    EXPECT_TRUE(Coloured(single).empty());
}

TEST(Bitmap, DiagonalAndSteepLinesAreConnected) {
    TKVZBitmap bitmap(20, 20);
    bitmap.MoveTo(0, 0);
    bitmap.LineTo(5, 5);
    EXPECT_EQ(Coloured(bitmap), (TPixels{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));

    TKVZBitmap steep(20, 20);
    steep.MoveTo(10, 2);
    steep.LineTo(7, 12);
    const TPixels pixels = Coloured(steep);
    // The total also rules out pixels outside rows 2 to 11, which the loop below does not look at.
    EXPECT_EQ(pixels.size(), 10u); // one per row, 2 .. 11
    for (int y = 2; y < 12; ++y) {
        int count = 0;
        for (const auto& p : pixels)
            count += p.second == y;
        EXPECT_EQ(count, 1) << y;
    }
    EXPECT_TRUE(pixels.count({10, 2}));
}

TEST(Bitmap, ClippedLinesDrawTheSamePixelsInside) {
    // A line with far-away ends sets exactly the pixels that a big bitmap would show there.
    struct TLine {
        std::int64_t X0, Y0, X1, Y1;
    };
    const TLine lines[] = {
        {-50, -30, 70, 40},
        {35, -100, 5, 200},
        {-400, 7, 400, 9},
        {3, 3, 3, -90},
        {-5000000000LL, -4000000000LL, 5000000000LL, 4000000001LL},
    };
    for (const TLine& line : lines) {
        TKVZBitmap small(30, 20);
        small.MoveTo(line.X0, line.Y0);
        small.LineTo(line.X1, line.Y1);
        // Shifted by 500, an end such as (-400, 7) becomes (100, 507), inside 1200 by 1200, so the
        // big bitmap clips nothing and serves as the reference. The line with ends 5000000000 away
        // cannot fit, so it takes the other branch.
        if (line.X0 > -1000) {
            TKVZBitmap big(1200, 1200);
            big.MoveTo(line.X0 + 500, line.Y0 + 500);
            big.LineTo(line.X1 + 500, line.Y1 + 500);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x)
                    EXPECT_EQ(small.Pixel(x, y), big.Pixel(x + 500, y + 500))
                        << line.X0 << "," << line.Y0 << " at " << x << "," << y;
        } else {
            EXPECT_FALSE(Coloured(small).empty()); // passes near the origin, in reasonable time
        }
    }
}
