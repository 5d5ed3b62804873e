// The keyring answers read ahead at start-up: each is used once, and never after the item was written or
// removed. Runs against the test session's own keyring.
#include "platform/LibsecretSecretStore.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

class LibsecretPrefetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Items of a service of their own, so that nothing else in the keyring is touched.
        service = QStringLiteral("in.quorvanta.test.prefetch.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!direct.read(service, QStringLiteral("probe")))
            GTEST_SKIP() << "no keyring in this session";
    }

    void TearDown() override
    {
        for (const char *account : {"kept", "rewritten", "removed", "absent", "other"})
            (void)direct.remove(service, QString::fromLatin1(account));
    }

    std::optional<QByteArray> readWith(LibsecretSecretStore &store, const char *account)
    {
        auto value = store.read(service, QString::fromLatin1(account));
        EXPECT_TRUE(value.has_value()) << account;
        return value ? *value : std::nullopt;
    }

    LibsecretSecretStore direct; // writes behind the prefetching store's back
    QString service;
};

} // namespace

TEST_F(LibsecretPrefetch, AnswersOnceAndNeverAfterAWriteOrRemove)
{
    ASSERT_TRUE(direct.write(service, QStringLiteral("kept"), "first"));
    ASSERT_TRUE(direct.write(service, QStringLiteral("rewritten"), "first"));
    ASSERT_TRUE(direct.write(service, QStringLiteral("removed"), "first"));

    LibsecretSecretStore store;
    store.prefetch(service, {QStringLiteral("kept"), QStringLiteral("rewritten"), QStringLiteral("removed"),
                             QStringLiteral("absent")});
    // Through the same store before the first read: the prefetched answer is stale and must not be used.
    ASSERT_TRUE(store.write(service, QStringLiteral("rewritten"), "second"));
    ASSERT_TRUE(store.remove(service, QStringLiteral("removed")));

    EXPECT_EQ(readWith(store, "kept"), QByteArray("first"));
    EXPECT_EQ(readWith(store, "rewritten"), QByteArray("second"));
    EXPECT_EQ(readWith(store, "removed"), std::nullopt);
    EXPECT_EQ(readWith(store, "absent"), std::nullopt);

    // Each answer is taken once: later reads ask the keyring, which another writer has changed meanwhile.
    ASSERT_TRUE(direct.write(service, QStringLiteral("kept"), "changed elsewhere"));
    ASSERT_TRUE(direct.write(service, QStringLiteral("absent"), "now present"));
    EXPECT_EQ(readWith(store, "kept"), QByteArray("changed elsewhere"));
    EXPECT_EQ(readWith(store, "absent"), QByteArray("now present"));

    // An account not prefetched, and a second prefetch, go to the keyring as before.
    ASSERT_TRUE(direct.write(service, QStringLiteral("other"), "plain"));
    store.prefetch(service, {QStringLiteral("other")});
    ASSERT_TRUE(direct.write(service, QStringLiteral("other"), "plain, later"));
    EXPECT_EQ(readWith(store, "other"), QByteArray("plain, later"));
}

TEST_F(LibsecretPrefetch, AStoreLeftUnreadEndsCleanly)
{
    // The worker may still be asking the keyring when the store goes.
    LibsecretSecretStore store;
    store.prefetch(service, {QStringLiteral("kept"), QStringLiteral("absent")});
}
