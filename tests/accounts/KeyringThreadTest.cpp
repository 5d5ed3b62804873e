// The keyring's one thread: its calls run one at a time in the order asked, and its owner goes without waiting
// for a call the keyring holds (as it does while its unlock prompt stays unanswered).

#include "accounts/KeyringThread.h"
#include "platform/MemorySecretStore.h"

#include <QTest>

#include <gtest/gtest.h>

#include <QPointer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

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

// A call is asked with the object it uses (run() holds its share) and copies of values: the call itself captures
// nothing, and no argument or result refers to what the call does not own, so a call left waiting at the keyring
// after its asker went cannot reach anything freed. Whether run() takes a call and these arguments:
template <typename Call, typename... Args>
constexpr bool readTakes = requires(KeyringThread &thread, std::shared_ptr<CallTarget> owner, Call call, Args... args) {
    thread.read(owner, call, args...);
};

struct ReadsAccount
{
    QString operator()(CallTarget &target, const QString &account) const { return target.read(account); }
};
struct CarriesTarget // what a lambda capturing a raw pointer is
{
    CallTarget *other;
    QString operator()(CallTarget &target, const QString &account) const
    {
        return target.read(account) + other->read(account);
    }
};
struct CarriesShare // captured shared ownership is still a capture: hand it to run() instead
{
    std::shared_ptr<CallTarget> other;
    QString operator()(CallTarget &target) const { return target.read(QString()) + other->read(QString()); }
};
struct ReturnsTarget
{
    CallTarget *operator()(CallTarget &target) const { return &target; }
};
struct ReturnsStore
{
    std::shared_ptr<MemorySecretStore> operator()(CallTarget &target) const { return target.store; }
};
struct UsesStore
{
    void operator()(CallTarget &, const std::shared_ptr<MemorySecretStore> &) const {}
};
struct UsesObject
{
    void operator()(CallTarget &, const QPointer<QObject> &) const {}
};

static_assert(readTakes<ReadsAccount, QString>);
static_assert(readTakes<ReturnsStore>, "an owning result is the call's own");
static_assert(readTakes<UsesStore, std::shared_ptr<MemorySecretStore>>, "a second owner travels as an argument");
static_assert(!readTakes<CarriesTarget, QString>, "a call that captures a pointer");
static_assert(!readTakes<CarriesShare>, "a call that captures anything");
static_assert(!readTakes<ReturnsTarget>, "a result that points into the owner");
static_assert(!readTakes<ReadsAccount, const char *>, "a pointer argument");
static_assert(!readTakes<ReadsAccount, QStringView>, "a view of a string someone else owns");
static_assert(!readTakes<ReadsAccount, std::string_view>);
static_assert(!readTakes<ReadsAccount, QLatin1StringView>);
static_assert(!readTakes<ReadsAccount, std::reference_wrapper<const QString>>, "a reference in a wrapper");
static_assert(!readTakes<UsesObject, QPointer<QObject>>, "a guarded pointer, which another thread cannot use");
static_assert(!readTakes<ReadsAccount>, "too few arguments");
static_assert(!readTakes<ReadsAccount, QString, QString>, "too many arguments");

// A change is asked under the same terms.
template <typename Call, typename... Args>
constexpr bool changeTakes = requires(KeyringThread &thread, std::shared_ptr<CallTarget> owner, Call call,
                                      Args... args) { thread.change(owner, call, args...); };
static_assert(changeTakes<UsesStore, std::shared_ptr<MemorySecretStore>>);
static_assert(!changeTakes<CarriesTarget, QString>, "a call that captures a pointer");
static_assert(!changeTakes<ReadsAccount, QStringView>, "a view of a string someone else owns");

} // namespace

