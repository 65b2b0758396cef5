#pragma once

#include "KVZBitmap.h"
#include "KVZModel.h"
#include "KVZRoutes.h"

#include <cstdint>

// A segment in pixel coordinates, its ends truncated toward zero; the end pixel is not drawn.
struct TKVZSegment {
    std::int64_t X1 = 0;
    std::int64_t Y1 = 0;
    std::int64_t X2 = 0;
    std::int64_t Y2 = 0;
};

// Half the length of an axis segment, in pixels, whatever the data and the drawing's size.
inline constexpr int AxisHalfLength = 200;

// The principal axis of both clouds pooled: the dominant eigenvector of their scatter matrix,
// through the mean of all points. No point raises EInvalidOp; all points at one position
// EZeroDivide.
TKVZSegment PrincipalAxis(const TKVZCloud& cloud1, const TKVZCloud& cloud2);

// The Fisher discriminant axis: the dominant eigenvector of W^-1 B (W the within-cloud
// scatter, B the between-cloud matrix), through the mean of all points. An empty cloud raises
// EInvalidOp; one point in each cloud EZeroDivide.
TKVZSegment DiscriminantAxis(const TKVZCloud& cloud1, const TKVZCloud& cloud2);

// Whether the analyses form their error-free products by fused multiply-adds: where the
// processor has them (always on aarch64, chosen at run time on x86-64), unless the environment
// sets DEMOBIVISTA_NO_FMA. Both ways give the same bits. SetAnalysesUseFma chooses for the
// whole program (the tests run both) and returns what it chose: never FMA where there is none.
bool AnalysesUseFma();
bool SetAnalysesUseFma(bool use);

// The route the analyses take (KVZRoutes.h), and the choice of one for the whole program, as the
// tests and benchmarks make it: a route the build or the processor cannot run gives the build's
// route without FMA. Every route gives the same bits.
KVZRoutes::ERoute AnalysesRoute();
KVZRoutes::ERoute SetAnalysesRoute(KVZRoutes::ERoute route);

// The sums the analyses' passes leave on the route chosen, before any matrix: ACP's pooled means
// and scatter sums, and each cloud's sums, means and scatter sums for AFD, each scatter sum as
// its stored steps give it (infinite or NaN after an overflow, which the analyses then raise).
// The twins compare them with the literal steps, as a last-bit change in a sum seldom moves a
// drawn segment. Raises what the passes raise (an empty cloud for AFD).
struct TKVZPassSums {
    double SumX = 0, SumY = 0, MeanX = 0, MeanY = 0, XX = 0, YY = 0, XY = 0;
};
struct TKVZAnalysesSums {
    TKVZPassSums Pooled, Cloud1, Cloud2; // Pooled's SumX and SumY are left at zero
};
TKVZAnalysesSums AnalysesSums(const TKVZCloud& cloud1, const TKVZCloud& cloud2);

// Each press's work after its passes, from their sums: the matrices, the power iteration and the
// segment, as PrincipalAxis and DiscriminantAxis end (points: the two clouds' counts together).
TKVZSegment PrincipalAxisOfSums(const TKVZPassSums& pooled);
TKVZSegment DiscriminantAxisOfSums(const TKVZPassSums& cloud1, const TKVZPassSums& cloud2,
                                   std::int64_t points);

// The blocks the presses since the last reset tried and refused, kind by kind: all zero unless
// the build counts them (-DDEMOBIVISTA_COUNT_BLOCKS=ON, KVZRoutes::CountsBlocks).
KVZRoutes::TBlockCounts AnalysesBlockCounts();
void ResetAnalysesBlockCounts();

// Sets the pen colour, then draws the segment from its start to its end.
void DrawSegment(TKVZBitmap& bitmap, const TKVZSegment& segment, TColor color);
