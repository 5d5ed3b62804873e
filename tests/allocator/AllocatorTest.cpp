#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <mimalloc.h>

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Weak, so that a build without mimalloc still links and this check fails instead.
extern "C" bool mi_is_in_heap_region(const void *p) __attribute__((weak));
extern "C" bool mi_option_is_enabled(mi_option_t option) __attribute__((weak));

namespace {

double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace

// mimalloc serves this process's malloc (and so Qt's), set up to hand emptied pages back.
TEST(Allocator, MimallocServesMallocAndHandsEmptiedPagesBack)
{
    ASSERT_NE(&mi_is_in_heap_region, nullptr) << "mimalloc is not linked";
    void *volatile block = std::malloc(1 << 20);
    EXPECT_TRUE(mi_is_in_heap_region(block)) << "malloc is mimalloc's";
    std::free(block);
    EXPECT_TRUE(mi_option_is_enabled(mi_option_page_reset));
}

// Memory freed goes back to the system by itself within a few seconds, with no call of ours, also when blocks still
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
