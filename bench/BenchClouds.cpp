/*
 * Supplies the ellipses and point clouds that the benchmarks measure on, sampling a pair of clouds
 * at the first request for a count and handing out the same pair after that.
 */
#include "BenchClouds.h"

#include "KVZTrace.h"

#include <map>
#include <memory>

TKVZEllipse DefaultEllipse(int cloud) {
    TKVZEllipse e;
    e.Center.X = cloud == 1 ? 150 : 100;
    e.Center.Y = cloud == 1 ? 150 : 250;
    e.Major = 100;
    e.Minor = cloud == 1 ? 20 : 30;
    e.Theta = cloud == 1 ? 0.5 : 2.0;
    return e;
}

TKVZEllipse ThinEllipse(int cloud) {
    TKVZEllipse e = DefaultEllipse(cloud);
    e.Major = 1000000;
    e.Minor = cloud == 1 ? 3 : 2;
    return e;
}

const TBenchClouds& SampledClouds(std::int32_t count) {
    static std::map<std::int32_t, std::unique_ptr<TBenchClouds>> cache;
    auto& entry = cache[count];
    if (!entry) {
        entry = std::make_unique<TBenchClouds>();
        TKVZRandom random(12345);
        TKVZBitmap bitmap(473, 369);
        // Both clouds draw from one generator, so cloud 2 depends on how many draws cloud 1 used;
        // keep this order.
        SampleCloud(DefaultEllipse(1), count, entry->Cloud1, bitmap, Cloud1Style, random);
        SampleCloud(DefaultEllipse(2), count, entry->Cloud2, bitmap, Cloud2Style, random);
    }
    return *entry;
}
