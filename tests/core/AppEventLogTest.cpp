#include <core/AppEventLog.h>

#include <platform/Clock.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "support/TestFiles.h"

using namespace quorvanta;
using quorvanta::test::modeOf;
using quorvanta::test::readBytes;

namespace {

class AppEventLogTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 15, 30))};
    AppEventLog log{QDir(dir.filePath("data")), clock, "1.2.0", "Testix 3"};
    QString file() const { return log.filePath(); }
};

} // namespace

TEST_F(AppEventLogTest, LaunchLineComesFirstOnce)
{
    log.log(AppLogCategory::nav, "nav.page", "research");
    log.log(AppLogCategory::key, "keys.save");
    const QStringList expected{
        "2026-03-04 09:15:30 core app.launch quorvanta 1.2.0 · Testix 3",
        "2026-03-04 09:15:30 nav nav.page research",
        "2026-03-04 09:15:30 key keys.save",
    };
    EXPECT_EQ(log.ring(), expected);
    EXPECT_EQ(readBytes(file()), expected.join('\n').toUtf8() + '\n');
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(dir.filePath("data/logs")), 0700u);
}

// The system's name in the launch line is not a ticker and stays readable; a secret in it is still redacted,
// and the same words in any other detail still are.
TEST(AppEventLogLaunchLine, TheSystemNameStaysReadableWhileSecretsAreRedacted)
{
    struct Case
    {
        const char *name;
        QString osName;
        QString shown;
    };
    const QList<Case> cases{
        {"Debian", "Debian GNU/Linux 12 (bookworm)", "Debian GNU/Linux 12 (bookworm)"},
        {"Ubuntu", "Ubuntu 24.04.1 LTS", "Ubuntu 24.04.1 LTS"},
        {"address and token", "Testix 3 ops@example.com ab12cd34ef56gh78ij90kl",
         "Testix 3 «email» «redacted»"},
        {"link", "Testix https://example.com/build?id=7", "Testix «url»"},
        {"line break", "Testix\nforged auth.signin", "Testix\\nforged auth.signin"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ManualClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 15, 30))};
        AppEventLog log{QDir(dir.filePath("data")), clock, "1.2.0", c.osName};
        log.log(AppLogCategory::nav, "nav.page", "GNU LTS");
        ASSERT_EQ(log.ring().size(), 2);
        EXPECT_EQ(log.ring().first(), "2026-03-04 09:15:30 core app.launch quorvanta 1.2.0 · " + c.shown);
        EXPECT_EQ(log.ring().last(), "2026-03-04 09:15:30 nav nav.page «sym» «sym»");
    }
    if (QDir::homePath() != "/") {
        QTemporaryDir dir;
        ManualClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 15, 30))};
        AppEventLog log{QDir(dir.filePath("data")), clock, "1.2.0", "Testix " + QDir::homePath() + "/os"};
        log.log(AppLogCategory::nav, "nav.page");
        EXPECT_TRUE(log.ring().first().endsWith(" · Testix ~/os"));
    }
}

TEST_F(AppEventLogTest, CategoryWords)
{
    const QStringList words{"nav", "action", "auth", "core", "key", "error"};
    for (int i = 0; i < words.size(); ++i)
        EXPECT_EQ(appLogCategoryWord(static_cast<AppLogCategory>(i)), words[i]);
}

