/*
 * Checks how a server address is judged and how deployment settings are put together from two
 * sources. An address goes in as text and comes back normalised or refused with an error. Settings
 * are loaded from a shipped INI path and a user store, and the result is compared field by field.
 * Values set in the user store after a load show in the next load, so the override test loads
 * twice from the same pair.
 */
#include "accounts/DeploymentSettings.h"
#include "core/SettingsStore.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using namespace quorvanta;

namespace {

TEST(DeploymentSettings, AcceptsHttpsAnywhereAndPlainHttpOnlyOnLoopback)
{
    struct Case
    {
        const char *text;
        const char *accepted; // nullptr: refused
    };
    const Case cases[] = {
        {"https://accounts.quorvanta.example", "https://accounts.quorvanta.example"},
        {"https://accounts.quorvanta.example/", "https://accounts.quorvanta.example"},
        {"HTTPS://Accounts.Quorvanta.Example:8443", "https://accounts.quorvanta.example:8443"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://[::1]:9", "http://[::1]:9"},
        {"http://accounts.quorvanta.example", nullptr},
        {"http://10.0.0.1", nullptr},
        {"http://127.0.0.1.evil.example", nullptr},
        {"ftp://accounts.quorvanta.example", nullptr},
        {"https://accounts.quorvanta.example/v1", nullptr},
        {"https://accounts.quorvanta.example?x=1", nullptr},
        {"https://user:pw@accounts.quorvanta.example", nullptr},
        {"accounts.quorvanta.example", nullptr},
        {"https://", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const auto result = DeploymentSettings::checkServerUrl(QString::fromLatin1(c.text));
        if (c.accepted) {
            // The streamed error() is evaluated only when the assertion fails, the one case where
            // an error exists. Stopping here also keeps the next line from dereferencing a result
            // without a value.
            ASSERT_TRUE(result.has_value()) << c.text << ": " << result.error().toStdString();
            EXPECT_EQ(result->toString().toStdString(), c.accepted) << c.text;
        } else {
            EXPECT_FALSE(result.has_value()) << c.text;
        }
    }
}

TEST(DeploymentSettings, TheUsersSettingsOverrideTheShippedFile)
{
    QTemporaryDir dir;
    QFile ini(dir.filePath("deployment.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[accountServer]\nbaseUrl=https://accounts.quorvanta.example\n"
              "[google]\nclientId=shipped-id\nauthorizationUrl=https://accounts.google.com\n");
    // Closing flushes what QFile has buffered, so loading by path below reads the whole text.
    ini.close();
    SettingsStore user(dir.filePath("user.ini"), QSettings::IniFormat);

    const DeploymentSettings shipped = DeploymentSettings::load(ini.fileName(), user);
    EXPECT_EQ(shipped.accountServer, QUrl("https://accounts.quorvanta.example"));
    EXPECT_EQ(shipped.googleClientId, QStringLiteral("shipped-id"));
    EXPECT_EQ(shipped.googleAuthorization, QUrl("https://accounts.google.com"));

    user.setValue(DeploymentSettings::accountServerKey, "http://127.0.0.1:4100");
    user.setValue(DeploymentSettings::googleClientIdKey, "my-id");
    user.setValue(DeploymentSettings::googleAuthorizationKey, "http://plain.example"); // refused: not loopback
    const DeploymentSettings overridden = DeploymentSettings::load(ini.fileName(), user);
    EXPECT_EQ(overridden.accountServer, QUrl("http://127.0.0.1:4100"));
    EXPECT_EQ(overridden.googleClientId, QStringLiteral("my-id"));
    // A refused override does not fall back to the shipped address: the field ends up invalid
    // although the INI names a good one.
    EXPECT_FALSE(overridden.googleAuthorization.isValid());

    // Neither INI exists, yet loading still returns settings, with an invalid URL and an empty
    // client id.
    const DeploymentSettings missing = DeploymentSettings::load(dir.filePath("absent.ini"), SettingsStore(dir.filePath("none.ini"), QSettings::IniFormat));
    EXPECT_FALSE(missing.accountServer.isValid());
    EXPECT_TRUE(missing.googleClientId.isEmpty());
}

TEST(DeploymentSettings, TheShippedFileNamesNoRealClientIdentifier)
{
    const QString shipped = quorvanta::test::sourceDir() + QStringLiteral("/share/quorvanta/deployment.ini");
    ASSERT_TRUE(QFile::exists(shipped));
    SettingsStore user(QTemporaryDir().filePath("u.ini"), QSettings::IniFormat);
    const DeploymentSettings settings = DeploymentSettings::load(shipped, user);
    EXPECT_TRUE(settings.googleClientId.isEmpty() || settings.googleClientId.startsWith("REPLACE_"));
    EXPECT_EQ(settings.googleAuthorization, QUrl("https://accounts.google.com"));
}

} // namespace
