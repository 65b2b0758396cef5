#pragma once

#include <cstdint>
#include <vector>

// A colour as $BBGGRR: blue in the high byte, red in the low byte.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clOlive = 0x008080;

// The off-screen drawing: one colour per pixel, origin top left, y growing downwards. A new
// bitmap is white with a black pen at (0, 0). Pixels and lines outside it are clipped.
class TKVZBitmap {
public:
    TKVZBitmap(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

    TColor Pixel(std::int64_t x, std::int64_t y) const;
    void SetPixel(std::int64_t x, std::int64_t y, TColor color) {
        if (x >= 0 && y >= 0 && x < FWidth && y < FHeight)
            Pixels[static_cast<std::size_t>(y) * FWidth + static_cast<std::size_t>(x)] =
                ToRgb32(color);
    }

    TColor PenColor() const { return FPenColor; }
    void SetPenColor(TColor color) { FPenColor = color; }
    std::int64_t PenX() const { return FPenX; }
    std::int64_t PenY() const { return FPenY; }
    void MoveTo(std::int64_t x, std::int64_t y);
    // Covers the pixels from the pen position up to but not including (x, y), which becomes
    // the pen position.
    void LineTo(std::int64_t x, std::int64_t y);

    // Rows of 0xFFRRGGBB words, Width() per row: the layout of Qt's QImage::Format_RGB32, so
    // the window can show the pixels without converting them.
    const std::uint32_t* Rgb32() const { return Pixels.data(); }

    static constexpr std::uint32_t ToRgb32(TColor color) {
        return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
    }

private:
    int FWidth;
    int FHeight;
    std::vector<std::uint32_t> Pixels;
    TColor FPenColor = clBlack;
    std::int64_t FPenX = 0; // the pen position, where the next line starts
    std::int64_t FPenY = 0;
};
