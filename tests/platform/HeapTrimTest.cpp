// Handing freed memory back: a burst of requests, from any thread, makes one trim once things are quiet.
#include "platform/HeapTrim.h"

#include <QCoreApplication>
#include <QEvent>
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

TEST(HeapTrim, ATrimAfterALargeReleaseIsNotHeldBackByThePolls)
{
    // A closed chart sheet leaves a long series freed while a polled read keeps asking with its longer quiet time:
    // the trim still comes after the usual quiet time, and afterwards the polls' longer quiet time holds again.
    const std::chrono::milliseconds pollQuiet(4 * HeapTrim::quietMs);
    const quint64 before = HeapTrim::trimsRun();
    HeapTrim::soon(pollQuiet);
    HeapTrim::soonAfterRelease();
    QTest::qWait(HeapTrim::quietMs / 2);
    HeapTrim::soon(pollQuiet); // the next poll
    ASSERT_TRUE(QTest::qWaitFor([&] { return HeapTrim::trimsRun() > before; }, HeapTrim::quietMs * 3 / 2));
    EXPECT_EQ(HeapTrim::trimsRun(), before + 1);

    HeapTrim::soon(pollQuiet);
    HeapTrim::soon();
    QTest::qWait(HeapTrim::quietMs * 3 / 2);
    EXPECT_EQ(HeapTrim::trimsRun(), before + 1) << "the polls' quiet time holds once the release's trim ran";
    ASSERT_TRUE(QTest::qWaitFor([&] { return HeapTrim::trimsRun() > before + 1; }, 2 * pollQuiet.count()));
}

TEST(HeapTrim, InputMovesAPendingTrimOnButOtherEventsDoNot)
{
    // A trim landing inside what a click or a key press started (a page opened, a list switched) holds it up:
    // the trim waits for the quiet time after the last input too.
    QObject target;
    const auto send = [&](QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(&target, &event);
    };
    struct Case
    {
        const char *what;
        QEvent::Type type;
        bool movesOn;
    };
    const Case cases[] = {
        {"a key press", QEvent::KeyPress, true},
        {"a mouse press", QEvent::MouseButtonPress, true},
        {"a wheel turn", QEvent::Wheel, true},
        {"a paint", QEvent::Paint, false},
        {"a key release", QEvent::KeyRelease, false},
    };
    for (const Case &c : cases) {
        const quint64 before = HeapTrim::trimsRun();
        HeapTrim::soon();
        QTest::qWait(HeapTrim::quietMs * 2 / 3);
        send(c.type);
        QTest::qWait(HeapTrim::quietMs * 2 / 3); // past the first quiet time, within the one after the input
        EXPECT_EQ(HeapTrim::trimsRun(), before + (c.movesOn ? 0 : 1)) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return HeapTrim::trimsRun() > before; }, 3 * HeapTrim::quietMs)) << c.what;
        EXPECT_EQ(HeapTrim::trimsRun(), before + 1) << c.what << ": one trim";
    }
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
