// The keyring's one thread: its calls run one at a time in the order asked, a read cannot write, a change is open
// from its first call until it ends, and the thread's owner goes without waiting for a call the keyring holds (as
// it does while its unlock prompt stays unanswered).

#include "accounts/KeyringThread.h"
#include "support/Eventually.h"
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
    mutable QStringList done; // a record of the calls, which a read adds to as well
    mutable std::atomic<int> inside = 0;
    mutable std::atomic<int> mostInside = 0;

    QString read(const QString &account) const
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
    void enter() const
    {
        const int now = ++inside;
        int most = mostInside.load();
        while (now > most && !mostInside.compare_exchange_weak(most, now)) {
        }
    }
};

// A call is asked with the object it uses (the thread holds its share) and copies of values: the call itself
// captures nothing, and no argument or result refers to what the call does not own, so a call left waiting at the
// keyring after its asker went cannot reach anything freed. A read is handed the object as const, so a call that
// writes is refused as a read. Whether read() takes a call and these arguments:
template <typename Call, typename... Args>
constexpr bool readTakes = requires(KeyringThread &thread, std::shared_ptr<CallTarget> owner, Call call, Args... args) {
    thread.read(owner, call, args...);
};

struct ReadsAccount
{
    QString operator()(const CallTarget &target, const QString &account) const { return target.read(account); }
};
struct WritesAccount
{
    void operator()(CallTarget &target, const QString &account) const { target.write(account, "x"); }
};
struct CarriesTarget // what a lambda capturing a raw pointer is
{
    CallTarget *other;
    QString operator()(const CallTarget &target, const QString &account) const
    {
        return target.read(account) + other->read(account);
    }
};
struct CarriesShare // captured shared ownership is still a capture: hand it to the call instead
{
    std::shared_ptr<CallTarget> other;
    QString operator()(const CallTarget &target) const { return target.read(QString()) + other->read(QString()); }
};
struct ReturnsTarget
{
    const CallTarget *operator()(const CallTarget &target) const { return &target; }
};
struct ReturnsStore
{
    std::shared_ptr<MemorySecretStore> operator()(const CallTarget &target) const { return target.store; }
};
struct UsesStore
{
    void operator()(const CallTarget &, const std::shared_ptr<MemorySecretStore> &) const {}
};
struct UsesObject
{
    void operator()(const CallTarget &, const QPointer<QObject> &) const {}
};

static_assert(readTakes<ReadsAccount, QString>);
static_assert(!readTakes<WritesAccount, QString>, "a call that writes, filed as a read");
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

// A change's calls are asked under the same terms; its writes are handed the object to change, its reads as const.
template <typename Call, typename... Args>
constexpr bool changeWrites = requires(KeyringChange &change, std::shared_ptr<CallTarget> owner, Call call,
                                       Args... args) { change.write(owner, call, args...); };
template <typename Call, typename... Args>
constexpr bool changeReads = requires(KeyringChange &change, std::shared_ptr<CallTarget> owner, Call call,
                                      Args... args) { change.read(owner, call, args...); };
static_assert(changeWrites<WritesAccount, QString>);
static_assert(changeWrites<ReadsAccount, QString>, "a change may read as well");
static_assert(changeWrites<UsesStore, std::shared_ptr<MemorySecretStore>>);
static_assert(!changeWrites<CarriesTarget, QString>, "a call that captures a pointer");
static_assert(!changeWrites<ReadsAccount, QStringView>, "a view of a string someone else owns");
static_assert(changeReads<ReadsAccount, QString>);
static_assert(!changeReads<WritesAccount, QString>, "a call that writes, filed as a change's read");
static_assert(!changeReads<CarriesShare>, "a call that captures anything");

} // namespace

