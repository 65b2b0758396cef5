#include "KVZAnalyses.h"
#include "KVZRoutes.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The route the analyses' tests take unless they choose one (KVZRoutes.h).
    std::printf("analyses' route: %s (without FMA: %s)\n",
                KVZRoutes::Describe(AnalysesRoute()).Name,
                KVZRoutes::Describe(KVZRoutes::Unfused).Name);
    return RUN_ALL_TESTS();
}
