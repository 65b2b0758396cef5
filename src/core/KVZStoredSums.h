#pragma once

// The analyses' stored sums, in one include: the steps (KVZStoredSteps.h), the fused route's
// chain blocks (KVZChainBlocks.h), the blocks on the sums' grids (KVZGridBlocks.h) and the
// bounded route's blocks (KVZBoundedBlocks.h). KVZRoutes.h says which route takes which.

#include "KVZBoundedBlocks.h"
#include "KVZChainBlocks.h"
#include "KVZGridBlocks.h"
#include "KVZRoutes.h"
#include "KVZStoredSteps.h"