TEST(KeyringThread, CallsRunOneAtATimeInTheOrderAsked)
{
    auto target = std::make_shared<CallTarget>();
    target->store = std::make_shared<MemorySecretStore>();
    KeyringThread thread;
    CallTarget *t = target.get();
    t->store->holdCalls(10s);
    // Reads and writes of one account, as different owners ask for them while the keyring is locked.
    const auto read = [](const CallTarget &asked, const QString &account) { return asked.read(account); };
    const auto write = [](CallTarget &asked, const QString &account, const QByteArray &value) {
        asked.write(account, value);
    };
    const QString a = QStringLiteral("a");
    auto first = thread.read(target, read, a);
    auto written = thread.change().write(target, write, a, QByteArray("one"));
    auto second = thread.read(target, read, a);
    auto rewritten = thread.change().write(target, write, a, QByteArray("two"));
    auto third = thread.read(target, read, a);
    QFuture<void> settled = thread.changesSettled();
    ASSERT_TRUE(test::eventually([&] { return t->store->heldCalls() == 1; }));
    EXPECT_FALSE(QTest::qWaitFor([&] { return t->store->heldCalls() > 1; }, 200))
        << "a second call reached the keyring while the first waited";
    EXPECT_TRUE(thread.busy());
    EXPECT_EQ(thread.queued(), 4u);
    EXPECT_FALSE(settled.isFinished()) << "settled before the changes asked ahead of it";

    t->store->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return settled.isFinished(); }));
    EXPECT_TRUE(rewritten.isFinished()) << "settled before the last change";
    ASSERT_TRUE(test::eventually([&] { return third.isFinished(); }));
    EXPECT_EQ(first.result(), QString());
    EXPECT_EQ(second.result(), QStringLiteral("one"));
    EXPECT_EQ(third.result(), QStringLiteral("two"));
    EXPECT_EQ(t->done, (QStringList{"read a", "write a", "read a", "write a", "read a"}));
    EXPECT_EQ(t->mostInside.load(), 1);
    EXPECT_TRUE(written.isFinished() && rewritten.isFinished());
    EXPECT_TRUE(test::eventually([&] { return !thread.busy(); }));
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

    const auto read = [](const CallTarget &asked, const QString &account) { return asked.read(account); };
    const auto write = [](CallTarget &asked, const QString &account, const QByteArray &value) {
        asked.write(account, value);
    };
    const QString a = QStringLiteral("a");
    target->store->holdCalls(10s);
    auto held = thread.read(target, read, a);
    ASSERT_TRUE(test::eventually([&] { return target->store->heldCalls() == 1; }));
    EXPECT_TRUE(thread.changesSettled().isFinished()) << "a held read kept the wait open";

    auto saving = thread.change().write(target, write, a, QByteArray("kept"));
    auto after = thread.read(target, read, a);
    QFuture<void> settled = thread.changesSettled();
    EXPECT_FALSE(settled.isFinished()) << "a change waiting behind a held read counted as made";

    target->store->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return settled.isFinished(); }));
    EXPECT_TRUE(saving.isFinished());
    EXPECT_EQ(target->store->peek(kThreadService, a), QByteArray("kept"));
    ASSERT_TRUE(test::eventually([&] { return after.isFinished(); }));
    EXPECT_EQ(after.result(), QStringLiteral("kept"));
    EXPECT_TRUE(thread.changesSettled().isFinished());
}

// A change is open from the read it starts with until it has ended and its calls have run, whatever lies between:
// its read answered, with the write it leads to not asked yet (the maker is still on its own thread); ended with
// its write still held at the keyring; and a second change opened meanwhile keeps the wait going after the first.
TEST(KeyringThread, AChangeIsOpenFromItsReadUntilItEndsAndItsCallsHaveRun)
{
    auto target = std::make_shared<CallTarget>();
    target->store = std::make_shared<MemorySecretStore>();
    KeyringThread thread;
    const auto read = [](const CallTarget &asked, const QString &account) { return asked.read(account); };
    const auto write = [](CallTarget &asked, const QString &account, const QByteArray &value) {
        asked.write(account, value);
    };
    const QString a = QStringLiteral("a");

    target->store->holdCalls(10s);
    KeyringChange change = thread.change();
    QFuture<void> settled = thread.changesSettled();
    auto reading = change.read(target, read, a);
    ASSERT_TRUE(test::eventually([&] { return target->store->heldCalls() == 1; }));
    EXPECT_FALSE(settled.isFinished()) << "a change's held read counted as nothing to wait for";
    target->store->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return reading.isFinished() && !thread.busy(); }));
    EXPECT_FALSE(settled.isFinished()) << "the change counted as made once its read was answered";

    target->store->holdCalls(10s);
    auto writing = change.write(target, write, a, QByteArray("made"));
    change.end();
    std::optional<KeyringChange> second(thread.change());
    ASSERT_TRUE(test::eventually([&] { return target->store->heldCalls() == 1; }));
    EXPECT_FALSE(settled.isFinished()) << "an ended change whose write waits at the keyring counted as made";
    target->store->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return writing.isFinished() && !thread.busy(); }));
    EXPECT_EQ(target->store->peek(kThreadService, a), QByteArray("made"));
    EXPECT_FALSE(settled.isFinished()) << "a change still open was left out";

    second.reset(); // its coroutine ended without asking anything
    EXPECT_TRUE(test::eventually([&] { return settled.isFinished(); }));
    EXPECT_TRUE(thread.changesSettled().isFinished());
    auto once = thread.change().write(target, write, a, QByteArray("again")); // a change of one call
    ASSERT_TRUE(test::eventually([&] { return once.isFinished() && !thread.busy(); }));
    EXPECT_TRUE(thread.changesSettled().isFinished()) << "a change of one call stayed open after its call";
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
    auto held = thread->read(target, [](const CallTarget &t) { return t.read(QStringLiteral("session")); });
    KeyringChange change = thread->change(); // outlives the thread object, as a coroutine's handle can
    auto queued = change.write(
        target, [](CallTarget &t, const QByteArray &value) { t.write(QStringLiteral("session"), value); },
        QByteArray("new"));
    ASSERT_TRUE(test::eventually([&] { return store->heldCalls() == 1; }));

    thread.reset();
    EXPECT_EQ(store->heldCalls(), 1) << "the owner waited for the keyring to answer";
    target.reset();
    EXPECT_FALSE(watch.expired()) << "a call still running lost what it uses";

    store->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return held.isFinished() && queued.isFinished(); }));
    EXPECT_EQ(store->writeCount(), 1);
    EXPECT_TRUE(test::eventually([&] { return watch.expired(); })) << "the thread kept what its calls used";
}

