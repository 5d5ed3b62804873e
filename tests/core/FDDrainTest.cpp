/*
 * Runs FDDrain on a real pipe and checks its two views of the data: complete lines from popLine()
 * and the raw tail from ringText(). Most tests write, close the write end so that the reader meets
 * end of file, and join before looking. The last two cover waiting with a time limit and stopping
 * while the writer is still open.
 */
#include "core/FDDrain.h"
#include "support/Eventually.h"

#include <QTest>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <unistd.h>

using namespace quorvanta;
using namespace std::chrono_literals;

namespace {

// A pipe whose read end a drain empties; the test writes and closes the write end.
class PipeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::pipe2(m_fds, O_CLOEXEC), 0);
        drain = std::make_unique<FDDrain>(m_fds[0]);
    }
    void TearDown() override
    {
        // The drain goes before the descriptors are closed, so its reader cannot be left on a
        // closed or reused number.
        drain.reset();
        closeWriter();
        ::close(m_fds[0]);
    }
    void write(const QByteArray &bytes)
    {
        ASSERT_EQ(::write(m_fds[1], bytes.constData(), bytes.size()), bytes.size());
    }
    void closeWriter()
    {
        if (m_fds[1] >= 0)
            ::close(m_fds[1]);
        // The -1 makes a second call harmless, as TearDown calls this again after tests that
        // closed the end themselves.
        m_fds[1] = -1;
    }
    // Popping consumes the lines, so tests that need them more than once keep the result.
    std::vector<QString> lines()
    {
        std::vector<QString> all;
        while (auto line = drain->popLine())
            all.push_back(*line);
        return all;
    }

    std::unique_ptr<FDDrain> drain;

private:
    int m_fds[2] = {-1, -1};
};

} // namespace

TEST_F(PipeFixture, SplitsLinesKeepsCarriageReturnsAndDropsTheUnfinishedTail)
{
    write("a\r\nb");
    closeWriter();
    ASSERT_TRUE(drain->join(5s));
    // "b" had no line feed before end of file, so it shows up only in the ring.
    EXPECT_THAT(lines(), ::testing::ElementsAre(QStringLiteral("a\r")));
    EXPECT_EQ(drain->ringText(), QStringLiteral("a\r\nb"));
}

TEST_F(PipeFixture, LinesSplitAcrossWritesAreJoined)
{
    write("QUORVANTA_");
    write("READY\nnext");
    write("\n");
    closeWriter();
    ASSERT_TRUE(drain->join(5s));
    EXPECT_THAT(lines(), ::testing::ElementsAre(QStringLiteral("QUORVANTA_READY"), QStringLiteral("next")));
}

TEST_F(PipeFixture, KeepsTheNewest256Lines)
{
    // The burst is 30 + 360 + 1000 = 1390 bytes. Of 300 lines the oldest 44, l0 to l43, are
    // dropped.
    QByteArray burst;
    for (int i = 0; i < 300; ++i)
        burst += "l" + QByteArray::number(i) + "\n";
    write(burst); // one write below the pipe's atomic size: one read
    closeWriter();
    ASSERT_TRUE(drain->join(5s));
    const auto all = lines();
    ASSERT_EQ(all.size(), 256u);
    EXPECT_EQ(all.front(), "l44");
    EXPECT_EQ(all.back(), "l299");
}

TEST_F(PipeFixture, RingKeepsTheNewest32768Bytes)
{
    // 40000 bytes overfill the ring by 7232, and those must be the oldest ones.
    QByteArray bytes;
    for (int i = 0; i < 40000; ++i)
        bytes += char('a' + i % 26);
    write(bytes);
    closeWriter();
    ASSERT_TRUE(drain->join(5s));
    EXPECT_EQ(drain->ringText().toLatin1(), bytes.right(32768));
}

TEST_F(PipeFixture, InvalidUtf8ReadsAsReplacementCharacter)
{
    write("ok \xff\xfe end\n");
    closeWriter();
    ASSERT_TRUE(drain->join(5s));
    const auto all = lines();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_TRUE(all[0].contains(QChar(0xfffd)));
    EXPECT_TRUE(all[0].startsWith("ok ") && all[0].endsWith(" end"));
    EXPECT_TRUE(drain->ringText().contains(QChar(0xfffd)));
}

TEST_F(PipeFixture, LongLineWithoutFeedKeepsBoundedTail)
{
    // The line comes to 163843 characters before its feed. Ending in "xEND" shows that the newest
    // part is kept, not the beginning.
    const QByteArray chunk(8192, 'x');
    for (int i = 0; i < 20; ++i)
        write(chunk);
    write("END\n");
    closeWriter();
    ASSERT_TRUE(drain->join(5s));
    const auto all = lines();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_LE(all[0].size(), FDDrain::carryCapacity);
    EXPECT_TRUE(all[0].endsWith("xEND"));
}

TEST_F(PipeFixture, JoinWaitsForEndOfFileAndEveryWaiterIsResumed)
{
    EXPECT_FALSE(drain->join(50ms)); // the writer is still open
    EXPECT_FALSE(drain->eofReached());
    std::atomic<int> resumed = 0;
    // join() returns a bool, so each waiter that saw end of file adds 1.
    std::thread a([&] { resumed += drain->join(10s); });
    std::thread b([&] { resumed += drain->join(10s); });
    // Gives both threads time to be waiting before the end of file comes.
    std::this_thread::sleep_for(50ms);
    closeWriter();
    a.join();
    b.join();
    EXPECT_EQ(resumed, 2);
    EXPECT_TRUE(drain->eofReached());
    EXPECT_TRUE(drain->join(0ms)); // at once after end of file
}

TEST_F(PipeFixture, StopEndsTheReaderOfASilentPipe)
{
    write("before\n");
    // Without this wait, stop() could end the reader before it had taken the first line.
    ASSERT_TRUE(test::eventually([&] { return drain->ringText() == "before\n"; }));
    drain->stop(); // returns although the writer is still open
    write("after\n");
    // Gives a reader that was still running time to pick up "after" and so fail the checks.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(drain->eofReached());
    EXPECT_EQ(drain->ringText(), "before\n");
}
