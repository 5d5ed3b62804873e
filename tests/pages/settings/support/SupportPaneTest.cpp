// The Support pane against the fake core: the diagnostic file built, reviewed, saved owner-only with no secret
// in it and revealed; a failed save that opens no mail; mail drafts; Re-run Setup and Restart Core; screenshots.
#include "SettingsTestSupport.h"
#include "support/Eventually.h"
#include "support/KeyboardWalk.h"
#include "support/PaintCounter.h"
#include "support/SmallDisk.h"
#include "support/TestFiles.h"

#include "core/AppEventLog.h"
#include "core/KeychainVault.h"
#include "pages/settings/support/DiagnosticReport.h"
#include "pages/settings/support/DiagnosticReviewSheet.h"
#include "pages/settings/support/SupportLinks.h"
#include "pages/settings/support/SupportPane.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>

#include <sys/stat.h>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// Gives the permission bits of the file, or 0 when stat fails, so a missing file fails the
// comparisons with 0600 or 0644 instead of needing a check of its own.
unsigned modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // st_mode also carries the file type: a regular owner-only file reads as 0100600, and the mask
    // brings it down to 0600.
    return info.st_mode & 0777;
}

// A file that can't be opened and an empty file both give an empty string, so a caller that must
// tell them apart checks first that the file exists.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Tests that need a pane call settingsState() first, because building one dereferences state and
// auth. The save panel, mail and event log helpers below all read what the pane did through the
// fixture's fakes.
class SupportPaneTest : public SettingsFixture
{
protected:
    // Each call builds a new pane with its own report, note and sheet, so a test calls this once
    // and holds on to the reference.
    SupportPane &pane()
    {
        return keep(new SupportPane(*state, *auth));
    }

    // Confirms the open save panel with a file in the scratch folder.
    void confirmSave(SupportPane &p, const QString &path)
    {
        // The panel appears some time after the click, hence the wait. An ASSERT here leaves just
        // this helper and the test goes on, so callers check the outcome of the save themselves.
        ASSERT_TRUE(test::eventually([&] { return p.saveDialog() != nullptr; }));
        QFileDialog *dialog = p.saveDialog();
        // The suggested name has to be read before selectFile() replaces it. It carries the
        // report's ref, which ties the file to the report it was made from.
        EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(
            QStringLiteral("quorvanta-diagnostics-") + p.report()->ref + QStringLiteral(".txt")));
        dialog->selectFile(path);
        // QFileDialog's own accept() is protected, so the call goes through the public QDialog
        // slot; being virtual, it still runs the file dialog's version.
        QMetaObject::invokeMethod(dialog, &QDialog::accept); // as the panel's Save button does
        QApplication::processEvents();
    }

    // The opener also records folders opened for a reveal, so only the mailto links are picked out
    // here.
    QList<QUrl> mailDrafts() const
    {
        QList<QUrl> out;
        for (const QUrl &url : opener.urls)
            if (url.scheme() == QStringLiteral("mailto"))
                out << url;
        return out;
    }

    // The leading space ties the match to the start of a word, but the end is open: a longer event
    // name that begins with this one is counted too.
    QStringList eventsNamed(const QString &name) const
    {
        return state->eventLog().ring().filter(QStringLiteral(" ") + name);
    }

    // GoogleTest builds a new fixture for each test, so no test sees another's files, and the
    // folder is deleted when the fixture goes.
    QTemporaryDir scratch;
};

