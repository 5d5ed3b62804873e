// The API-key row: its status faces, the actions menu, the key editor's submit rule, the reveal behind the owner
// check with its countdown, and the clipboard copy whose clear outlives the row.

#include "app/kit/AppStyle.h"
#include "support/Eventually.h"
#include "core/SettingsStore.h"
#include "support/TestPaths.h"
#include "app/kit/SecretRow.h"
#include "app/kit/StatusDot.h"
#include "core/AppEventLog.h"
#include "platform/Clock.h"
#include "platform/ScriptedOwnerAuthenticator.h"
#include "platform/UrlOpener.h"
#include "state/UiScale.h"
#include "support/RecordingOpener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <memory>

namespace quorvanta::testing {

namespace {

using namespace std::chrono_literals;
using Kind = OwnerCheckResult::Kind;

// The one secret these tests pass around: the fake reveal returns it, the clipboard checks compare
// with it, and the log check searches for it. It has to stay distinctive, or that search could
// match an unrelated line.
const QString kKey = QStringLiteral("sk-live-0123456789abcdef");

using test::RecordingOpener;

// An owner check that answers only after a pause, so the row can go while it waits.
class SlowAuthenticator final : public OwnerAuthenticator
{
public:
    // The timer lives in the coroutine's frame, so it survives the suspension. Nothing after the
    // wait touches a member or the prompt text, and the answer is a pass, so a row that is still
    // there would go on to read its key.
    QCoro::Task<OwnerCheckResult> authenticate(QString) override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(80ms);
        co_await timer;
        co_return OwnerCheckResult{Kind::passed, std::nullopt};
    }
};

class SecretRowTest : public ::testing::Test
{
protected:
    // The clipboard belongs to the whole application and outlives a fixture, so it is emptied
    // here; otherwise text copied by an earlier test could still be on it.
    SecretRowTest()
        : settings(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat),
          log(QDir(dir.path()), Clock::system(), QStringLiteral("1.0"), QStringLiteral("Linux"))
    {
        AppStyle::install();
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    }

    // Bundles the fixture's fakes as raw pointers, so the row must go before they do. The tick and
    // the clear delay are milliseconds, which lets the tests watch a countdown and a clipboard
    // clear run out in real time. Tests that need a countdown to stand still raise the tick on
    // their own copy.
    SecretRow::Services services()
    {
        return {.authenticator = &authenticator,
                .log = &log,
                .defaults = &settings,
                .opener = &opener,
                .tick = 5ms,
                .clipboardClearAfter = 120ms};
    }

    // The baseline row with a key. What makes it stored is the fingerprint: a test resets that
    // field to get a row without a key and keeps the rest. The callbacks capture the fixture, so
    // each copy of the config reports into the same counters and lists.
    SecretRow::Config stored()
    {
        SecretRow::Config c;
        c.title = QStringLiteral("OpenAI");
        c.storage = QStringLiteral("system keyring");
        c.fingerprint = QStringLiteral("sk-\u2026cdef");
        c.enablementID = QStringLiteral("llm.openai");
        c.addPrompt = QStringLiteral("Paste your OpenAI key");
        // Reads revealValue when called, not when the config is built, and hands back a future
        // that is already finished. The call count shows whether the row asked for the key at all,
        // which matters when the owner check is refused.
        c.reveal = [this] {
            ++revealCalls;
            return QtFuture::makeReadyFuture(revealValue);
        };
        c.onToggle = [this](bool on) { toggles << on; };
        c.onSubmit = [this](const QString &key) { submitted << key; };
        c.onRemove = [this] { ++removes; };
        return c;
    }

    // Replaces the current row. The new one is built before the assignment deletes the old one, so
    // widget pointers fetched earlier dangle after this call and must be looked up again.
    SecretRow &make(SecretRow::Config config)
    {
        row = std::make_unique<SecretRow>(std::move(config), services());
        row->resize(560, 160);
        row->show();
        QCoreApplication::processEvents();
        return *row;
    }

    // Searches below the current row only and gives null when nothing matches.
    template <typename T> T *find(const char *name) const
    {
        return row->findChild<T *>(QString::fromLatin1(name));
    }
    // Asks for visibility relative to the row, so a hidden container in between counts as hidden
    // while the state of the window itself does not matter. A widget that was not built also
    // counts as not shown, so a false result covers both cases.
    bool shown(const char *name) const
    {
        auto *w = find<QWidget>(name);
        return w && w->isVisibleTo(row.get());
    }

