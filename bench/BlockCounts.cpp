// The blocks one press of ACP and one of AFD try and refuse on each route this build runs, on the
// benchmarks' clouds, kind by kind. Needs a build that counts them:
//   cmake -S . -B build-count -DDEMOBIVISTA_CORE_ONLY=ON -DDEMOBIVISTA_COUNT_BLOCKS=ON
//   cmake --build build-count --target demobivista_blockcounts
//   ./build-count/bench/demobivista_blockcounts [points per cloud, default 1000000]
#include "BenchClouds.h"
#include "KVZAnalyses.h"
#include "KVZRoutes.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!KVZRoutes::CountsBlocks) {
        std::fprintf(stderr, "built without -DDEMOBIVISTA_COUNT_BLOCKS=ON: nothing is counted\n");
        return 1;
    }
    const long count = argc > 1 ? std::atol(argv[1]) : 1000000;
    const TBenchClouds& clouds = SampledClouds(static_cast<std::int32_t>(count));
    std::printf("%ld points per cloud; per press, refused of tried\n", count);
    for (const KVZRoutes::TRoute& route : KVZRoutes::Routes) {
        if (SetAnalysesRoute(route.Id) != route.Id)
            continue;
        for (const bool principal : {true, false}) {
            ResetAnalysesBlockCounts();
            if (principal)
                PrincipalAxis(clouds.Cloud1, clouds.Cloud2);
            else
                DiscriminantAxis(clouds.Cloud1, clouds.Cloud2);
            const KVZRoutes::TBlockCounts counts = AnalysesBlockCounts();
            std::printf("%-8s %s", route.Name, principal ? "ACP" : "AFD");
            for (int kind = 0; kind < KVZRoutes::BlockKinds; ++kind)
                if (counts.Tried[kind] > 0)
                    std::printf("  %s %llu/%llu", KVZRoutes::BlockNames[kind], counts.Refused[kind],
                                counts.Tried[kind]);
            std::printf("\n");
        }
    }
    return 0;
}
