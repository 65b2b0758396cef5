/*
 * Checks the raw block type TKVZStorage and the TKVZCloud container through allocation, moves,
 * growth and release. The block tests look at contents, alignment and ownership, and compare the
 * process's mapped page count before, during and after a large block's life. The cloud tests then
 * repeat copies and moves at several sizes, with coordinates derived from the index so that a lost
 * or misplaced point shows.
 */
#include "KVZModel.h"
#include "KVZPlatform.h"
#include "KVZStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <utility>

namespace {

// The process's mapped address space in pages, from /proc/self/statm.
long MappedPages() {
    // If statm cannot be opened or parsed, every reading is -1, so the growth check in the release
    // test fails instead of passing unnoticed.
    long pages = -1;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = -1;
        std::fclose(f);
    }
    return pages;
}

struct TStorageCase {
    const char* Name;
    std::size_t Bytes;
};

class Storage : public ::testing::TestWithParam<TStorageCase> {};

TEST_P(Storage, IsZeroFilledWritableAndMovable) {
    const std::size_t bytes = GetParam().Bytes;
    TKVZStorage block(bytes);
    auto* p = static_cast<unsigned char*>(block.Get());
    ASSERT_NE(p, nullptr);
    // One byte in every 4096 is sampled, which keeps the 3 MiB case quick; the last byte is
    // checked apart because the stride can miss it.
    for (std::size_t i = 0; i < bytes; i += 4096)
        ASSERT_EQ(p[i], 0) << i;
    EXPECT_EQ(p[bytes - 1], 0);
    p[0] = 1;
    p[bytes - 1] = 2;

    TKVZStorage moved(std::move(block));
    EXPECT_EQ(block.Get(), nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(moved.Get())[bytes - 1], 2);
}

INSTANTIATE_TEST_SUITE_P(Storage, Storage,
                         ::testing::Values(TStorageCase{"Heap", 1000},
                                           // Above the mapping threshold, not a whole huge page.
                                           TStorageCase{"Mapped", (std::size_t{3} << 20) + 5}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(Storage, LargeBlocksAreAlignedAndReleased) {
#ifndef DEMOBIVISTA_PAGE_MAPPING
    GTEST_SKIP() << "no page mapping here: large blocks are plain allocations";
#endif
    const long before = MappedPages();
    {
        TKVZStorage block(std::size_t{64} << 20);
        // Mapped on a huge-page boundary, so that the system can back it with huge pages.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.Get()) % (std::size_t{2} << 20), 0u);
        // 64 MiB is 16384 pages of 4096 bytes.
        EXPECT_GE(MappedPages() - before, (64l << 20) / 4096);
        TKVZStorage other(std::size_t{1} << 20);
        other = std::move(block); // releases other's own block
    }
    // The allowance is 256 pages, so a 64 MiB block still mapped after the scope would exceed it.
    EXPECT_LT(MappedPages() - before, (1l << 20) / 4096);
}

TEST(Storage, SizesThatWouldWrapAreRefused) {
    EXPECT_THROW(TKVZStorage(std::numeric_limits<std::size_t>::max() - 1), std::bad_alloc);
}

// Clouds small and large enough to live in mapped storage keep their points through growth,
// copies and moves.
class CloudStorage : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CloudStorage, KeepsItsPointsThroughGrowthCopiesAndMoves) {
    const std::size_t count = GetParam();
    TKVZCloud cloud;
    // A count of 1 reserves 0, so even the first Add has to cope with no reserved room.
    cloud.Reserve(count / 2); // the rest grows
    for (std::size_t i = 0; i < count; ++i) {
        TKVZPoint p;
        p.X = static_cast<double>(i);
        p.Y = -static_cast<double>(i);
        cloud.Add(p);
    }
    // The copy is taken first, since the move on the next line empties its source.
    TKVZCloud copy(cloud);
    TKVZCloud moved(std::move(cloud));
    EXPECT_EQ(cloud.Count(), 0u);
    ASSERT_EQ(copy.Count(), count);
    ASSERT_EQ(moved.Count(), count);
    for (std::size_t i = 0; i < count; i += 97) {
        EXPECT_EQ(copy[i].X, static_cast<double>(i));
        EXPECT_EQ(moved[i].Y, -static_cast<double>(i));
    }
    copy = moved;
    EXPECT_EQ(copy[count - 1].X, static_cast<double>(count - 1));
    moved.Clear();
    EXPECT_EQ(moved.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cloud, CloudStorage, ::testing::Values(1, 1000, 200000),
                         [](const auto& row) { return "Points" + std::to_string(row.param); });

} // namespace