    // Runs one reveal to its end, whatever the outcome. The caller queues the owner's answer
    // first. A failed assertion here leaves only this helper and the calling test goes on, which
    // is why several callers assert revealed() themselves.
    void revealAndWait()
    {
        bool done = false;
        QObject scope; // ends the connection with this frame
        // Connected before the reveal starts, because a QCoro task runs at once up to its first
        // suspension and could finish before a later connect.
        QObject::connect(row.get(), &SecretRow::revealFinished, &scope, [&done] { done = true; });
        QCoro::Task<> running = row->revealWithAuthentication();
        Q_UNUSED(running);
        ASSERT_TRUE(test::eventually([&] { return done; }));
    }

    // Picks the key events out of the log. Cutting at the third space-separated field turns a line
    // of date, time and "key keys.copy OpenAI" into "key keys.copy OpenAI", so the tests can
    // compare without the clock. The log lives as long as the fixture, so lines add up over the
    // rows of one test.
    QStringList eventLines() const
    {
        QStringList events;
        for (const QString &line : log.ring())
            if (line.contains(QStringLiteral("keys.")))
                events << line.section(u' ', 2); // after the date and the time
        return events;
    }

    // Declared before the settings and the log because both take their paths from it while being
    // constructed, and it must still exist when they are destroyed.
    QTemporaryDir dir;
    SettingsStore settings;
    AppEventLog log;
    ScriptedOwnerAuthenticator authenticator;
    RecordingOpener opener;
    std::optional<QString> revealValue = kKey;
    int revealCalls = 0;
    int removes = 0;
    QList<bool> toggles;
    QStringList submitted;
    // Declared last so that it is destroyed first: the row holds pointers to the members above,
    // and its callbacks write into them.
    std::unique_ptr<SecretRow> row;
};

// The two rules differ on purpose in what they count as blank. canSave discounts spaces and tabs
// only, while trimmedKey also strips line breaks from the ends: "\n\n" enables Save yet trims to
// nothing. Blanks inside a key stay, so "sk a b" passes through unchanged.
TEST(SecretRowRules, SubmitTrimsBlanksAndSaveNeedsMoreThanSpacesAndTabs)
{
    struct Case
    {
        QString draft;
        bool canSave;
        QString submitted; // empty: nothing is submitted
    };
    const QList<Case> cases{
        {QStringLiteral(""), false, {}},
        {QStringLiteral("   \t "), false, {}},
        {QStringLiteral("\n\n"), true, {}}, // Save is pressable, the submit still does nothing
        {QStringLiteral(" sk-abc \t"), true, QStringLiteral("sk-abc")},
        {QStringLiteral("\r\nsk-abc\n"), true, QStringLiteral("sk-abc")},
        {QStringLiteral("sk a b"), true, QStringLiteral("sk a b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.draft.toStdString());
        EXPECT_EQ(SecretRow::canSave(c.draft), c.canSave);
        EXPECT_EQ(SecretRow::trimmedKey(c.draft), c.submitted);
    }
}

// Works on the config alone, without building a row. An edit action hides the submit item, and the
// fingerprint picks the wording: with a key, edit gives "Update keys…" and submit "Replace key…";
// without one they become "Connect…" and "Add key…". Removal is listed only when there is a key,
// after a separator written as "-".
TEST(SecretRowRules, MenuOffersTheEditItemsByTheActionsGiven)
{
    const auto noop = [] {};
    const auto submit = [](const QString &) {};
    struct Case
    {
        const char *name;
        bool stored, edit, submit, remove;
        std::optional<QString> portal;
        QStringList items;
    };
    const QList<Case> cases{
        {"edit wins over submit, key stored", true, true, true, true, {},
         {QStringLiteral("Update keys\u2026"), QStringLiteral("-"), QStringLiteral("Remove key")}},
        {"edit wins over submit, no key", false, true, true, true, {}, {QStringLiteral("Connect\u2026")}},
        {"submit only, key stored", true, false, true, false, {}, {QStringLiteral("Replace key\u2026")}},
        {"submit only, no key", false, false, true, true, {}, {QStringLiteral("Add key\u2026")}},
        {"portal that parses", false, false, false, false, QStringLiteral("https://platform.openai.com/api-keys"),
         {QStringLiteral("Get a key")}},
        {"portal that does not parse", true, false, false, false, QStringLiteral("not a url"), {}},
        {"remove only with a key", false, false, false, true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SecretRow::Config config;
        // Only the presence of a fingerprint counts here, so the same text serves each stored
        // case.
        if (c.stored)
            config.fingerprint = QStringLiteral("sk-\u2026cdef");
        if (c.edit)
            config.onEdit = noop;
        if (c.submit)
            config.onSubmit = submit;
        if (c.remove)
            config.onRemove = noop;
        config.portalURL = c.portal;
        EXPECT_EQ(SecretRow::menuItems(config), c.items);
    }
}

// A row is paused when it has a key and its enablement ID is in the saved list. A missing key
// comes first: the first case lists llm.openai as paused and still expects "no key" with neither
// tag nor switch. In the second case the list names another provider, which must not pause this
// one.
TEST_F(SecretRowTest, StatusFacesFollowTheKeyAndThePausedList)
{
    struct Case
    {
        const char *name;
        bool stored;
        QStringList pausedList;
        bool dotOK, pausedTag, hasSwitch;
        QString detail, accessible, tooltip;
    };
    const QList<Case> cases{
        {"no key, even when listed as paused", false, {QStringLiteral("llm.openai")}, false, false, false,
         QStringLiteral("no key \u00b7 system keyring"), QStringLiteral("OpenAI, no key"), {}},
        {"stored and in use", true, {QStringLiteral("provider.other")}, true, false, true,
         QStringLiteral("sk-\u2026cdef \u00b7 system keyring"), QStringLiteral("OpenAI, key stored"),
         QStringLiteral("Pause this key without deleting it")},
        {"stored and paused", true, {QStringLiteral("llm.openai")}, false, true, true,
         QStringLiteral("sk-\u2026cdef \u00b7 system keyring"), QStringLiteral("OpenAI, key stored, paused"),
         QStringLiteral("Use this key again")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the row is built, so the faces checked are the ones it starts with.
        settings.setValue(QStringLiteral("quorvanta.keys.disabled"), c.pausedList);
        SecretRow::Config config = stored();
        if (!c.stored)
            config.fingerprint.reset();
        make(config);
        EXPECT_EQ(find<StatusDot>("")->ok(), c.dotOK);
        EXPECT_EQ(shown("secretRowPaused"), c.pausedTag);
        EXPECT_EQ(shown("secretRowSwitch"), c.hasSwitch);
        EXPECT_EQ(find<QLabel>("secretRowDetail")->text(), c.detail);
        EXPECT_EQ(find<QWidget>("secretRowMain")->accessibleName(), c.accessible);
        // Without a key there is no switch to ask, and find may return null for it.
        if (c.hasSwitch) {
            EXPECT_EQ(find<QAbstractButton>("secretRowSwitch")->toolTip(), c.tooltip);
        }
    }
    // No list at all: in use.
    settings.remove(QStringLiteral("quorvanta.keys.disabled"));
    make(stored());
    EXPECT_TRUE(row->enabled());
}

// The field and the button are fetched once and used again after the editor has closed and
// reopened. The row therefore has to hide and show the same widgets; rebuilding them would leave
// these pointers dangling.
TEST_F(SecretRowTest, EditorSubmitsTheTrimmedKeyAndClosesAReplacement)
{
    make(stored());
    EXPECT_FALSE(shown("secretRowEditor"));
    row->setEditing(true);
    auto *field = find<QLineEdit>("secretRowField");
    auto *save = find<QPushButton>("secretRowSave");
    ASSERT_TRUE(shown("secretRowEditor"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Paste a new key to replace"));
    EXPECT_TRUE(shown("secretRowCancel"));

    field->setText(QStringLiteral("   "));
    EXPECT_FALSE(save->isEnabled());
    // Return is a second way to submit besides the button, so a disabled Save alone does not prove
    // that a blank draft is held back.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(submitted.isEmpty());

    field->setText(QStringLiteral(" sk-new-key "));
    ASSERT_TRUE(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(submitted, QStringList{QStringLiteral("sk-new-key")});
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(row->editing());
    EXPECT_FALSE(shown("secretRowEditor"));

    // Cancel closes the editor and forgets what was typed.
    row->setEditing(true);
    field->setText(QStringLiteral("half typed"));
    QTest::mouseClick(find<QPushButton>("secretRowCancel"), Qt::LeftButton);
    EXPECT_FALSE(shown("secretRowEditor"));
    EXPECT_TRUE(field->text().isEmpty());
}

// With no key the editor is open without setEditing and uses the config's own prompt as
// placeholder. Submitting empties the field but does not close it: the row has only told the
// caller, and its config still has no fingerprint.
TEST_F(SecretRowTest, WithoutAKeyTheEditorStaysOpenAndOffersNoCancel)
{
    SecretRow::Config config = stored();
    config.fingerprint.reset();
    make(config);
    auto *field = find<QLineEdit>("secretRowField");
    ASSERT_TRUE(shown("secretRowEditor"));
    EXPECT_FALSE(shown("secretRowCancel"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Paste your OpenAI key"));
    field->setText(QStringLiteral("sk-first"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submitted, QStringList{QStringLiteral("sk-first")});
    EXPECT_TRUE(shown("secretRowEditor"));
    EXPECT_TRUE(field->text().isEmpty());
}

// Busy blocks whatever would change the key: the menu, the switch, the field and Save. Looking
// stays possible, so the info button works and the popover's reveal button is enabled.
TEST_F(SecretRowTest, BusyDisablesTheKeyControlsButNotTheDetails)
{
    SecretRow::Config config = stored();
    config.busy = true;
    make(config);
    row->setEditing(true);
    // Gives Save a draft it would accept, so that busy is the only reason left for it to be
    // disabled.
    find<QLineEdit>("secretRowField")->setText(QStringLiteral("sk-x"));
    EXPECT_TRUE(shown("secretRowBusy"));
    EXPECT_FALSE(find<QToolButton>("secretRowMenu")->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>("secretRowSwitch")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>("secretRowField")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("secretRowSave")->isEnabled());
    EXPECT_TRUE(find<QToolButton>("secretRowInfo")->isEnabled());
    row->openDetails();
    auto *reveal = row->detailsPopover()->findChild<QPushButton *>(QStringLiteral("secretRowReveal"));
    ASSERT_NE(reveal, nullptr);
    EXPECT_TRUE(reveal->isEnabled());
}

// The first row has everything and shows every section, the second has nothing that applies. The
// portal click goes to the recording opener, so the test can read the address and no browser
// starts.
TEST_F(SecretRowTest, PopoverShowsFactsChecklistRevealAndPortalOnlyWhenTheyApply)
{
    SecretRow::Config config = stored();
    config.facts = {{QStringLiteral("Model"), QStringLiteral("gpt-4.1")}};
    config.capability = {{QStringLiteral("Tool use"), true}, {QStringLiteral("Vision"), false}};
    config.portalURL = QStringLiteral("https://platform.openai.com/api-keys");
    make(config);
    row->openDetails();
    QWidget *popover = row->detailsPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_NE(popover->findChild<QWidget *>(QStringLiteral("secretRowFacts")), nullptr);
    EXPECT_NE(popover->findChild<QWidget *>(QStringLiteral("secretRowCapability")), nullptr);
    EXPECT_NE(popover->findChild<QPushButton *>(QStringLiteral("secretRowReveal")), nullptr);
    auto *portal = popover->findChild<QPushButton *>(QStringLiteral("secretRowPortal"));
    ASSERT_NE(portal, nullptr);
    QTest::mouseClick(portal, Qt::LeftButton);
    EXPECT_EQ(opener.urls, QList<QUrl>{QUrl(*config.portalURL)});

    // No key: no reveal section, even with a reveal action; a portal that does not parse: no link.
    config.fingerprint.reset();
    config.portalURL = QStringLiteral("::nope");
    config.facts.clear();
    config.capability.clear();
    make(config);
    row->openDetails();
    // Fetched again because make deleted the first row.
    popover = row->detailsPopover();
    EXPECT_EQ(popover->findChild<QPushButton *>(QStringLiteral("secretRowReveal")), nullptr);
    EXPECT_EQ(popover->findChild<QPushButton *>(QStringLiteral("secretRowPortal")), nullptr);
    EXPECT_EQ(popover->findChild<QLabel *>(QStringLiteral("secretRowDetailsFingerprint"))->text(),
              QStringLiteral("no key stored"));
}

// Follows a reveal through its three stages: owner check, keyring read, log entry. A refused or
// impossible check stops before the read, so revealCalls stays 0 and a denial is logged. A passed
// check with nothing usable read back gives a note and no event. Only a real value is shown and
// logged as keys.reveal.
TEST_F(SecretRowTest, RevealOutcomes)
{
    struct Case
    {
        const char *name;
        OwnerCheckResult check;
        std::optional<QString> value;
        // The row's message under the controls; nullopt means that none is shown. A refusal passes
        // on the authenticator's own text, while an unavailable check gets the row's fixed
        // sentence.
        std::optional<QString> note;
        bool revealed;
        int revealCalls;
        QStringList events;
    };
    const QList<Case> cases{
        {"owner refused", {Kind::failed, QStringLiteral("Request dismissed")}, kKey,
         QStringLiteral("Request dismissed"), false, 0, {QStringLiteral("error keys.reveal.denied OpenAI")}},
        {"no check possible", {Kind::unavailable, std::nullopt}, kKey,
         QStringLiteral("This computer can't authenticate the reveal. The key is still stored and still works."), false,
         0, {QStringLiteral("error keys.reveal.denied OpenAI")}},
        {"nothing read back", {Kind::passed, std::nullopt}, std::nullopt,
         QStringLiteral("The key could not be read back from the keyring."), false, 1, {}},
        {"empty value read back", {Kind::passed, std::nullopt}, QString(),
         QStringLiteral("The key could not be read back from the keyring."), false, 1, {}},
        {"revealed", {Kind::passed, std::nullopt}, kKey, std::nullopt, true, 1,
         {QStringLiteral("key keys.reveal OpenAI")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        revealCalls = 0;
        revealValue = c.value;
        // The cases share one log, so each remembers how many events came before it and compares
        // only those added since.
        const qsizetype before = eventLines().size();
        authenticator.enqueue(c.check);
        make(stored());
        revealAndWait();
        EXPECT_EQ(row->revealNote(), c.note);
        EXPECT_EQ(row->revealed().has_value(), c.revealed);
        EXPECT_EQ(shown("secretRowNote"), c.note.has_value());
        EXPECT_EQ(revealCalls, c.revealCalls);
        EXPECT_EQ(eventLines().mid(before), c.events);
        EXPECT_FALSE(row->authenticating());
    }
    EXPECT_EQ(authenticator.reasons().last(), QStringLiteral("reveal your OpenAI key"));
    // The value itself never reaches the log.
    for (const QString &line : log.ring())
        EXPECT_FALSE(line.contains(kKey));
}

TEST_F(SecretRowTest, RevealedKeyCountsDownAndHidesOrHidesAtOnce)
{
    make(stored());
    // Slow ticks first, to see the countdown's first step.
    authenticator.enqueue({Kind::passed, std::nullopt});
    revealAndWait();
    ASSERT_EQ(row->revealed(), kKey);
    EXPECT_TRUE(shown("secretRowRevealed"));
    EXPECT_EQ(find<QLabel>("secretRowRevealedValue")->text(), kKey);
    // An upper bound, not an exact value: with 5 ms ticks the count may already have dropped by
    // the time the wait returns.
    EXPECT_LE(row->hideCountdown(), 20);
    ASSERT_TRUE(test::eventually([&] { return !row->revealed(); }));
    EXPECT_EQ(row->hideCountdown(), 0);
    EXPECT_FALSE(shown("secretRowRevealed"));

    // The second round takes the other way out, the Hide button, which must act at once without
    // waiting for the countdown.
    authenticator.enqueue({Kind::passed, std::nullopt});
    revealAndWait();
    ASSERT_TRUE(row->revealed());
    QTest::mouseClick(find<QPushButton>("secretRowHide"), Qt::LeftButton);
    EXPECT_FALSE(row->revealed());
    EXPECT_FALSE(shown("secretRowRevealed"));
}

// The minute-long tick keeps the first step from happening while the test looks, so the starting
// value can be checked exactly. The row is built by hand because make uses the fast services.
TEST_F(SecretRowTest, CountdownStartsAtTwenty)
{
    SecretRow::Services slow = services();
    slow.tick = 60s;
    row = std::make_unique<SecretRow>(stored(), slow);
    row->show();
    row->startHideCountdown();
    EXPECT_EQ(row->hideCountdown(), 20);
    EXPECT_EQ(find<QLabel>("secretRowCountdown")->text(), QStringLiteral("hides in 20s"));
}

TEST_F(SecretRowTest, PauseAndRemoveHideTheValueAndReachTheCaller)
{
    make(stored());
    authenticator.enqueue({Kind::passed, std::nullopt});
    revealAndWait();
    ASSERT_TRUE(row->revealed());
    QTest::mouseClick(find<QAbstractButton>("secretRowSwitch"), Qt::LeftButton);
    EXPECT_EQ(toggles, QList<bool>{false});
    EXPECT_FALSE(row->enabled());
    EXPECT_FALSE(row->revealed());
    EXPECT_TRUE(shown("secretRowPaused"));
    EXPECT_FALSE(find<StatusDot>("")->ok());

    // The row is still paused from the click above, so this also shows that a paused key can be
    // revealed.
    authenticator.enqueue({Kind::passed, std::nullopt});
    revealAndWait();
    ASSERT_TRUE(row->revealed());
    QAction *remove = find<QToolButton>("secretRowMenu")->menu()->findChild<QAction *>(QStringLiteral("secretRowRemove"));
    ASSERT_NE(remove, nullptr);
    // Triggers the action directly; opening the menu would start a popup that waits for input.
    remove->trigger();
    EXPECT_EQ(removes, 1);
    EXPECT_FALSE(row->revealed());
}

// The scheduled clear belongs to SecretClipboard and not to the row, so hiding, pausing, removing
// or even destroying the row must not cancel it. The clear must also leave alone text that someone
// else has put there since: the last case expects "other text" to survive.
TEST_F(SecretRowTest, CopyMarksTheSecretAndClearsItLaterWhateverHappensToTheRow)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    struct Case
    {
        const char *name;
        // Takes the owning pointer by reference so that a case can destroy the row itself.
        std::function<void(std::unique_ptr<SecretRow> &)> after; // what happens between the copy and the clear
        bool replaced;                              // someone else put text on the clipboard meanwhile
    };
    const QList<Case> cases{
        {"left alone", [](std::unique_ptr<SecretRow> &) {}, false},
        {"hidden", [](std::unique_ptr<SecretRow> &r) { r->hideNow(); }, false},
        {"paused", [](std::unique_ptr<SecretRow> &r) { r->setEnabled(false); }, false},
        {"removed", [](std::unique_ptr<SecretRow> &r) { r->removeKey(); }, false},
        {"row gone", [](std::unique_ptr<SecretRow> &r) { r.reset(); }, false},
        {"replaced by the user", [](std::unique_ptr<SecretRow> &) {
             QGuiApplication::clipboard()->setText(QStringLiteral("other text"), QClipboard::Clipboard);
         }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clipboard->clear(QClipboard::Clipboard);
        make(stored());
        authenticator.enqueue({Kind::passed, std::nullopt});
        revealAndWait();
        QTest::mouseClick(find<QPushButton>("secretRowCopy"), Qt::LeftButton);
        ASSERT_EQ(clipboard->text(QClipboard::Clipboard), kKey);
        const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard);
        ASSERT_NE(data, nullptr);
        // The hint KDE's clipboard manager looks for to keep a password out of its history.
        EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArrayLiteral("secret"));
        // The selection is the separate middle-click clipboard that only some platforms have; the
        // key must not land there either.
        if (clipboard->supportsSelection()) {
            EXPECT_NE(clipboard->text(QClipboard::Selection), kKey);
        }
        EXPECT_TRUE(SecretClipboard::clearPending());
        c.after(row);
        // Waits for the pending flag and not for an empty clipboard, because the replaced case
        // does not end empty. It also makes sure that one case's clear is over before the next one
        // copies.
        ASSERT_TRUE(test::eventually([] { return !SecretClipboard::clearPending(); }));
        EXPECT_EQ(clipboard->text(QClipboard::Clipboard), c.replaced ? QStringLiteral("other text") : QString());
    }
    EXPECT_TRUE(eventLines().contains(QStringLiteral("key keys.copy OpenAI")));
}

// The first copy would clear at 120 ms. The second, at about 60 ms, moves the end to about 1560
// ms. The check at about 260 ms lies between the two: had the first timer kept running, the
// clipboard would be empty by then. The long second window leaves room for a slow machine.
TEST_F(SecretRowTest, SecondCopyRestartsTheClearWindow)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    make(stored());
    authenticator.enqueue({Kind::passed, std::nullopt});
    revealAndWait();
    row->copyRevealed(kKey); // a 120 ms window
    QTest::qWait(60);
    SecretClipboard::copy(kKey, 1500ms); // starts again, longer
    QTest::qWait(200);                   // past the first window's end
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), kKey);
    EXPECT_TRUE(SecretClipboard::clearPending());
    ASSERT_TRUE(test::eventually([] { return !SecretClipboard::clearPending(); }));
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), QString());
}

// The authenticator is a local, so the row that points to it is destroyed inside the test as well.
// No read and no event may follow, although the check itself passes.
TEST_F(SecretRowTest, AnAnswerAfterTheRowWentWritesNothingIntoIt)
{
    SlowAuthenticator slow;
    SecretRow::Services s = services();
    s.authenticator = &slow;
    row = std::make_unique<SecretRow>(stored(), s);
    row->show();
    QCoro::Task<> running = row->revealWithAuthentication();
    Q_UNUSED(running);
    // Shows that the reveal is suspended in the owner check, so the reset on the next step really
    // falls into the wait.
    EXPECT_TRUE(row->authenticating());
    row.reset();
    // Runs the event loop well past the authenticator's 80 ms, so its answer arrives while the
    // test is still watching.
    QTest::qWait(200); // a window in which the reveal of a row that is gone may not go on
    EXPECT_EQ(revealCalls, 0);
    EXPECT_TRUE(eventLines().isEmpty());
}

// Saves one picture for each scale and mode, four in all, with names such as
// kit-secret-row-dark-200.png. Each stacks four rows: no key, revealed, paused and busy. The only
// checks are that the reveal finishes and that the file is written.
TEST_F(SecretRowTest, Screenshots)
{
    const double scales[] = {1.0, 2.0};
    for (const double scale : scales) {
        UiScale::setForTesting(scale);
        for (const auto mode : {Appearance::Mode::light, Appearance::Mode::dark}) {
            Appearance::instance().forceMode(mode);
            // The layout hands the rows to this widget, which deletes them at the end of each
            // round; that is why they are created with a bare new.
            QWidget host;
            auto *layout = new QVBoxLayout(&host);
            SecretRow::Config empty = stored();
            empty.fingerprint.reset();
            empty.title = QStringLiteral("Anthropic");
            empty.badge = QStringLiteral("ACTIVE");
            SecretRow::Config paused = stored();
            paused.title = QStringLiteral("Google Gemini");
            paused.enablementID = QStringLiteral("llm.gemini");
            paused.subtitle = QStringLiteral("Used for research runs and chat when it is the active provider.");
            // Set before the rows are built. Only the paused row carries this ID, so the others
            // keep their normal faces.
            settings.setValue(QStringLiteral("quorvanta.keys.disabled"), QStringList{QStringLiteral("llm.gemini")});
            SecretRow::Services still = services();
            still.tick = 60s; // the revealed value stays for the picture
            layout->addWidget(new SecretRow(empty, still));
            auto *revealedRow = new SecretRow(stored(), still);
            layout->addWidget(revealedRow);
            SecretRow::Config busy = stored();
            busy.busy = true;
            busy.enablementID.reset();
            layout->addWidget(new SecretRow(paused, still));
            layout->addWidget(new SecretRow(busy, still));
            host.setAutoFillBackground(true);
            QPalette p = host.palette();
            p.setColor(QPalette::Window, Theme::color(ThemeColor::surface));
            host.setPalette(p);
            host.resize(UiScale::scaled(600), UiScale::scaled(320));
            host.show();
            authenticator.enqueue({Kind::passed, std::nullopt});
            bool done = false;
            QObject::connect(revealedRow, &SecretRow::revealFinished, &host, [&done] { done = true; });
            QCoro::Task<> running = revealedRow->revealWithAuthentication();
            Q_UNUSED(running);
            ASSERT_TRUE(test::eventually([&] { return done; }));
            // Lets pending layout and update events run before the picture is taken.
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("kit-secret-row-%1-%2.png")
                                     .arg(mode == Appearance::Mode::light ? QStringLiteral("light")
                                                                          : QStringLiteral("dark"))
                                     .arg(int(scale * 100));
            QDir().mkpath(quorvanta::test::testOutputDir());
            EXPECT_TRUE(host.grab().save(quorvanta::test::testOutputDir() + QStringLiteral("/") + name));
        }
    }
    // The forced mode and the scale apply to the whole process, so both are put back for the tests
    // that run afterwards.
    Appearance::instance().forceMode(std::nullopt);
    UiScale::resetForTesting();
}

} // namespace

} // namespace quorvanta::testing