TEST_F(SupportPaneTest, BuildOpensTheReviewWithTheBuildAsItsLastEvent)
{
    settingsState();
    SupportPane &p = pane();
    QTest::mouseClick(child<QPushButton>(&p, QStringLiteral("support.build")), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return p.report().has_value(); }));
    ASSERT_NE(p.reviewSheet(), nullptr);
    EXPECT_TRUE(p.reviewSheet()->isVisible());
    const QString text = p.reviewSheet()->textView()->toPlainText();
    EXPECT_EQ(text, p.report()->text);
    // Takes what follows the first APP EVENTS marker, then cuts it at the first blank line, which
    // leaves that one section. The rest of the heading line stays at the front, which does no harm
    // as only the end is checked.
    const QString events = text.section(QStringLiteral("=== APP EVENTS"), 1).section(QStringLiteral("\n\n"), 0, 0);
    // This holds only if the click is logged before the event log is read into the report.
    EXPECT_TRUE(events.trimmed().endsWith(QStringLiteral("action support.diagnostics.build"))) << events.toStdString();
    const ScreenReaderView seen = screenReaderView(p.reviewSheet());
    EXPECT_EQ(seen.unnamed, QStringList());
    EXPECT_EQ(seen.repeated, QStringList());
    EXPECT_EQ(seen.headings.value(0), "This is exactly what will be sent");

    const QString firstRef = p.report()->ref;
    // A second build has to give a new ref, since the ref names the file and the mail subject;
    // building alone sets neither the note nor the copied state.
    ASSERT_TRUE(awaitTask(p.buildDiagnostics()));
    EXPECT_NE(p.report()->ref, firstRef);
    EXPECT_FALSE(p.note());
    EXPECT_FALSE(p.copied());
}

// The report says which keys are stored and scrubs every stored secret, so it reads the keyring. A keyring that
// answers late (its unlock prompt open, or a slow Secret Service) is waited for off the UI thread: the pane paints
// meanwhile with its Build button disabled, and the review opens with the answer.
TEST_F(SupportPaneTest, BuildWaitsForALateKeyringWhileThePanePaints)
{
    settingsState();
    const QString dataKey = QStringLiteral("ia-7c1e9b3d5f2a8c4e6b0d");
    // The key goes straight into the fake keyring, under the service and account names that the
    // vault uses, so the vault finds it as if it had been saved there.
    secrets->put(QString::fromLatin1(KeychainVault::service),
                 KeychainVault::providerAccount(KeychainVault::DataProvider::indianAPI), dataKey.toUtf8());
    // Puts the key into a section of the report. It can only be scrubbed once the keyring has
    // answered, so a report built without waiting would show it.
    state->eventLog().log(AppLogCategory::action, QStringLiteral("typed ") + dataKey);
    SupportPane &p = pane();
    auto *build = child<QPushButton>(&p, QStringLiteral("support.build"));

    // The hold is set before the click so that the build's first keyring read is caught.
    secrets->holdCalls(20s);
    QTest::mouseClick(build, Qt::LeftButton);
    // The click must return with the read still pending; a read on the UI thread would keep the
    // test from getting here while the call is held.
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the keyring was asked on the UI thread";
    EXPECT_TRUE(repaints(build)) << "the pane stopped painting";
    EXPECT_FALSE(build->isEnabled());
    EXPECT_FALSE(p.report());
    EXPECT_EQ(p.reviewSheet(), nullptr);

    secrets->releaseCalls();
    ASSERT_TRUE(test::eventually([&] { return p.reviewSheet() != nullptr; })) << "the report never arrived";
    EXPECT_TRUE(build->isEnabled());
    ASSERT_TRUE(p.report());
    // Shows that the late answer was used: the report names the key as stored, while the next
    // check makes sure its value stays out.
    EXPECT_TRUE(p.report()->text.contains(QStringLiteral("indianAPI yes(on)"))) << p.report()->text.toStdString();
    EXPECT_FALSE(p.report()->text.contains(dataKey)) << "a stored key read late is scrubbed all the same";
}