TEST_F(AppEventLogTest, DetailsAreRedactedAndStayOnOneLine)
{
    struct Case
    {
        const char *name;
        QString detail;
        QString suffix;
    };
    const QList<Case> cases{
        {"no detail, no trailing blank", "", ""},
        {"line break escaped", "first\nsecond", " first\\nsecond"},
        {"other control characters escaped", "a\r\tb\x01\x7f", " a\\r\\tb\\x01\\x7f"},
        {"unicode line separators escaped", QStringLiteral("a\u2028b\u0085c"), " a\\u2028b\\u0085c"},
        {"tool logger line dropped before escaping", "kept\n2026 INFO quorvanta.tools x\nalso", " kept\\nalso"},
        {"redacted", "for bob@example.com on INFY", " for «email» on «sym»"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(log.formatLogLine(AppLogCategory::error, "e.x", c.detail),
                  "2026-03-04 09:15:30 error e.x" + c.suffix)
            << c.name;

    log.log(AppLogCategory::action, "chat.send", "line one\nforged 2026-03-04 09:15:30 auth auth.signin");
    EXPECT_EQ(readBytes(file()).count('\n'), 2) << "launch line and one entry";
    EXPECT_EQ(log.ring().size(), 2);
    EXPECT_FALSE(log.ring().last().contains('\n'));

    if (QDir::homePath() != "/") {
        log.log(AppLogCategory::action, "file.open", QDir::homePath() + "/x.csv");
        EXPECT_TRUE(log.ring().last().endsWith(" ~/x.csv"));
        EXPECT_TRUE(readBytes(file()).endsWith(" ~/x.csv\n"));
    }
}

TEST_F(AppEventLogTest, EveryWriterKeepsOneEntryOnOneLine)
{
    // Lines that did not come from formatLogLine: handed to appLog, and straight to the file writer.
    struct Case
    {
        const char *name;
        QString line;
        QString stored;
    };
    const QList<Case> cases{
        {"line feed", "a\nforged auth.signin", "a\\nforged auth.signin"},
        {"carriage return and tab", "a\r\tb", "a\\r\\tb"},
        {"unicode separator", QStringLiteral("a\u2029b"), "a\\u2029b"},
        {"already escaped stays as it is", "a\\nb", "a\\nb"},
    };
    for (const auto &c : cases) {
        QFile::remove(file());
        log.appLog(c.line);
        EXPECT_EQ(log.ring().last(), c.stored) << c.name;
        EXPECT_EQ(readBytes(file()), c.stored.toUtf8() + '\n') << c.name;

        const QString direct = dir.filePath("direct.log");
        QFile::remove(direct);
        AppEventLog::writeAppLogLine(direct, c.line);
        EXPECT_EQ(readBytes(direct), c.stored.toUtf8() + '\n') << c.name;
    }
}

// Every secret of the source is scrubbed from every line, however it was built, before the ring or the file
// sees it; also secrets that the token rule alone would leave partly readable.
TEST_F(AppEventLogTest, SecretsOfTheSourceNeverReachTheRingOrTheFile)
{
    QStringList secrets{"ya29.a0Af/Hx+Q1", "sk-ant-api03-Xy_9kLmN0pQ-rStUvW_xyz12", "pin"};
    int asked = 0;
    log.setSecretSource([&] {
        ++asked;
        return secrets;
    });
    log.log(AppLogCategory::error, "keys.test", "provider refused ya29.a0Af/Hx+Q1 and sk-ant-api03-Xy_9kLmN0pQ-rStUvW_xyz12");
    log.appLog("direct ya29.a0Af/Hx+Q1\nnext");
    secrets.append("later.secret/9");
    log.log(AppLogCategory::key, "keys.save", "saved later.secret/9 with pin");

    const QStringList tail = log.ring().mid(1);
    const QStringList expected{
        "2026-03-04 09:15:30 error keys.test provider refused «secret» and «secret»",
        "direct «secret»\\nnext",
        "2026-03-04 09:15:30 key keys.save saved «secret» with pin", // three characters are too short to scrub
    };
    EXPECT_EQ(tail, expected);
    const QByteArray written = readBytes(file());
    for (const QString &secret : std::as_const(secrets)) {
        if (secret.size() > 3) {
            EXPECT_FALSE(written.contains(secret.toUtf8())) << secret.toStdString();
        }
    }
    EXPECT_GE(asked, 3);
}

TEST_F(AppEventLogTest, RingKeepsTheNewest500)
{
    for (int i = 1; i <= 501; ++i)
        log.appLog(QString::number(i));
    ASSERT_EQ(log.ring().size(), 500);
    EXPECT_EQ(log.ring().first(), "2");
    EXPECT_EQ(log.ring().last(), "501");
}

TEST_F(AppEventLogTest, RotatesOnlyPastExactly512000Bytes)
{
    QDir().mkpath(dir.filePath("data/logs"));
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(AppEventLog::rotationBytes, 'x'));
    }
    log.appLog("first");
    EXPECT_FALSE(QFile::exists(file() + ".1")) << "exactly 512000 bytes is not rotated";
    EXPECT_EQ(QFileInfo(file()).size(), AppEventLog::rotationBytes + 6);

    log.appLog("second");
    ASSERT_TRUE(QFile::exists(file() + ".1"));
    EXPECT_EQ(QFileInfo(file() + ".1").size(), AppEventLog::rotationBytes + 6);
    EXPECT_EQ(readBytes(file()), "second\n");
    EXPECT_EQ(modeOf(file()), 0600u);

    // Only one old generation remains.
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(AppEventLog::rotationBytes, 'y'));
    }
    log.appLog("third");
    EXPECT_TRUE(readBytes(file() + ".1").startsWith("second\nyyy"));
    EXPECT_EQ(readBytes(file()), "third\n");
}

TEST_F(AppEventLogTest, FileErrorsAreIgnored)
{
    // The data directory is a plain file, so no log folder can be made.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppEventLog blocked(QDir(dir.filePath("blocked")), clock, "dev", "OS");
    blocked.log(AppLogCategory::error, "x.fail", "detail");
    EXPECT_EQ(blocked.ring().size(), 2);
}
