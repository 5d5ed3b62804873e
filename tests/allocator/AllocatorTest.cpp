#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <mimalloc.h>


#include <cstdlib>
#include <vector>

// Weak, so that a build without mimalloc still links and this check fails instead.
extern "C" bool mi_is_in_heap_region(const void *p) __attribute__((weak));
extern "C" long mi_option_get(mi_option_t option) __attribute__((weak));

namespace {

// Resident memory the process holds, as the system counts it (and as a user's tools show it). Pages only handed
// back to the kernel to take whenever it likes (MADV_FREE, mimalloc's page reset) still count until the kernel
// takes them; memory decommitted leaves at once.
double residentMb()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    double kb = 0;
    for (const QByteArray &line : rollup.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "Rss:")
            kb += fields[1].toDouble();
    }
    return kb / 1024.0;
}

} // namespace

// mimalloc serves this process's malloc (and so Qt's), set up to decommit what is freed at once.
TEST(Allocator, MimallocServesMallocAndDecommitsWhatIsFreedAtOnce)
{
    ASSERT_NE(&mi_is_in_heap_region, nullptr) << "mimalloc is not linked";
    void *volatile block = std::malloc(1 << 20);
    EXPECT_TRUE(mi_is_in_heap_region(block)) << "malloc is mimalloc's";
    std::free(block);
    EXPECT_EQ(mi_option_get(mi_option_decommit_delay), 0);
    EXPECT_EQ(mi_option_get(mi_option_segment_decommit_delay), 0);
}

// Memory freed leaves the resident size by itself within a few seconds, with no call of ours, also when blocks still
// in use lie between the freed ones (the C library's allocator hands back only what lies at the top of its heap).
TEST(Allocator, FreedMemoryGoesBackWithoutAnyCallOfOurs)
{
    constexpr int kBlocks = 16384;
    constexpr size_t kBlock = 4096;
    const double start = residentMb();
    std::vector<char *> blocks(kBlocks);
    for (char *&b : blocks) {
        b = static_cast<char *>(std::malloc(kBlock));
        for (size_t i = 0; i < kBlock; i += 512)
            b[i] = char(i);
    }
    const double held = residentMb();
    ASSERT_GE(held - start, 48.0) << "64 MB taken";
    for (int i = 0; i < kBlocks; ++i) {
        if (i % 1024 != 0) // a block every 4 MB stays in use
            std::free(blocks[i]);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return held - residentMb() >= 40.0; }, 10000))
        << "resident " << residentMb() << " MB, " << held << " MB while held";
    for (int i = 0; i < kBlocks; i += 1024)
        std::free(blocks[i]);
}
