/*
 * Checks KeychainVault, a cache in front of a SecretStore. The contract tests run the same steps
 * against the memory store and the Secret Service, and the second is skipped when it cannot be
 * reached. The cache tests use the memory store alone, whose read counter, forced failures and
 * after-fetch hook show when the vault asks the store and what it remembers. Results have two
 * layers: the outer one carries an error, the inner one says whether the item exists.
 */
#include <core/KeychainVault.h>

#include <platform/LibsecretSecretStore.h>
#include <platform/MemorySecretStore.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

using namespace quorvanta;

namespace {

const QString vaultService = QString::fromLatin1(KeychainVault::service);

// Account names unique to this process and test, since test processes share one keyring.
QString uniqueAccount(const char *name)
{
    // There is test info only while a test runs, so this must be called from SetUp, the test body
    // or TearDown.
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("test.%1.%2.%3").arg(::getpid()).arg(QString::fromUtf8(info->name()), QString::fromUtf8(name));
}

enum class Backend { memory, secretService };

// GoogleTest finds this by its argument's namespace, so it has to stay in the same namespace as
// Backend.
void PrintTo(Backend backend, std::ostream *out)
{
    *out << (backend == Backend::memory ? "memory store" : "Secret Service");
}

class VaultContractTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Backend::memory) {
            store = std::make_shared<MemorySecretStore>();
            return;
        }
        store = std::make_shared<LibsecretSecretStore>();
        // A missing item reads as success with no value, so an error here means that the service
        // itself did not answer. The probe only reads and leaves nothing to clean up.
        const auto probe = store->read(vaultService, uniqueAccount("probe"));
        if (!probe)
            GTEST_SKIP() << "no Secret Service reachable (" << probe.error().message().toStdString()
                         << "); run the tests through scripts/with-test-session";
    }

    void TearDown() override
    {
        // The result is dropped because a test may have removed the item already.
        for (const QString &account : std::as_const(used))
            (void)store->remove(vaultService, account);
    }

    QString account(const char *name)
    {
        // The name is recorded before the test writes anything, so TearDown removes the item even
        // when the test stops halfway.
        used.append(uniqueAccount(name));
        return used.last();
    }

    std::shared_ptr<SecretStore> store;
    QStringList used;
};

} // namespace

TEST_P(VaultContractTest, ReadWriteDelete)
{
    KeychainVault vault(store);
    const QString a = account("a");
    const auto absent = vault.read(a);
    ASSERT_TRUE(absent.has_value()) << absent.error().message().toStdString();
    EXPECT_FALSE(absent->has_value());

    const QString secret = QStringLiteral("sk-तुम्हारा-€-key");
    ASSERT_TRUE(vault.write(secret, a).has_value());
    ASSERT_TRUE(vault.write(secret + "2", a).has_value()) << "a second write replaces the item";

    // A fresh vault has no cache, so this answer comes from the store itself.
    KeychainVault fresh(store);
    EXPECT_EQ(fresh.read(a).value(), std::optional<QString>(secret + "2"));

    // true means that an item was there. Deleting a missing item is no error; it gives false.
    EXPECT_EQ(vault.remove(a).value(), true);
    EXPECT_EQ(vault.remove(a).value(), false);
    EXPECT_FALSE(vault.read(a).value().has_value());
    // A new vault shows that the item has gone from the store, not just from the first vault's
    // cache.
    EXPECT_FALSE(KeychainVault(store).read(a).value().has_value());
}

TEST_P(VaultContractTest, ItemThatIsNotUtf8IsUnreadableAndNotCached)
{
    KeychainVault vault(store);
    const QString a = account("binary");
    // Written straight to the store, since the vault's own write takes text.
    ASSERT_TRUE(store->write(vaultService, a, QByteArray("\xff\xfe\x01", 3)).has_value());
    const auto result = vault.read(a);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), (SecretStoreError{SecretStoreError::Kind::unexpectedData, 0, {}}));
    EXPECT_EQ(result.error().message(), "The keyring returned an unreadable item.");

    // This goes round the vault too. Had the failed read left anything in the cache, the next read
    // would not see the change.
    ASSERT_TRUE(store->write(vaultService, a, "fixed").has_value());
    EXPECT_EQ(vault.read(a).value(), std::optional<QString>("fixed"));
}

TEST_P(VaultContractTest, ReadRacingWritesEndsWithTheLastWrite)
{
    KeychainVault vault(store);
    const QString a = account("race");
    ASSERT_TRUE(vault.write("v0", a).has_value());
    constexpr int rounds = 25;
    std::atomic<bool> done = false;
    std::thread reader([&] {
        // The writer's deletes empty the cache entry, so most of these reads reach the store.
        while (!done)
            (void)vault.read(a);
    });
    // Each round deletes before it writes, so a read may find either a value or nothing; the
    // reader therefore ignores its results.
    for (int i = 1; i <= rounds; ++i) {
        ASSERT_TRUE(vault.remove(a).has_value());
        ASSERT_TRUE(vault.write(QStringLiteral("v%1").arg(i), a).has_value());
    }
    done = true;
    reader.join();
    // Both threads are done, so the answer must be v25. An older value would mean that a slow read
    // had put its result in the cache after the last write.
    EXPECT_EQ(vault.read(a).value(), std::optional<QString>(QStringLiteral("v%1").arg(rounds)));
}

