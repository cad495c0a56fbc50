// Asking for pages ahead of their use must never change what memory holds,
// wherever the range begins and ends, nor what the heap hands out.

#include "protocol/fresh_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane {
namespace {

TEST(FreshPages, PopulatingLeavesWhatMemoryHolds)
{
    constexpr std::size_t kBytes = 5 * 4096 + 123;
    std::vector<std::uint8_t> memory(kBytes);
    std::iota(memory.begin(), memory.end(), std::uint8_t{1});
    const std::vector<std::uint8_t> before = memory;

    // Ranges that start and end inside pages, none, and the whole buffer.
    struct Range {
        std::size_t offset;
        std::size_t bytes;
    };
    for (const Range range : {Range{0, kBytes}, Range{1, kBytes - 2}, Range{4000, 200}, Range{17, 0}, Range{4096, 8192}})
        populatePages(memory.data() + range.offset, range.bytes);
    EXPECT_EQ(memory, before);
}

TEST(FreshPages, RoomNotYetUsedCanBeAskedForAndUsedAfter)
{
    std::vector<std::uint64_t> rows;
    rows.reserve(100'000);
    populatePages(rows.data(), rows.capacity() * sizeof(std::uint64_t));
    rows.resize(100'000, 7);
    EXPECT_EQ(std::accumulate(rows.begin(), rows.end(), std::uint64_t{0}), 700'000u);
}

TEST(FreshPages, HeapGrowthKeepsAllocationsIntact)
{
    HeapGrowth growth(256 * 1024);
    growth.populate();
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    for (int i = 0; i < 2000; ++i) {
        blocks.emplace_back(new std::uint8_t[512]);
        std::fill_n(blocks.back().get(), 512, static_cast<std::uint8_t>(i));
        if (i % 100 == 0)
            growth.populate();
    }
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(blocks[std::size_t(i)][511], static_cast<std::uint8_t>(i)) << i;
}

// Unused where the heap test below is skipped.
[[maybe_unused]] long minorFaults()
{
#if defined(__linux__)
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
#else
    return 0;
#endif
}

// What the heap grows by, once populated, is used without a fault a page:
// from the first call on, whatever grew before it.
TEST(FreshPages, HeapGrowthPopulatesWhatTheHeapGrewByBeforeTheFirstCall)
{
#if !defined(__linux__) || !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the heap is the system's own here";
#else
    constexpr std::size_t kAhead = 1024 * 1024;
    constexpr std::size_t kBlock = 512;
    HeapGrowth growth(kAhead);
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    blocks.reserve(4 * kAhead / kBlock);
    const auto allocate = [&](std::size_t bytes) {
        for (std::size_t i = 0; i < bytes / kBlock; ++i) {
            blocks.emplace_back(new std::uint8_t[kBlock]);
            std::fill_n(blocks.back().get(), kBlock, std::uint8_t{1});
        }
    };
    // The room at the heap's top, never touched since the heap grew by it.
    const auto room = [] { return std::size_t(::mallinfo2().keepcost); };
    const void* const end = ::sbrk(0);
    // Until the heap has grown (by kAhead more than it needed), and has some
    // of that left.
    while (::sbrk(0) == end || room() < kAhead / 4)
        allocate(64 * 1024);
    growth.populate();
    const long faults = minorFaults();
    allocate(room() / 2);
    // Without it, a page each 4 KB: 32 or more.
    EXPECT_LT(minorFaults() - faults, 8);
#endif
}

} // namespace
} // namespace korvane
