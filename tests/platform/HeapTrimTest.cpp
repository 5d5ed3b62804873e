// Handing freed memory back: a burst of requests, from any thread, makes one trim once things are quiet.
#include "platform/HeapTrim.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace quorvanta;

TEST(HeapTrim, ABurstOfRequestsMakesOneTrimAfterTheQuietTime)
{
    const quint64 before = HeapTrim::trimsRun();
    HeapTrim::soon();
    std::thread worker([] { HeapTrim::soon(); }); // the decoder thread asks too
    worker.join();
    QTest::qWait(HeapTrim::quietMs / 3);
    HeapTrim::soon(); // a later request moves the trim on
    QTest::qWait(HeapTrim::quietMs / 3);
    EXPECT_EQ(HeapTrim::trimsRun(), before) << "not while requests keep coming";

    ASSERT_TRUE(QTest::qWaitFor([&] { return HeapTrim::trimsRun() > before; }, 3 * HeapTrim::quietMs));
    QTest::qWait(HeapTrim::quietMs / 2);
    EXPECT_EQ(HeapTrim::trimsRun(), before + 1) << "one trim for the burst";
}

TEST(HeapTrim, ALongerQuietTimeAskedForHoldsAgainstALaterShorterOne)
{
    // A read polled every few seconds asks with a quiet time longer than its period; the requests others make
    // meanwhile must not bring the trim back between two of its polls.
    const quint64 before = HeapTrim::trimsRun();
    HeapTrim::soon(std::chrono::milliseconds(2 * HeapTrim::quietMs));
    HeapTrim::soon();
    QTest::qWait(HeapTrim::quietMs * 3 / 2);
    EXPECT_EQ(HeapTrim::trimsRun(), before) << "the longer quiet time still runs";
    ASSERT_TRUE(QTest::qWaitFor([&] { return HeapTrim::trimsRun() > before; }, 3 * HeapTrim::quietMs));
    EXPECT_EQ(HeapTrim::trimsRun(), before + 1);
}

TEST(HeapTrim, ATrimRunsOnlyWhenMemoryWasFreedOrTakenInSinceTheLast)
{
    // A trim hands every free run of pages back again, however little changed: one that could hand back next to
    // nothing new is skipped.
    constexpr quint64 mb = 1024 * 1024;
    constexpr quint64 worth = HeapTrim::worthTrimmingBytes;
    const HeapTrim::Footprint last{100 * mb, 200 * mb};
    struct Case
    {
        const char *what;
        std::optional<HeapTrim::Footprint> afterLast;
        HeapTrim::Footprint now;
        bool trims;
    };
    const Case cases[] = {
        {"the first trim", std::nullopt, {0, 0}, true},
        {"nothing since", last, last, false},
        {"a page freed", last, {100 * mb + worth, 200 * mb}, true},
        {"a little freed", last, {100 * mb + worth - 1, 200 * mb}, false},
        {"free pages used again and freed again", last, {100 * mb, 200 * mb + worth}, true},
        {"free pages used again, still held", last, {40 * mb, 200 * mb + worth - 1}, false},
        {"a little of both", last, {100 * mb + worth / 2, 200 * mb + worth / 2}, false},
        {"handed back elsewhere", last, {60 * mb, 150 * mb}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HeapTrim::worthTrimming(c.now, c.afterLast), c.trims) << c.what;
}
