/*
 * Builds diagnostics reports from made-up inputs and compares their text. The fixture supplies a
 * temporary data directory, an in-memory secret store behind a vault and a fixed clock, so the
 * output can be repeated. Each test fills in the inputs it needs, then reads single header values
 * or a whole report. One test compares a full report with a stored golden file and checks
 * separately that the planted secrets are gone; the others cover defaults, file modes, number
 * formats, length limits and scrubbing.
 */
#include <core/Diagnostics.h>
#include "core/SettingsStore.h"
#include "support/TestPaths.h"
#include <core/KeychainVault.h>

#include <platform/Clock.h>
#include <platform/MemorySecretStore.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "support/TestFiles.h"

#include <sys/stat.h>

using namespace quorvanta;
using quorvanta::test::readBytes;

namespace {

const QString fixtures = quorvanta::test::fixturesDir() + QStringLiteral("/diagnostics");

// Swaps the leading path: with from "/f/datadir" and to "/t/data", "/f/datadir/logs/a.log" lands
// at "/t/data/logs/a.log". The from path must not end in a slash, or the separator is lost. Hidden
// files are asked for explicitly, as .env would otherwise be skipped.
void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

class DiagnosticsReportTest : public ::testing::Test
{
protected:
    // Declared first because the settings file lies inside it; likewise the store comes before the
    // vault that uses it.
    QTemporaryDir dir;
    SettingsStore defaults{dir.filePath("defaults.ini"), QSettings::IniFormat};
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    KeychainVault vault{store};
    // The offset is in seconds: 19800 is 5 h 30 min, shown as GMT+05:30 in the header.
    ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(10, 30, 0), QTimeZone(19800))};
    DiagnosticInputs inputs;

    void SetUp() override
    {
        // Sets the path without creating the directory, so a test that adds nothing sees no .env
        // and no log.
        inputs.dataDir = QDir(dir.filePath("data"));
        inputs.osName = "Debian GNU/Linux 12 (bookworm)";
        inputs.hardwareModel = "Test Machine";
    }

    // Writes straight to the store under the vault's service name, so the vault finds the value as
    // if it had saved it.
    void put(const QString &account, const QByteArray &value)
    {
        store->put(QString::fromLatin1(KeychainVault::service), account, value);
    }

    Diagnostics::KeyringFacts keyring() { return Diagnostics::keyringFacts(vault, KeychainVault::pausedKeys(defaults)); }
    QStringList headerLines() { return Diagnostics::reportHeader("QV-0000-0000", inputs, keyring(), clock).split('\n'); }

    // Relies on the header layout: the key fills the first 14 columns, a space follows, and the
    // value starts at index 15. A key that is not there gives a marker, so the comparison fails
    // with readable text.
    QString headerValue(const QString &key)
    {
        for (const QString &line : headerLines()) {
            if (line.left(14).trimmed() == key)
                return line.mid(15);
        }
        return "<missing>";
    }
};

} // namespace