INSTANTIATE_TEST_SUITE_P(Backends, VaultContractTest, ::testing::Values(Backend::memory, Backend::secretService),
                         [](const auto &info) {
                             // These become part of the test names, which may not hold blanks, so
                             // the text from PrintTo cannot be reused.
                             return info.param == Backend::memory ? std::string("Memory")
                                                                  : std::string("SecretService");
                         });

class VaultCacheTest : public ::testing::Test
{
protected:
    // Must stay above vault, because members are initialised in the order they are declared and
    // vault takes this pointer.
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    KeychainVault vault{store};
};

TEST_F(VaultCacheTest, AnswersRepeatedReadsFromMemory)
{
    EXPECT_FALSE(vault.read("a").value().has_value());
    EXPECT_FALSE(vault.read("a").value().has_value());
    EXPECT_EQ(store->readCount(), 1) << "a known-absent item is not asked for again";

    ASSERT_TRUE(vault.write("x", "b").has_value());
    EXPECT_EQ(vault.read("b").value(), std::optional<QString>("x"));
    EXPECT_EQ(store->readCount(), 1) << "a written value is answered from the cache";

    // Changes made by someone else are seen only after a delete here.
    store->put(vaultService, "b", "changed elsewhere");
    // The cache still answers with "x", although the store now holds another value.
    EXPECT_EQ(vault.read("b").value(), std::optional<QString>("x"));
    EXPECT_EQ(vault.remove("b").value(), true);
    EXPECT_FALSE(vault.read("b").value().has_value());
    // The second count comes from the read after the delete, which had to ask the store again.
    EXPECT_EQ(store->readCount(), 2);
}

TEST_F(VaultCacheTest, FailuresAreNotCachedAndKeepEarlierValues)
{
    const SecretStoreError locked{SecretStoreError::Kind::status, 2, "Cannot create an item in a locked collection"};
    // Only the next call fails, so the second read below can succeed and show that the error was
    // not remembered.
    store->failNextCalls(1, {SecretStoreError::Kind::status, 2, "Cannot create an item in a locked collection"});
    const auto failedRead = vault.read("a");
    ASSERT_FALSE(failedRead.has_value());
    EXPECT_EQ(failedRead.error(), locked);
    // The message needs its own check, because two status errors with the same code are equal
    // whatever their texts.
    EXPECT_EQ(failedRead.error().message(), "Cannot create an item in a locked collection");
    store->put(vaultService, "a", "ok");
    EXPECT_EQ(vault.read("a").value(), std::optional<QString>("ok"));

    store->failNextCalls(1, {SecretStoreError::Kind::status, -5, {}});
    const auto failedWrite = vault.write("new", "a");
    ASSERT_FALSE(failedWrite.has_value());
    // With no message from the store, the text is built from the code.
    EXPECT_EQ(failedWrite.error().message(), "keyring error -5.");
    EXPECT_EQ(vault.read("a").value(), std::optional<QString>("ok"));

    store->failNextCalls(1, {SecretStoreError::Kind::status, 7, {}});
    EXPECT_FALSE(vault.remove("a").has_value());
    // Compared with a count taken just before, so earlier reads do not matter.
    const int before = store->readCount();
    (void)vault.read("a");
    EXPECT_EQ(store->readCount(), before + 1) << "a failed delete still drops the cache entry";
}

TEST_F(VaultCacheTest, ErrorEquality)
{
    using E = SecretStoreError;
    // Status errors are equal by code alone, and unexpectedData errors are equal whatever their
    // code. Different kinds differ even when the codes match.
    EXPECT_EQ((E{E::Kind::status, 4, "a"}), (E{E::Kind::status, 4, "b"}));
    EXPECT_NE((E{E::Kind::status, 4, {}}), (E{E::Kind::status, 5, {}}));
    EXPECT_EQ((E{E::Kind::unexpectedData, 1, {}}), (E{E::Kind::unexpectedData, 2, {}}));
    EXPECT_NE((E{E::Kind::unexpectedData, 0, {}}), (E{E::Kind::status, 0, {}}));
}

TEST_F(VaultCacheTest, ReadOverlappingAWriteDoesNotCacheTheOlderValue)
{
    store->put(vaultService, "k", "old");
    // The hook runs on later fetches as well; this flag limits the write to the first.
    bool once = true;
    // The write lands after the read fetched "old" from the store and before the read records it.
    store->setAfterFetchHook([&](const QString &) {
        if (std::exchange(once, false)) {
            // Calls back into the vault from inside its own read, so read() must not hold a
            // non-recursive lock that write() needs while it fetches.
            ASSERT_TRUE(vault.write("new", "k").has_value());
        }
    });
    // The overlapped read may still return what it fetched, but it must not put that over the
    // newer cache entry, or the next read would give "old".
    EXPECT_EQ(vault.read("k").value(), std::optional<QString>("old"));
    EXPECT_EQ(vault.read("k").value(), std::optional<QString>("new"));
    EXPECT_EQ(store->peek(vaultService, "k"), std::optional<QByteArray>("new"));
}

TEST_F(VaultCacheTest, ReadOverlappingADeleteDoesNotCacheTheDeletedValue)
{
    store->put(vaultService, "k", "old");
    bool once = true;
    store->setAfterFetchHook([&](const QString &) {
        if (std::exchange(once, false)) {
            ASSERT_TRUE(vault.remove("k").has_value());
        }
    });
    (void)vault.read("k");
    // Had the overlapped read stored its result, the deleted secret would come back here.
    EXPECT_FALSE(vault.read("k").value().has_value());
}
