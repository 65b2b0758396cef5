/*
 * Runs SampleCloud and LiteralSampler::SampleCloud on separate but equally prepared generators,
 * clouds and bitmaps, then compares what each left behind. The checks go from the fault to the
 * point count, the points, the pixels and the generators, and the first mismatch is returned with
 * the whole case described. A last step repeats the comparison for a single SamplePoint call on
 * fresh generators.
 */
#pragma once

// One small cloud sampled by the sampler and by its literal twin from the same seed: the points,
// the bitmap, the fault and the generator's state afterwards must all be the same.

#include "KVZErrors.h"
#include "LiteralSampler.h"

#include <cstdio>
#include <cstring>
#include <string>

struct TSamplerCase {
    TKVZEllipse Ellipse;
    std::int32_t Count = 0;
    int Width = 1;
    int Height = 1;
    std::uint32_t Seed = 0;
    bool SecondStyle = false;
};

inline std::string Describe(const TSamplerCase& c) {
    char text[256];
    // Hexadecimal floating point prints each double exactly, so a failing case can be rebuilt bit
    // for bit.
    std::snprintf(text, sizeof text,
                  "centre (%a, %a), Major %a, Minor %a, Theta %a, %d points on %d x %d, seed %u, "
                  "cloud %d",
                  c.Ellipse.Center.X, c.Ellipse.Center.Y, c.Ellipse.Major, c.Ellipse.Minor,
                  c.Ellipse.Theta, c.Count, c.Width, c.Height, c.Seed, c.SecondStyle ? 2 : 1);
    return text;
}

// "" when the two agree, else what differs first.
inline std::string SamplerDifference(const TSamplerCase& c) {
    const TKVZMarkStyle& style = c.SecondStyle ? Cloud2Style : Cloud1Style;
    struct TRun {
        TKVZRandom Random;
        TKVZCloud Cloud;
        TKVZBitmap Bitmap;
        std::string Fault;
    };
    TRun fast{TKVZRandom(c.Seed), {}, TKVZBitmap(c.Width, c.Height), {}};
    TRun literal{TKVZRandom(c.Seed), {}, TKVZBitmap(c.Width, c.Height), {}};
    try {
        // A fault is kept as text instead of ending the comparison, so the points and pixels
        // produced before it are still compared.
        SampleCloud(c.Ellipse, c.Count, fast.Cloud, fast.Bitmap, style, fast.Random);
    } catch (const EKVZError& error) {
        fast.Fault = error.Message();
    }
    try {
        LiteralSampler::SampleCloud(c.Ellipse, c.Count, literal.Cloud, literal.Bitmap, style,
                                    literal.Random);
    } catch (const EKVZError& error) {
        literal.Fault = error.Message();
    }
    const std::string where = " (" + Describe(c) + ")";
    if (fast.Fault != literal.Fault)
        return "fault '" + fast.Fault + "', its twin's '" + literal.Fault + "'" + where;
    if (fast.Cloud.Count() != literal.Cloud.Count())
        return std::to_string(fast.Cloud.Count()) + " points, its twin " +
               std::to_string(literal.Cloud.Count()) + where;
    // The counts are known to be equal here, so the index is valid in both clouds. Comparing bytes
    // also tells 0.0 from -0.0, which == would not.
    for (std::size_t i = 0; i < fast.Cloud.Count(); ++i)
        if (std::memcmp(&fast.Cloud[i], &literal.Cloud[i], sizeof(TKVZPoint)) != 0) {
            char text[160];
            std::snprintf(text, sizeof text, "point %llu is (%a, %a), its twin's (%a, %a)",
                          static_cast<unsigned long long>(i), fast.Cloud[i].X, fast.Cloud[i].Y,
                          literal.Cloud[i].X, literal.Cloud[i].Y);
            return text + where;
        }
    // Each pixel takes four bytes: a 40 x 36 bitmap compares 1440 pixels, or 5760 bytes. Widening
    // Width first keeps the product out of int.
    const std::size_t pixels = static_cast<std::size_t>(c.Width) * c.Height;
    if (std::memcmp(fast.Bitmap.Rgb32(), literal.Bitmap.Rgb32(), pixels * 4) != 0)
        return "the bitmaps differ" + where;
    // Drawing once more from each generator shows whether they stand at the same place, even when
    // the accepted points agree.
    if (fast.Random.Next() != literal.Random.Next())
        return "the generators drew differently" + where;
    // One point at a time, where the first candidate does not fault.
    if (fast.Fault.empty() && c.Count > 0) {
        TKVZRandom a(c.Seed + 1), b(c.Seed + 1);
        const TKVZPoint p = SamplePoint(c.Ellipse, a),
                        q = LiteralSampler::SamplePoint(c.Ellipse, b);
        if (std::memcmp(&p, &q, sizeof p) != 0 || a.Next() != b.Next())
            return "SamplePoint differs" + where;
    }
    return "";
}