TEST_F(SupportPaneTest, SavedFileIsOwnerOnlyHoldsNoSecretAndIsRevealed)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"), QStringLiteral("sess-9d2f61c0b7aa4e13"));
    // The core has to be connected before the log is written below, because the client's token
    // goes into it as one of the secrets.
    ASSERT_TRUE(connect());
    // Secrets in every place the report reads from: the keyring, the .env file and the core's log.
    const QString llmKey = QStringLiteral("sk-live-3f9a1c7e5b2d8f40a6c1");
    const QString dataKey = QStringLiteral("ia-7c1e9b3d5f2a8c4e6b0d");
    ASSERT_TRUE(state->vault().saveLLMKey(llmKey, QStringLiteral("openai")));
    ASSERT_TRUE(state->vault().saveProviderKey(dataKey, KeychainVault::DataProvider::indianAPI));
    QFile env(QDir(state->dataDir()).filePath(QStringLiteral(".env")));
    // Append keeps whatever the file already holds. Closing it afterwards flushes the line to
    // disk, where the report can read it.
    ASSERT_TRUE(env.open(QIODevice::Append));
    env.write("LLM_API_KEY=" + llmKey.toUtf8() + "\n");
    env.close();
    // QFile creates a missing file but not a missing folder.
    QDir(state->dataDir()).mkpath(QStringLiteral("logs"));
    QFile log(QDir(state->dataDir()).filePath(QStringLiteral("logs/quorvanta.log")));
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("2026-03-04 10:00:00 INFO provider call with key " + dataKey.toUtf8() + " and token " +
              state->client()->token().toUtf8() + "\n");
    log.close();

    SupportPane &p = pane();
    ASSERT_TRUE(awaitTask(p.buildDiagnostics()));
    QTest::mouseClick(p.reviewSheet()->saveButton(), Qt::LeftButton);
    const QString path = scratch.filePath(QStringLiteral("my report.txt"));
    confirmSave(p, path);

    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(modeOf(path), 0600u);
    const QString saved = readAll(path);
    // What was reviewed is what is saved, so the scrubbing must already be done in the report's
    // text and not left to the save.
    EXPECT_EQ(saved, p.report()->text);
    EXPECT_TRUE(saved.contains(p.report()->ref));
    // Four secrets are looked for: both stored keys, the sign-in session and the token of the
    // running core.
    for (const QString &secret : {llmKey, dataKey, QStringLiteral("sess-9d2f61c0b7aa4e13"), state->client()->token()})
        EXPECT_FALSE(saved.contains(secret)) << secret.toStdString();

    EXPECT_EQ(p.savedURL(), QUrl::fromLocalFile(path));
    EXPECT_EQ(p.note(), QStringLiteral("Saved to my report.txt and revealed in the file manager."));
    // The sheet may be hidden or already gone once the save is done; the null check comes first so
    // that either one passes.
    EXPECT_TRUE(test::eventually([&] { return p.reviewSheet() == nullptr || !p.reviewSheet()->isVisible(); }));
    EXPECT_TRUE(child<QPushButton>(&p, QStringLiteral("support.revealLast"))->isVisibleTo(&p));
    EXPECT_EQ(eventsNamed(QStringLiteral("support.diagnostics.saved")).size(), 1);
    // No file manager answers on the test's bus: the folder is opened instead.
    EXPECT_TRUE(test::eventually([&] { return opener.urls.contains(QUrl::fromLocalFile(scratch.path())); }));
    EXPECT_TRUE(mailDrafts().isEmpty());
}

// Calls DiagnosticReport::save directly, so this needs no pane and no settings state.
TEST_F(SupportPaneTest, SavingOverAnExistingFileLeavesItOwnerOnly)
{
    const QString path = scratch.filePath(QStringLiteral("old.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older text");
    old.close();
    // Sets the mode outright instead of relying on the umask. The file starts readable by group
    // and others, so a save that kept the old permissions would be caught.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
    ASSERT_EQ(modeOf(path), 0644u);
    ASSERT_TRUE(DiagnosticReport::save(path, QStringLiteral("new \u2014 text")));
    EXPECT_EQ(modeOf(path), 0600u);
    // Compares raw bytes, because decoding to a QString can drop a byte-order mark unseen. The
    // dash U+2014 is the three bytes E2 80 94.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new \xE2\x80\x94 text")) << "UTF-8 without a byte-order mark";

    // The parent folder doesn't exist and save doesn't create it; the caller gets a reason in
    // words, which the pane can show.
    const auto failed = DiagnosticReport::save(scratch.filePath(QStringLiteral("missing/r.txt")), QStringLiteral("x"));
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().isEmpty());
}

