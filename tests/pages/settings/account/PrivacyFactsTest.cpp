// What the privacy card reads from this computer: the .env permission text, the broker venues, the data path.
#include "pages/settings/account/PrivacyFacts.h"

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

TEST(PrivacyFacts, EnvFilePermissionText)
{
    struct Case
    {
        Diagnostics::FileMode mode;
        const char *text;
        ThemeColor tint;
    };
    // The third value of a mode is true in the rows where group and others have no rights (600,
    // 400, 700) and false for 644 and 640, which get the warning tint. The last row is a
    // default-made mode, read as no file yet, and keeps the plain tint.
    const Case cases[] = {
        {{true, QStringLiteral("600"), true}, "local .env \u00b7 mode 600 \u00b7 owner-only", ThemeColor::ink},
        {{true, QStringLiteral("400"), true}, "local .env \u00b7 mode 400 \u00b7 owner-only", ThemeColor::ink},
        {{true, QStringLiteral("700"), true}, "local .env \u00b7 mode 700 \u00b7 owner-only", ThemeColor::ink},
        {{true, QStringLiteral("644"), false}, "local .env \u00b7 mode 644 \u2014 broader than 600", ThemeColor::warn},
        {{true, QStringLiteral("640"), false}, "local .env \u00b7 mode 640 \u2014 broader than 600", ThemeColor::warn},
        {{}, "no .env yet \u2014 created mode 600 on first save", ThemeColor::ink},
    };
    for (const Case &c : cases) {
        const PrivacyFacts::Fact fact = PrivacyFacts::envFile(c.mode);
        // The expected texts hold multi-byte characters, so they are decoded as UTF-8 before the
        // comparison.
        EXPECT_EQ(fact.text, QString::fromUtf8(c.text));
        EXPECT_EQ(fact.tint, c.tint) << c.text;
    }
}

TEST(PrivacyFacts, BrokerVenues)
{
    // None stored drops the "device-only" part altogether, and one venue takes the singular.
    EXPECT_EQ(PrivacyFacts::brokerKeys(0), QStringLiteral("system keyring \u00b7 none stored"));
    EXPECT_EQ(PrivacyFacts::brokerKeys(1), QStringLiteral("system keyring \u00b7 device-only \u00b7 1 venue"));
    EXPECT_EQ(PrivacyFacts::brokerKeys(2), QStringLiteral("system keyring \u00b7 device-only \u00b7 2 venues"));
}

TEST(PrivacyFacts, HomeFolderShownAsTilde)
{
    // The home path is also the beginning of "/home/alice", so a bare prefix match would turn
    // "/home/alice/data" into "~ice/data".
    const QString home = QStringLiteral("/home/al");
    EXPECT_EQ(PrivacyFacts::shownPath(QStringLiteral("/home/al/.local/share/Quorvanta"), home),
              QStringLiteral("~/.local/share/Quorvanta"));
    EXPECT_EQ(PrivacyFacts::shownPath(QStringLiteral("/home/al"), home), QStringLiteral("~"));
    EXPECT_EQ(PrivacyFacts::shownPath(QStringLiteral("/home/alice/data"), home), QStringLiteral("/home/alice/data"));
    EXPECT_EQ(PrivacyFacts::shownPath(QStringLiteral("/srv/q"), home), QStringLiteral("/srv/q"));
    // With "/" as home each absolute path begins with it, so here nothing is shortened.
    EXPECT_EQ(PrivacyFacts::shownPath(QStringLiteral("/data/x"), QStringLiteral("/")), QStringLiteral("/data/x"));
}

} // namespace
