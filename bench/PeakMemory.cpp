// Peak resident memory of "Trace" then "ACP" then "AFD", per point of both clouds.
// Usage: demobivista_peakmem [points per cloud, default 1000000]
#include "BenchClouds.h"
#include "KVZAnalyses.h"
#include "KVZTrace.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The high-water mark of the process, in KiB on Linux. It does not fall when memory is freed,
    // so short-lived buffers count too.
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    // Read before the bitmap and the clouds exist, so the difference from the later reading is
    // what the work below added to the peak.
    const long before = PeakResidentKiB();
    TKVZRandom random(1);
    TKVZBitmap bitmap(473, 369);
    TKVZCloud cloud1, cloud2;
    SampleCloud(DefaultEllipse(1), static_cast<int>(count), cloud1, bitmap, Cloud1Style, random);
    SampleCloud(DefaultEllipse(2), static_cast<int>(count), cloud2, bitmap, Cloud2Style, random);
    DrawSegment(bitmap, PrincipalAxis(cloud1, cloud2), clMaroon);
    DrawSegment(bitmap, DiscriminantAxis(cloud1, cloud2), clOlive);
    const long after = PeakResidentKiB();
    const double points = 2.0 * static_cast<double>(count);
    std::printf("points %.0f\npeak resident before %ld KiB, after %ld KiB\n", points, before,
                after);
    // With 2000000 points, 4000 KiB before and 40000 KiB after print 20.5 and 18.4 bytes per
    // point.
    std::printf("peak bytes per point %.1f (%.1f above the start-up footprint)\n",
                static_cast<double>(after) * 1024.0 / points,
                static_cast<double>(after - before) * 1024.0 / points);
    return 0;
}
