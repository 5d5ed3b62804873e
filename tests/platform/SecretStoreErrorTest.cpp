// How failures of the Secret Service are told apart: no keyring at all (the user must install one), a prompt the
// user cancelled, a keyring left locked, and a keyring that refused (the user must unlock it or try again).
#include "platform/LibsecretSecretStore.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

using namespace quorvanta;

TEST(SecretStoreError, NoReachableSecretServiceIsUnavailable)
{
    struct Case
    {
        const char *name;
        GQuark domain;
        int code;
        SecretStoreError::Kind kind;
    };
    const Case cases[] = {
        {"no session bus", G_IO_ERROR, G_IO_ERROR_FAILED, SecretStoreError::Kind::unavailable},
        {"bus socket missing", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, SecretStoreError::Kind::unavailable},
        {"nothing provides the service", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, SecretStoreError::Kind::unavailable},
        {"service activation failed", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, SecretStoreError::Kind::unavailable},
        {"no default keyring", G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, SecretStoreError::Kind::unavailable},
        {"a cancelled call or prompt", G_IO_ERROR, G_IO_ERROR_CANCELLED, SecretStoreError::Kind::locked},
        // GNOME Keyring 42 answers a cancelled unlock prompt this way too.
        {"a collection left locked", g_quark_from_static_string("secret-error"), 2, SecretStoreError::Kind::locked},
        {"access denied", G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, SecretStoreError::Kind::status},
        {"a service's own failure", G_DBUS_ERROR, G_DBUS_ERROR_FAILED, SecretStoreError::Kind::status},
    };
    for (const Case &c : cases) {
        const SecretStoreError error = LibsecretSecretStore::errorFor(c.domain, c.code, QStringLiteral("system text"));
        EXPECT_EQ(error.kind, c.kind) << c.name;
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.systemMessage, "system text") << c.name;
        if (c.kind == SecretStoreError::Kind::unavailable) {
            EXPECT_TRUE(error.message().startsWith("No system keyring is available.")) << c.name;
            for (const char *provider : {"GNOME Keyring", "KWallet", "KeePassXC"})
                EXPECT_TRUE(error.message().contains(provider)) << c.name << ": " << provider;
        } else if (c.kind == SecretStoreError::Kind::locked) {
            EXPECT_EQ(error.message(), "The keyring stayed locked: its prompt was cancelled or not answered.") << c.name;
        } else {
            EXPECT_EQ(error.message(), "system text") << c.name;
        }
    }
}

TEST(SecretStoreError, AStoreWithoutASessionBusSaysNoKeyringIsAvailable)
{
    // No other test of this binary talks to the session bus through GLib, whose connection is made once.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvanta-test-bus");
    LibsecretSecretStore store;
    const auto written = store.write(QStringLiteral("in.quorvanta.test"), QStringLiteral("probe"), "x");
    const auto read = store.read(QStringLiteral("in.quorvanta.test"), QStringLiteral("probe"));
    if (saved.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind, SecretStoreError::Kind::unavailable) << written.error().systemMessage.toStdString();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, SecretStoreError::Kind::unavailable);
}