TEST_F(SupportPaneTest, FailedWriteIsShownLoggedAndOpensNoMail)
{
    settingsState();
    SupportPane &p = pane();
    ASSERT_TRUE(awaitTask(p.buildDiagnostics()));
    QTest::mouseClick(p.reviewSheet()->saveAndMailButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return p.saveDialog() != nullptr; }));
    // Hands the path straight to finishSave instead of confirming the panel. The missing folder
    // makes the write fail after the user has already asked for the mail.
    p.finishSave(scratch.filePath(QStringLiteral("no-such-folder/report.txt")), true);
    ASSERT_TRUE(p.note());
    EXPECT_TRUE(p.note()->startsWith(QStringLiteral("Could not save the file: "))) << p.note()->toStdString();
    EXPECT_TRUE(child<QLabel>(&p, QStringLiteral("support.note"))->isVisibleTo(&p));
    EXPECT_EQ(child<QLabel>(&p, QStringLiteral("support.note"))->accessibleName(), *p.note());
    EXPECT_EQ(eventsNamed(QStringLiteral("support.diagnostics.save.failed")).size(), 1);
    EXPECT_TRUE(p.reviewSheet()->isVisible()) << "the sheet stays open";
    EXPECT_FALSE(p.savedURL());
    EXPECT_TRUE(mailDrafts().isEmpty());
    EXPECT_FALSE(child<QPushButton>(&p, QStringLiteral("support.revealLast"))->isVisibleTo(&p));
}

// Saving the report over an older one on a disk that refuses it (no room, less room than the report, read-only)
// says why in the system's words, keeps the older report whole and leaves nothing beside it; once the disk takes
// it, the whole report is saved.
TEST_F(SupportPaneTest, ASaveTheDiskRefusesSaysWhyAndKeepsTheOlderReportWhole)
{
    settingsState();
    // A report of a few pages, as a day's use gives: its event log lines.
    for (int line = 0; line < 200; ++line)
        state->eventLog().log(AppLogCategory::action, QStringLiteral("nav.page"), QStringLiteral("research"));
    SupportPane &p = pane();
    ASSERT_TRUE(awaitTask(p.buildDiagnostics()));
    // Filled with one letter so that a truncated, partly overwritten or mixed file can't equal it.
    const QByteArray olderReport(8893, 'o');
    // Counted in UTF-8 bytes, since the disk's room is in bytes and a QString's size counts UTF-16
    // units: one dash is 1 there but 3 on disk.
    const qsizetype reportBytes = p.report()->text.toUtf8().size();
    ASSERT_GT(reportBytes, 8192) << "a report of more pages than the room left";
    // Numbers the folders, disk-0, disk-1 and so on, so each case gets a disk at a path of its
    // own.
    int made = 0;
    for (const SmallDisk::Named &c : SmallDisk::cases()) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(scratch.filePath(QStringLiteral("disk-%1").arg(made)));
        // The skip returns from the whole test, so the cases after this one don't run either.
        if (!disk.mounted())
            GTEST_SKIP() << "no disk of its own may be mounted here";
        const QString path = disk.filePath(QStringLiteral("diag.txt"));
        {
            // The inner scope closes the file, and so flushes it, before the disk starts to refuse
            // writes; QFile may still hold written bytes in its buffer until then.
            QFile older(path);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            ASSERT_EQ(older.write(olderReport), olderReport.size());
        }
        // Half the report's size is too little room for it: a report of 9000 bytes would be given
        // 4500.
        ASSERT_TRUE(disk.make(c.kind, reportBytes / 2));
        ++made;

        p.finishSave(path, false);
        EXPECT_EQ(p.note(), QStringLiteral("Could not save the file: ") + QString::fromLatin1(c.reason));
        EXPECT_EQ(readBytes(path), olderReport) << "the older report whole";
        EXPECT_EQ(disk.files(), QStringList{QStringLiteral("diag.txt")}) << "nothing left beside it";
        // Compared with this path and not with empty, because from the second case on the pane
        // still holds the URL saved in the case before.
        EXPECT_NE(p.savedURL(), QUrl::fromLocalFile(path)) << "not called saved";

        disk.mend();
        // The same report is saved again without a rebuild, so a failed save must leave the pane's
        // report usable.
        p.finishSave(path, false);
        EXPECT_EQ(p.note(), QStringLiteral("Saved to diag.txt and revealed in the file manager."));
        EXPECT_EQ(readBytes(path), p.report()->text.toUtf8()) << "the whole report";
        EXPECT_EQ(disk.files(), QStringList{QStringLiteral("diag.txt")});
    }
}

