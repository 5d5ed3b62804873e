// The keyring's one thread: its calls run one at a time in the order asked, and its owner goes without waiting
// for a call the keyring holds (as it does while its unlock prompt stays unanswered).

#include "accounts/KeyringThread.h"
#include "platform/MemorySecretStore.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

using namespace quorvanta;
using namespace std::chrono_literals;

namespace {

const QString kThreadService = QStringLiteral("in.quorvanta.test");

// What a call uses besides the keyring: it records what was done through it, and goes when its last owner does.
struct CallTarget
{
    std::shared_ptr<MemorySecretStore> store;
    QStringList done;
    std::atomic<int> inside = 0;
    std::atomic<int> mostInside = 0;

    QString read(const QString &account)
    {
        enter();
        const auto value = store->read(kThreadService, account);
        done << QStringLiteral("read ") + account;
        --inside;
        return value && *value ? QString::fromUtf8(**value) : QString();
    }
    void write(const QString &account, const QByteArray &value)
    {
        enter();
        (void)store->write(kThreadService, account, value);
        done << QStringLiteral("write ") + account;
        --inside;
    }

private:
    void enter()
    {
        const int now = ++inside;
        int most = mostInside.load();
        while (now > most && !mostInside.compare_exchange_weak(most, now)) {
        }
    }
};

} // namespace

TEST(KeyringThread, CallsRunOneAtATimeInTheOrderAsked)
{
    auto target = std::make_shared<CallTarget>();
    target->store = std::make_shared<MemorySecretStore>();
    KeyringThread thread;
    CallTarget *t = target.get();
    t->store->holdCalls(10s);
    // Reads and writes of one account, as different owners ask for them while the keyring is locked.
    auto first = thread.run([t] { return t->read(QStringLiteral("a")); });
    auto written = thread.run([t] { t->write(QStringLiteral("a"), "one"); });
    auto second = thread.run([t] { return t->read(QStringLiteral("a")); });
    auto rewritten = thread.run([t] { t->write(QStringLiteral("a"), "two"); });
    auto third = thread.run([t] { return t->read(QStringLiteral("a")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->store->heldCalls() == 1; }, 5000));
    EXPECT_FALSE(QTest::qWaitFor([&] { return t->store->heldCalls() > 1; }, 200))
        << "a second call reached the keyring while the first waited";
    EXPECT_TRUE(thread.busy());

    t->store->releaseCalls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return third.isFinished(); }, 5000));
    EXPECT_EQ(first.result(), QString());
    EXPECT_EQ(second.result(), QStringLiteral("one"));
    EXPECT_EQ(third.result(), QStringLiteral("two"));
    EXPECT_EQ(t->done, (QStringList{"read a", "write a", "read a", "write a", "read a"}));
    EXPECT_EQ(t->mostInside.load(), 1);
    EXPECT_TRUE(written.isFinished() && rewritten.isFinished());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !thread.busy(); }, 5000));
}

// The owner goes (the application quits) while the keyring holds a call, with another queued behind it: the
// owner does not wait, each call holds what it uses (it captured its share) until it has ended, and the queued
// call runs after the held one once the keyring answers.
TEST(KeyringThread, AnOwnerGoneLeavesAHeldCallBehindWithoutWaitingOrFreeingWhatItUses)
{
    auto target = std::make_shared<CallTarget>();
    target->store = std::make_shared<MemorySecretStore>();
    const std::shared_ptr<MemorySecretStore> store = target->store;
    const std::weak_ptr<CallTarget> watch = target;
    auto thread = std::make_unique<KeyringThread>();
    store->holdCalls(10s);
    auto held = thread->run([target] { return target->read(QStringLiteral("session")); });
    auto queued = thread->run([target] { target->write(QStringLiteral("session"), "new"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->heldCalls() == 1; }, 5000));

    thread.reset();
    EXPECT_EQ(store->heldCalls(), 1) << "the owner waited for the keyring to answer";
    target.reset();
    EXPECT_FALSE(watch.expired()) << "a call still running lost what it uses";

    store->releaseCalls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.isFinished() && queued.isFinished(); }, 5000));
    EXPECT_EQ(store->writeCount(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.expired(); }, 5000)) << "the thread kept what its calls used";
}

