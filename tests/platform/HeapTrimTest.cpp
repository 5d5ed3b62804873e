// Handing freed memory back: a burst of requests, from any thread, makes one trim once things are quiet.
#include "platform/HeapTrim.h"

#include <QTest>

#include <gtest/gtest.h>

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