TEST_F(SupportPaneTest, SaveAndMailOpensTheBugReportDraftNamingTheChosenFile)
{
    settingsState();
    SupportPane &p = pane();
    ASSERT_TRUE(awaitTask(p.buildDiagnostics()));
    QTest::mouseClick(p.reviewSheet()->saveAndMailButton(), Qt::LeftButton);
    confirmSave(p, scratch.filePath(QStringLiteral("crash-notes.txt")));
    // Checked without a further wait, so the draft must be opened by the time confirmSave has run
    // the pending events.
    ASSERT_EQ(mailDrafts().size(), 1);
    const QUrl draft = mailDrafts().first();
    EXPECT_EQ(draft.path(), SupportLinks::bugReportAddress());
    const QUrlQuery query(draft);
    // FullyDecoded undoes the percent-encoding, so the spaces and the dash compare as plain text.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Bug report ") + p.report()->ref + QStringLiteral(" \u2014 Quorvanta ") + appVersion());
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(QStringLiteral("crash-notes.txt")));
    EXPECT_EQ(p.note(), QStringLiteral("Saved and revealed in the file manager \u2014 drag crash-notes.txt into the mail draft."));
}

TEST_F(SupportPaneTest, CancelledSavePanelChangesNothing)
{
    settingsState();
    SupportPane &p = pane();
    ASSERT_TRUE(awaitTask(p.buildDiagnostics()));
    // Counted after the build, which logs events of its own, and before the click, so both opening
    // and cancelling the panel have to stay out of the log.
    const int events = int(state->eventLog().ring().size());
    QTest::mouseClick(p.reviewSheet()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return p.saveDialog() != nullptr; }));
    p.saveDialog()->reject();
    QApplication::processEvents();
    EXPECT_TRUE(p.reviewSheet()->isVisible());
    EXPECT_FALSE(p.note());
    EXPECT_FALSE(p.savedURL());
    EXPECT_EQ(int(state->eventLog().ring().size()), events);
}

TEST_F(SupportPaneTest, CopyShowsCopiedForTwoSeconds)
{
    settingsState();
    SupportPane &p = pane();
    ASSERT_TRUE(awaitTask(p.buildDiagnostics()));
    // A known text on the clipboard tells a copy that does nothing from one that clears it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    p.copyToPasteboard(QString());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << "an empty copy does nothing";
    EXPECT_FALSE(p.copied());

    QTest::mouseClick(p.reviewSheet()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), p.report()->text);
    EXPECT_EQ(p.reviewSheet()->copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_TRUE(test::eventually([&] { return !p.copied(); }));
    // Checked at once after the copied state clears, so the button's label has to change back
    // together with it.
    EXPECT_EQ(p.reviewSheet()->copyButton()->text(), QStringLiteral("Copy"));
}

