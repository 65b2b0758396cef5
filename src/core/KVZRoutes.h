#pragma once

#include "KVZPlatform.h"

#include <cfloat>

// The analyses' routes: the ways a press may form its running sums and scatter sums, each giving
// the bits of the literal steps (every sum rounded to 64 bits, then stored as a double). A route
// is a template argument of the analyses' passes (KVZAnalyses.cpp); a press takes the fused route
// where the processor has fused multiply-adds, else the build's route without them (Unfused),
// and the tests run every route the build can run (Runnable).
//
// clang-format off
// | route    | lanes | grid blocks | chain blocks | product's error | trusted range | taken by                      |
// | -------- | ----- | ----------- | ------------ | --------------- | ------------- | ----------------------------- |
// | Fused    | 4     | 64 points   | 16 points    | formed (FMA)    | no            | x86-64 Linux with AVX2 and    |
// |          |       |             |              |                 |               | FMA (at run time), aarch64    |
// | Bounded  | 2     | none        | 32 points    | bounded         | yes           | WebAssembly with SIMD;        |
// |          |       |             |              |                 |               | -DDEMOBIVISTA_BOUNDED_BLOCKS  |
// | Vectors  | 2     | none        | none         | Dekker's        | no            | x86-64 without FMA, Windows   |
// | Scalar   | 1     | none        | none         | Dekker's        | no            | WebAssembly without SIMD      |
// | Extended | 1     | none        | none         | none: 80 bits   | no            | FLT_EVAL_METHOD != 0          |
// |          |       |             |              |                 |               | (-mfpmath=387, i386)          |
// clang-format on
//
// Lanes: the vectors the steps run in (four: the scatter's three sums side by side; two: a
// point's two coordinates, or one sum of each cloud). A block that does not settle goes two
// points at a time (short blocks), then step by step. The product's error is formed by a fused
// multiply-add, bounded from the block's largest term, or formed by Dekker's split product in the
// steps. A trusted range: the bounded route's sums gather each cloud's extremes, which spare the
// scatter's blocks their centring checks. On the Vectors, Scalar and Extended routes AFD runs its
// two clouds side by side, one in each lane. On the Extended route every step is computed in
// TExtended, as doubles computed in a wider format have no error-free sum; where TExtended is the
// x87's, the scatter's steps are 80-bit on the Vectors route too (KVZStoredSteps.h).

namespace KVZRoutes {

enum class ERoute { Fused, Bounded, Vectors, Scalar, Extended };

struct TRoute {
    ERoute Id;
    const char* Name;
    int Lanes;         // of the chain blocks where there are blocks, else of the steps
    int GridPoints;    // 0: no grid blocks
    int ChainPoints;   // 0: no chain blocks
    bool ErrorFormed;  // the product's error formed by a fused multiply-add (else bounded or split)
    bool TrustedRange; // the scatter trusts the range the sums' blocks gathered
    bool SideBySide;   // AFD's two clouds in one loop
    bool DoubleSteps;  // the steps settle in doubles (else every step in TExtended)
};

inline constexpr TRoute Routes[] = {
    {ERoute::Fused, "fused", 4, 64, 16, true, false, false, true},
    {ERoute::Bounded, "bounded", 2, 0, 32, false, true, false, true},
    {ERoute::Vectors, "vectors", 2, 0, 0, false, false, true, true},
    {ERoute::Scalar, "scalar", 1, 0, 0, false, false, true, true},
    {ERoute::Extended, "extended", 1, 0, 0, false, false, true, false},
};

constexpr const TRoute& Describe(ERoute route) {
    return Routes[static_cast<int>(route)];
}

// The table in the order of the routes, each as its checks need: lanes for the blocks' vectors,
// blocks of whole short blocks of two points.
constexpr bool TableInOrder() {
    for (int i = 0; i < static_cast<int>(sizeof Routes / sizeof Routes[0]); ++i) {
        const TRoute& r = Routes[i];
        if (static_cast<int>(r.Id) != i || (r.ChainPoints % 2) != 0 ||
            (r.GridPoints > 0 && (r.ChainPoints == 0 || r.GridPoints % r.ChainPoints != 0)) ||
            (r.ErrorFormed && r.Lanes != 4) || (r.TrustedRange && r.ChainPoints == 0) ||
            (!r.DoubleSteps && r.ChainPoints > 0))
            return false;
    }
    return true;
}
static_assert(TableInOrder());

// Whether this build holds the fused route (chosen at run time on x86-64).
#ifdef DEMOBIVISTA_FUSED_ROUTE
inline constexpr bool FusedBuilt = true;
#else
inline constexpr bool FusedBuilt = false;
#endif

// The route a press takes without fused multiply-adds.
inline constexpr ERoute Unfused =
#if FLT_EVAL_METHOD != 0
    ERoute::Extended;
#elif defined(DEMOBIVISTA_DOUBLE_VECTORS) &&                                                       \
    (defined(__wasm_simd128__) || defined(DEMOBIVISTA_BOUNDED_BLOCKS))
    ERoute::Bounded;
#elif defined(DEMOBIVISTA_DOUBLE_VECTORS)
    ERoute::Vectors;
#else
    ERoute::Scalar;
#endif

// Whether this build can run a route at all (the fused one also needs the processor's FMA): the
// routes in doubles only where doubles are computed in doubles, those in two lanes only where
// the machine has vectors of two doubles.
constexpr bool Runnable(ERoute route) {
    switch (route) {
    case ERoute::Fused:
        return FusedBuilt;
    case ERoute::Bounded:
    case ERoute::Vectors:
#ifdef DEMOBIVISTA_DOUBLE_VECTORS
        return true;
#else
        return false;
#endif
    case ERoute::Scalar:
        return FLT_EVAL_METHOD == 0;
    case ERoute::Extended:
        return true;
    }
    return false;
}

// The kinds of blocks a press tries, which a build with DEMOBIVISTA_COUNT_BLOCKS counts
// (AnalysesBlockCounts, KVZAnalyses.h; bench/BlockCounts.cpp prints them).
enum EBlock { GridSums, GridScatter, ChainSums, ChainScatter, ShortSums, ShortScatter, BlockKinds };
inline constexpr const char* BlockNames[BlockKinds] = {
    "grid sums", "grid scatter", "chain sums", "chain scatter", "short sums", "short scatter"};

struct TBlockCounts {
    unsigned long long Tried[BlockKinds] = {}, Refused[BlockKinds] = {};
};

#ifdef DEMOBIVISTA_COUNT_BLOCKS
inline constexpr bool CountsBlocks = true;
#else
inline constexpr bool CountsBlocks = false;
#endif

} // namespace KVZRoutes