TEST_F(DiagnosticsReportTest, GoldenReport)
{
    // The mode of .env is set right after the copy, because the header prints it and the golden
    // text must not depend on the mode of the fixture file.
    copyTree(fixtures + "/datadir", inputs.dataDir.path());
    ::chmod(QFile::encodeName(inputs.dataDir.filePath(".env")).constData(), 0600);

    put("provider.indianAPI.api_key", "ia-live-key-9999");
    put("venue.zerodhaKite.api_key", "kiteapikey");
    put("venue.zerodhaKite.api_secret", "kiteSecretValue77");
    put("venue.zerodhaKite.access_token", "acc-tok-123");
    put("llm.openai.api_key", "sk-live-abc123");
    put("llm.mistral.api_key", "ms-key-42");
    put("auth.session", "session-token-xyz");
    // Switches this provider off in the settings while its three values stay in the store; they
    // must still not appear in the report.
    KeychainVault::setProviderEnabled(defaults, false, "venue.zerodhaKite");

    inputs.state = DiagnosticInputs::CoreState{"0.9.1", "openai", "gpt-4o", true, 3725.9, "paper", true};
    inputs.connection = DiagnosticInputs::Connection::connected;
    inputs.uiZoom = 1.25;
    inputs.settingsPane = DiagnosticInputs::SettingsPane::support;
    inputs.capability = std::vector<DiagnosticInputs::CapabilityRow>{
        {"kite", "connected", {"holdings", "live_price", "corporate_actions"}, {{"holdings", true}, {"live_price", false}}},
        {"genka", "missing_key", {}, {}},
    };
    inputs.email = "user@example.com";
    inputs.providerLabel = "Google";
    inputs.connectedSinceText = "3 Mar 2026";
    inputs.appVersion = "0.1.0";
    // The third event holds a key that is not among the values stored above, yet it has to be
    // missing from the report too.
    inputs.appEvents = {
        "2026-12-12 10:00:00 core app.launch quorvanta 0.1.0 · Debian GNU/Linux 12 (bookworm)",
        "2026-12-12 10:00:09 core core.ready",
        "2026-12-12 10:01:00 key keys.save pasted sk-envsecret-0000 by mistake",
    };
    inputs.coreStderrTail = "\n  Traceback (most recent call last):\nKeyError: 'sk-live-abc123'\n\n";

    const auto report = Diagnostics::makeReport("QV-1A2B-3C4D", inputs, keyring(), clock);
    QString text = report.text;
    // The temporary path differs from run to run. It is looked up in its abbreviated form, the way
    // the report writes it.
    text.replace(Diagnostics::abbreviateHome(inputs.dataDir.absolutePath()), "<DATA_DIR>");

    const QString goldenPath = fixtures + "/expected-report.txt";
    // With the variable set, the golden file is rewritten and then compared with itself, so the
    // comparison proves nothing in that run and the changed file has to be read by eye. The file
    // is closed at the end of this block, before it is read back.
    if (qEnvironmentVariableIsSet("QUORVANTA_UPDATE_GOLDEN")) {
        QFile out(goldenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
    }
    EXPECT_EQ(text.toStdString(), QString::fromUtf8(readBytes(goldenPath)).toStdString());
    EXPECT_EQ(report.ref, "QV-1A2B-3C4D");
    EXPECT_EQ(report.appEvents, 3);
    EXPECT_EQ(report.coreLines, 6);

    // Independent of the golden file, so a secret that slipped into a rewritten one still fails
    // the test.
    for (const QString secret : {"ia-live-key-9999", "kiteapikey", "kiteSecretValue77", "acc-tok-123",
                                 "sk-live-abc123", "ms-key-42", "session-token-xyz", "sk-envsecret-0000",
                                 "7001:hush"})
        EXPECT_FALSE(report.text.contains(secret)) << secret.toStdString();
}

TEST_F(DiagnosticsReportTest, NothingRunningAndSignedOut)
{
    EXPECT_EQ(headerValue("app / core"), "dev / not running");
    EXPECT_EQ(headerValue("account"), "signed out");
    EXPECT_EQ(headerValue("llm"), "unknown");
    EXPECT_EQ(headerValue("core"), "disconnected · uptime 0s · mode — · caps_locked no");
    EXPECT_EQ(headerValue(".env"), "absent");
    EXPECT_EQ(headerValue("keys"), "indianAPI no · genka no · zerodhaKite no");
    EXPECT_EQ(headerValue("generated"), "2026-12-12 10:30:00 GMT+05:30");
    for (const QString &line : headerLines()) {
        if (line.isEmpty())
            continue;
        EXPECT_NE(line[0], u' ') << line.toStdString();
        EXPECT_NE(line[15], u' ') << "values start at the sixteenth column: " << line.toStdString();
        EXPECT_EQ(line[14], u' ');
    }

    // This overload takes no reference and makes one up, so the test checks its shape and that the
    // closing line repeats it.
    const auto report = Diagnostics::makeReport(inputs, keyring(), clock);
    EXPECT_TRUE(QRegularExpression("^QV-[0-9A-F]{4}-[0-9A-F]{4}$").match(report.ref).hasMatch()) << report.ref.toStdString();
    EXPECT_TRUE(report.text.contains("=== APP EVENTS (last 0) ===\n(none recorded this launch)\n"));
    EXPECT_TRUE(report.text.contains("=== CORE LOG (last 0 eligible lines) ===\n(no core log yet)\n"));
    EXPECT_TRUE(report.text.contains("=== CORE STDERR (last 32 KB) ===\n(clean — the core has not written to stderr)\n"));
    EXPECT_TRUE(report.text.endsWith("\n=== END " + report.ref + " ===\n"));
}

TEST_F(DiagnosticsReportTest, EnvPermissions)
{
    QDir().mkpath(inputs.dataDir.path());
    const QString env = inputs.dataDir.filePath(".env");
    QFile(env).open(QIODevice::WriteOnly);
    // Kept in a variable, so the pointers handed to chmod stay valid.
    const QByteArray native = QFile::encodeName(env);
    ::chmod(native.constData(), 0644);
    EXPECT_EQ(headerValue(".env"), "mode 644 — BROADER THAN 600");
    ::chmod(native.constData(), 0600);
    EXPECT_EQ(headerValue(".env"), "mode 600");
    ::chmod(native.constData(), 0400);
    // Tighter than 600 is accepted without a warning.
    EXPECT_EQ(headerValue(".env"), "mode 400");
    const auto mode = Diagnostics::fileMode(env);
    EXPECT_TRUE(mode.exists);
    EXPECT_TRUE(mode.ownerOnly);
    const auto missing = Diagnostics::fileMode(dir.filePath("nope"));
    EXPECT_FALSE(missing.exists);
    EXPECT_EQ(missing.octal, "—");
}

TEST_F(DiagnosticsReportTest, ZoomAndUptime)
{
    // Rounded to the nearest tenth and held between 80% and 200%: 1.25 gives 130%, 1.04 gives 100%
    // and 0.5 gives 80%. NaN falls to the lower bound.
    const QList<std::pair<double, QString>> zooms{
        {1.0, "100%"}, {1.25, "130%"}, {0.5, "80%"}, {0.8, "80%"}, {3.0, "200%"}, {1.04, "100%"},
        {std::numeric_limits<double>::quiet_NaN(), "80%"}, {std::numeric_limits<double>::infinity(), "200%"},
    };
    for (const auto &[zoom, text] : zooms)
        EXPECT_EQ(Diagnostics::zoomText(zoom), text) << zoom;

    // The fraction is cut off towards zero, so -1.5 gives -1, not -2. NaN counts as 0, and a value
    // too large is held at the largest signed 64-bit number.
    const QList<std::pair<double, QString>> uptimes{
        {59.99, "59"}, {-1.5, "-1"}, {std::numeric_limits<double>::quiet_NaN(), "0"}, {1e300, "9223372036854775807"},
    };
    for (const auto &[uptime, text] : uptimes) {
        inputs.state = DiagnosticInputs::CoreState{"1", "p", "m", false, uptime, std::nullopt, std::nullopt};
        EXPECT_EQ(headerValue("core"), "disconnected · uptime " + text + "s · mode — · caps_locked no") << uptime;
    }
}

TEST_F(DiagnosticsReportTest, QuotesAtMost200EventsAndCoreLines)
{
    // Of 750 events the last 200 are quoted, which are 551 to 750.
    for (int i = 1; i <= 750; ++i)
        inputs.appEvents.append(QStringLiteral("event %1").arg(i));
    QDir().mkpath(inputs.dataDir.filePath("logs"));
    QByteArray log;
    for (int i = 0; log.size() < 2 * 1024 * 1024; ++i)
        log += QStringLiteral("2026 INFO quorvanta.core line %1\n\n").arg(i).toUtf8();
    // The tools line has to be filtered out, while the line after it, which names no logger, is
    // kept.
    log += "2026 INFO quorvanta.tools hidden\nlast line\n";
    QFile file(inputs.dataDir.filePath("logs/quorvanta.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(log);
    file.close();

    const auto report = Diagnostics::makeReport(inputs, keyring(), clock);
    EXPECT_EQ(report.appEvents, 200);
    EXPECT_TRUE(report.text.contains("=== APP EVENTS (last 200) ===\nevent 551\n"));
    EXPECT_TRUE(report.text.contains("event 750\n\n=== CORE LOG (last 200 eligible lines) ===\n"));
    EXPECT_EQ(report.coreLines, 200);
    EXPECT_TRUE(report.text.contains("last line\n\n=== CORE STDERR"));
    EXPECT_FALSE(report.text.contains("hidden"));

    const QString tail = Diagnostics::readTail(file.fileName(), 512000);
    EXPECT_LE(tail.toUtf8().size(), 512000);
    // A cut in the middle of a line drops the rest of that line. A blank line follows each entry,
    // so the tail may begin with a line feed.
    EXPECT_TRUE(tail.startsWith("2026 INFO") || tail.startsWith("\n")) << "starts at a line boundary";
    EXPECT_TRUE(log.endsWith(tail.toUtf8()));
    // The last five bytes are "line" and its line feed. Dropping everything up to the first line
    // feed leaves nothing.
    EXPECT_EQ(Diagnostics::readTail(file.fileName(), 5), "") << "a tail without a line feed is empty";
    EXPECT_EQ(Diagnostics::readTail(dir.filePath("missing"), 100), "");
}

TEST_F(DiagnosticsReportTest, ScrubsEverySecretLongestFirst)
{
    // Replacing the shorter value first would turn abcdefgh into a mask followed by "gh", leaving
    // part of the longer secret readable.
    EXPECT_EQ(Diagnostics::scrubSecrets("a abcdef abcdefgh x", {"abcdef", "abcdefgh", "x", ""}),
              "a «secret» «secret» x")
        << "values shorter than four characters are left alone";
}