TEST_F(SupportPaneTest, ContactRowWritesAMailAndLogsIt)
{
    settingsState();
    SupportPane &p = pane();
    const QList<QPushButton *> writes = p.findChildren<QPushButton *>(QStringLiteral("support.contact.write"));
    // Two buttons share this object name, and the first is the contact address. The assert also
    // keeps first() from being called on an empty list.
    ASSERT_EQ(writes.size(), 2);
    QTest::mouseClick(writes.first(), Qt::LeftButton);
    ASSERT_EQ(mailDrafts().size(), 1);
    EXPECT_EQ(mailDrafts().first().path(), SupportLinks::contactAddress());
    EXPECT_EQ(QUrlQuery(mailDrafts().first()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Quorvanta ") + appVersion());
    EXPECT_EQ(eventsNamed(QStringLiteral("support.mail")).size(), 1);
}

TEST_F(SupportPaneTest, BuildFactsFollowTheCoreAndRestartShowsOnlyWhenItIsDown)
{
    settingsState();
    SupportPane &p = pane();
    auto *restart = child<QPushButton>(&p, QStringLiteral("support.restartCore"));
    auto *status = child<FactRow>(&p, QStringLiteral("support.fact.coreStatus"));
    // isVisibleTo asks whether the button would show if the pane did, so the answer doesn't depend
    // on the pane being on screen.
    EXPECT_TRUE(restart->isVisibleTo(&p));
    EXPECT_EQ(status->value(), QStringLiteral("offline"));
    EXPECT_EQ(child<FactRow>(&p, QStringLiteral("support.fact.localCore"))->value(), QStringLiteral("not running"));
    EXPECT_FALSE(child<QPushButton>(&p, QStringLiteral("support.checkUpdates"))->isEnabled());
    EXPECT_EQ(child<FactRow>(&p, QStringLiteral("support.fact.updateFeed"))->value(), QStringLiteral("not configured"));

    ASSERT_TRUE(connect());
    // The status is waited for, as the uptime may arrive after the connection. Only the start, the
    // closing s and the tint are checked because the number varies, as in "uptime 5s".
    EXPECT_TRUE(test::eventually([&] { return status->value().startsWith(QStringLiteral("connected \u00b7 uptime ")); }));
    EXPECT_TRUE(status->value().endsWith(u's'));
    EXPECT_EQ(status->tint(), ThemeColor::ok);
    EXPECT_FALSE(restart->isVisibleTo(&p));
}

TEST_F(SupportPaneTest, RerunSetupAsksForSetupAndKeepsTheStoredVersion)
{
    settingsState();
    // The stored version is written before restoreDefaults() reads the settings, which leaves
    // needsSetup false; its turning true below is then the button's doing.
    defaults->setValue(QStringLiteral("quorvanta.setupVersion"), QStringLiteral("1.0.0"));
    state->restoreDefaults();
    ASSERT_FALSE(state->shell().needsSetup);
    SupportPane &p = pane();
    QTest::mouseClick(child<QPushButton>(&p, QStringLiteral("support.rerunSetup")), Qt::LeftButton);
    EXPECT_TRUE(state->shell().needsSetup);
    // Asking for setup again must not erase the version, so the stored value is read back from the
    // settings and not from the state.
    EXPECT_EQ(defaults->value(QStringLiteral("quorvanta.setupVersion")).toString(), QStringLiteral("1.0.0"));
    EXPECT_EQ(eventsNamed(QStringLiteral("setup.rerun")).size(), 1);
}

// The review sheet opened from the keyboard: the focus in the sheet on the report text, Tab through its
// controls, Escape back to the Build button.
TEST_F(SupportPaneTest, ReviewSheetFromTheKeyboard)
{
    settingsState();
    SupportPane &p = pane();
    // The sheet and its text view are given as lambdas because neither exists until the opener has
    // been pressed and the report built.
    expectKeyboardSheetTrip({.opener = child<QPushButton>(&p, "support.build"),
                             .sheet = [&]() -> QWidget * { return p.reviewSheet(); },
                             .first = [&](QWidget *) -> QWidget * { return p.reviewSheet()->textView(); }},
                            QStringLiteral("review sheet"));
}

TEST_F(SupportPaneTest, Screenshots)
{
    settingsState();
    shootAround(QStringLiteral("settings-support"), [&] { return new SupportPane(*state, *auth); });
    // If the build gives no report, an empty one takes its place, so the sheet can still be drawn.
    // The sheet is built directly from the report, with no pane behind it.
    const Diagnostics::Report report = awaitTask(DiagnosticReport::build(*state, *auth)).value_or(Diagnostics::Report{});
    shootAround(QStringLiteral("settings-support-review"), [&] { return new DiagnosticReviewSheet(report, nullptr); });
}

} // namespace