TEST(KeyringThread, CallsRunOneAtATimeInTheOrderAsked)
{
    auto target = std::make_shared<CallTarget>();
    target->store = std::make_shared<MemorySecretStore>();
    KeyringThread thread;
    CallTarget *t = target.get();
    t->store->holdCalls(10s);
    // Reads and writes of one account, as different owners ask for them while the keyring is locked.
    const auto read = [](CallTarget &asked, const QString &account) { return asked.read(account); };
    const auto write = [](CallTarget &asked, const QString &account, const QByteArray &value) {
        asked.write(account, value);
    };
    const QString a = QStringLiteral("a");
    auto first = thread.read(target, read, a);
    auto written = thread.change(target, write, a, QByteArray("one"));
    auto second = thread.read(target, read, a);
    auto rewritten = thread.change(target, write, a, QByteArray("two"));
    auto third = thread.read(target, read, a);
    QFuture<void> settled = thread.changesSettled();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->store->heldCalls() == 1; }, 5000));
    EXPECT_FALSE(QTest::qWaitFor([&] { return t->store->heldCalls() > 1; }, 200))
        << "a second call reached the keyring while the first waited";
    EXPECT_TRUE(thread.busy());
    EXPECT_EQ(thread.queued(), 4u);
    EXPECT_FALSE(settled.isFinished()) << "settled before the changes asked ahead of it";

    t->store->releaseCalls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.isFinished(); }, 5000));
    EXPECT_TRUE(rewritten.isFinished()) << "settled before the last change";
    ASSERT_TRUE(QTest::qWaitFor([&] { return third.isFinished(); }, 5000));
    EXPECT_EQ(first.result(), QString());
    EXPECT_EQ(second.result(), QStringLiteral("one"));
    EXPECT_EQ(third.result(), QStringLiteral("two"));
    EXPECT_EQ(t->done, (QStringList{"read a", "write a", "read a", "write a", "read a"}));
    EXPECT_EQ(t->mostInside.load(), 1);
    EXPECT_TRUE(written.isFinished() && rewritten.isFinished());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !thread.busy(); }, 5000));
}

// What quitting waits for: the changes asked so far, never a read. With no change asked the wait is over at once;
// a read the keyring holds (its unlock prompt unanswered) leaves it over; a change queued behind that read is
// waited for until it has been made, and a read asked after the change does not extend the wait.
TEST(KeyringThread, ChangesSettledWaitsForTheChangesAskedAndForNoRead)
{
    auto target = std::make_shared<CallTarget>();
    target->store = std::make_shared<MemorySecretStore>();
    KeyringThread thread;
    EXPECT_TRUE(thread.changesSettled().isFinished()) << "nothing was asked";

    const auto read = [](CallTarget &asked, const QString &account) { return asked.read(account); };
    const auto write = [](CallTarget &asked, const QString &account, const QByteArray &value) {
        asked.write(account, value);
    };
    const QString a = QStringLiteral("a");
    target->store->holdCalls(10s);
    auto held = thread.read(target, read, a);
    ASSERT_TRUE(QTest::qWaitFor([&] { return target->store->heldCalls() == 1; }, 5000));
    EXPECT_TRUE(thread.changesSettled().isFinished()) << "a held read kept the wait open";

    auto saving = thread.change(target, write, a, QByteArray("kept"));
    auto after = thread.read(target, read, a);
    QFuture<void> settled = thread.changesSettled();
    EXPECT_FALSE(settled.isFinished()) << "a change waiting behind a held read counted as made";

    target->store->releaseCalls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled.isFinished(); }, 5000));
    EXPECT_TRUE(saving.isFinished());
    EXPECT_EQ(target->store->peek(kThreadService, a), QByteArray("kept"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return after.isFinished(); }, 5000));
    EXPECT_EQ(after.result(), QStringLiteral("kept"));
    EXPECT_TRUE(thread.changesSettled().isFinished());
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
    auto held = thread->read(target, [](CallTarget &t) { return t.read(QStringLiteral("session")); });
    auto queued = thread->change(
        target, [](CallTarget &t, const QByteArray &value) { t.write(QStringLiteral("session"), value); },
        QByteArray("new"));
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

