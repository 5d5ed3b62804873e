// The research-profile questionnaire and the Preferences form against the fake core as a real child: what a save
// sends from the sheet's own controls, an edit that keeps a split no preset matches, full-precision caps and
// exclusions holding commas through a round trip, refusals shown as failures, the risk-lowering phrase, work
// that outlives its sheet, the zoom row, the profile card's sheets, and pictures light and dark.

#include "state/StateFixture.h"
#include "support/Eventually.h"
#include "support/Fill.h"
#include "support/Press.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "app/FakeAppearanceSource.h"
#include "pages/PageTestSupport.h"
#include "support/KeyboardWalk.h"
#include "support/TextFit.h"

#include <app/kit/AppStyle.h>
#include <core/Diagnostics.h>
#include <pages/settings/SettingsPanes.h>
#include <pages/settings/preferences/OptionRow.h>
#include <pages/settings/preferences/PreferencesForm.h>
#include <pages/settings/preferences/ProfileOnboardingView.h>
#include <state/UiScale.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quorvanta::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A stored profile no sheet could have produced: its own split, caps between the offered ones, an exclusion
// holding a comma and one holding quotes.
QJsonObject unusualProfile()
{
    // The profile as the core sends it. The exclusions are already in code point order (T, s, t),
    // so the sorted list a save sends can be compared with this array as it stands. The sector cap
    // of 30 is one the sheet offers; the single-name cap is not.
    return QJsonObject{{"horizon", "long_term"},
                       {"goals", QJsonArray{"income"}},
                       {"markets", QJsonArray{"indian_equity"}},
                       {"experience", "intermediate"},
                       {"interests", QJsonArray{}},
                       {"consent", true},
                       {"update_frequency", "weekly"},
                       {"risk_comfort", "moderate"},
                       {"created_ts", 1760000000.0},
                       {"updated_ts", 1765500000.0},
                       {"standing_benchmark", "NIFTY 50"},
                       {"core_pct", 70},
                       {"satellite_pct", 20},
                       {"cash_pct", 10},
                       {"single_name_cap_pct", 12.345678901},
                       {"sector_cap_pct", 30},
                       {"home_currency", "INR"},
                       {"tax_regime", "india"},
                       {"too_hard", QJsonArray{"financials"}},
                       {"exclusions", QJsonArray{"Tata Sons, Ltd", "say \"no\"", "tobacco"}}};
}

// The fixture behind the tests below. Each one first makes the state, through startCore() or
// makeState(), and then opens a form or a sheet, since both helpers use the state at once. The
// widgets live under host, and scripted gathers the replies laid over the fake core's own.
class ProfileSheets : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        // The scale is set through a static call and outlives a test, so it is fixed here and
        // again in TearDown.
        UiScale::setForTesting(1.0);
        AppStyle::install();
    }

    void TearDown() override
    {
        // The widgets go first, because the form refers to the state, which the base class takes
        // down last.
        host.reset();
        // What the form's last calls set off has run, and what it left to be deleted is gone.
        (void)controlCalls.awaitQuiet();
        // Objects given to deleteLater() wait for an event loop to return to them. Sending these
        // events now deletes them while the state they may refer to is still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UiScale::setForTesting(1.0);
        StateFixture::TearDown();
    }

    // The demo core (which keeps what a save sends), with the state holding `profile` when one is given.
    void startCore(const std::optional<QJsonObject> &profile = std::nullopt)
    {
        // The state comes first and the flag file is in place before the core is handed over. A
        // failed assertion leaves only this helper, and the test goes on after it.
        makeState();
        QFile flag(core.runtimeRoot() + u"/demo-core.flag"_s);
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
        flag.close();
        ASSERT_TRUE(handCoreClient());
        if (profile) {
            // Only the read is scripted. A save or a delete is left to the demo core unless a test
            // scripts that route as well.
            scripted.insert(u"GET /profile"_s, reply(QJsonObject{{"ok", true}, {"profile", *profile}}));
            script(scripted);
            // Waited for, so that a form opened next finds the profile in the state from the
            // start.
            ASSERT_TRUE(awaitTask(state->loadProfile()));
            ASSERT_TRUE(state->providers().financialProfile.has_value());
        }
    }

    void scriptRoute(const QString &key, const QJsonObject &value)
    {
        // Added to the replies already gathered, and the full set is handed over again, so a
        // profile scripted by startCore() stays in force. The same key replaces its earlier reply.
        scripted.insert(key, value);
        script(scripted);
    }

    // The Preferences form in a window of the page's smallest size.
    PreferencesForm *openForm(QSize size = QSize(640, 480))
    {
        // Replaces an earlier window, and with it the form inside, so pointers from a previous
        // call are no longer valid.
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *form = new PreferencesForm(*state, host.get());
        layout->addWidget(form);
        host->resize(size);
        host->show();
        return form;
    }

    // The questionnaire as the root presents it after first-run setup: the factory's view in a sheet.
    ProfileOnboardingView *openFirstRunSheet()
    {
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        host->show();
        auto *sheet = new QDialog(host.get(), Qt::Sheet);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->setMinimumSize(560, 640);
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *content = makeProfileQuestionnaire(*state, false, sheet);
        layout->addWidget(content);
        sheet->open();
        // The tests click at positions inside the widgets, which needs a window that is on screen
        // and laid out. EXPECT is used because ASSERT cannot leave a function that returns a
        // value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet, quorvanta::test::kHungAfterMs));
        // Null when the factory's widget is not a ProfileOnboardingView.
        return qobject_cast<ProfileOnboardingView *>(content);
    }

    // Takes null and gives null back, so a caller can pass openSheet() straight in and check just
    // the view.
    static ProfileOnboardingView *viewIn(QDialog *sheet)
    {
        return sheet ? sheet->findChild<ProfileOnboardingView *>() : nullptr;
    }

    // Finds the row by the value it stores, not by its label. A second tap on the same value
    // clears the answer again.
    static void tap(ProfileOnboardingView *view, const QString &value)
    {
        OptionRow *row = view->row(value);
        ASSERT_TRUE(row) << value.toStdString();
        row->click();
    }

    // Gives the chosen values in the order asked, not in the order on the sheet, so the result
    // compares directly with a list. A value with no row counts as not chosen.
    static QStringList chosen(ProfileOnboardingView *view, const QStringList &values)
    {
        QStringList out;
        for (const QString &value : values) {
            if (view->row(value) && view->row(value)->isChosen())
                out << value;
        }
        return out;
    }

    // Goes through key events, so the field sees the edit as it would from a user. The old text is
    // selected and removed first; otherwise the new text would be added to it.
    static void type(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // The count is the total of saves since the core started, not the number of new ones: a test
    // that saves twice passes 2 the second time. The body returned is that of the latest save.
    QJsonObject waitForSave(qsizetype count = 1)
    {
        EXPECT_TRUE(waitForRequests(u"PUT /profile"_s, count));
        return lastBodyTo(u"PUT /profile"_s);
    }

    void shot(QWidget &widget, const QString &name)
    {
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        for (bool dark : {false, true}) {
            desktop.setDark(dark);
            // The widgets must have taken on the new colours before the picture is grabbed. The
            // check for cut-off text runs once in each appearance.
            quorvanta::test::settle();
            const QString file = out + u"/settings-prefs-"_s + name + (dark ? u"-dark"_s : u"-light"_s) + u".png"_s;
            EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
            EXPECT_TRUE(noClippedText(&widget, name + (dark ? u" dark"_s : u" light"_s)));
        }
        desktop.setDark(false);
    }

    testing::ScopedDesktop desktop{true};
    QJsonObject scripted;
    std::unique_ptr<QWidget> host;
};

// ---- what a save sends ---------------------------------------------------------------------------------------

TEST_F(ProfileSheets, FirstRunSendsWhatTheControlsSay)
{
    startCore();
    ProfileOnboardingView *view = openFirstRunSheet();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->titleLabel()->text(), u"Tailor your research"_s);
    EXPECT_TRUE(view->skipButton() && !view->doneButton() && !view->deleteButton());
    EXPECT_EQ(view->saveButton()->text(), u"Save Profile"_s);
    EXPECT_EQ(view->currencyField()->text(), u"INR"_s);
    EXPECT_FALSE(view->saveButton()->isEnabled()) << "no consent, no save";

    // A real click on the label of a row chooses it; a second tap on the chosen answer clears it.
    OptionRow *longTerm = view->row(u"long_term"_s);
    QTest::mouseClick(longTerm, Qt::LeftButton, {}, longTerm->rect().center());
    EXPECT_TRUE(longTerm->isChosen());
    tap(view, u"short_term"_s);
    // Horizon takes one answer, so choosing short_term has released long_term.
    EXPECT_EQ(chosen(view, {u"long_term"_s, u"short_term"_s}), QStringList{u"short_term"_s});
    tap(view, u"short_term"_s);
    EXPECT_TRUE(view->answers().horizon.isEmpty());

    // Tapped in the opposite of the order expected in the body, which shows that the goals are
    // sorted on the way out.
    tap(view, u"speculation"_s);
    tap(view, u"income"_s);
    // Two taps leave this answer off, so the markets go out as an empty list.
    tap(view, u"forex"_s);
    tap(view, u"forex"_s);
    tap(view, u"balanced"_s);
    tap(view, u"balanced"_s); // cleared: no percentages go out
    // This row sets the single-name cap alone: the body below carries 25 for it and no key for the
    // sector.
    tap(view, u"25"_s);
    tap(view, u"none"_s);
    type(view->currencyField(), u" usd "_s);
    type(view->exclusionsField(), u" tobacco ,, Defence, "_s);
    // The consent words wrap beside the box; a click on them ticks it, as on a box's own text.
    auto *consentWords = view->findChild<QLabel *>(u"consentText"_s);
    ASSERT_TRUE(consentWords);
    QTest::mouseClick(consentWords, Qt::LeftButton, {}, consentWords->rect().center());
    EXPECT_TRUE(view->consentBox()->isChecked());
    ASSERT_TRUE(view->saveButton()->isEnabled());
    view->saveButton()->click();

    const QJsonObject body = waitForSave();
    EXPECT_EQ(body.value("horizon").toString(), QString());
    EXPECT_EQ(body.value("goals").toArray(), (QJsonArray{"income", "speculation"}));
    EXPECT_EQ(body.value("markets").toArray(), QJsonArray{});
    EXPECT_EQ(body.value("single_name_cap_pct").toDouble(), 25);
    EXPECT_FALSE(body.contains("sector_cap_pct"));
    EXPECT_FALSE(body.contains("core_pct") || body.contains("satellite_pct") || body.contains("cash_pct"));
    EXPECT_EQ(body.value("tax_regime").toString(), QString());
    EXPECT_EQ(body.value("home_currency").toString(), u" USD "_s);
    EXPECT_EQ(body.value("exclusions").toArray(), (QJsonArray{"Defence", "tobacco"}));
    // The fallback of -1 makes a missing key fail; with the usual fallback of 0 it would look like
    // the expected value.
    EXPECT_EQ(body.value("created_ts").toDouble(-1), 0);
    EXPECT_EQ(body.value("updated_ts").toDouble(-1), 0);
    EXPECT_TRUE(body.value("consent").toBool());
    ASSERT_TRUE(test::eventually([&] { return !view || !view->isVisible(); })) << "a save closes the sheet";
    ASSERT_TRUE(state->providers().financialProfile.has_value());
    // The state holds the saved answers as well, so what reads it sees the new profile without
    // loading it again.
    EXPECT_EQ(state->providers().financialProfile->goals, (QStringList{u"income"_s, u"speculation"_s}));
}

TEST_F(ProfileSheets, OnlyConsentSendsEmptyAnswers)
{
    startCore();
    ProfileOnboardingView *view = openFirstRunSheet();
    view->consentBox()->click();
    view->saveButton()->click();
    const QJsonObject body = waitForSave();
    // An unanswered text question is sent as an empty text, not left out. The fallback "absent"
    // tells the two apart, and the lists below are tested the same way.
    for (const char *text : {"horizon", "experience", "update_frequency", "risk_comfort", "standing_benchmark", "tax_regime"})
        EXPECT_EQ(body.value(QLatin1StringView(text)).toString(u"absent"_s), QString()) << text;
    for (const char *list : {"goals", "markets", "interests", "too_hard", "exclusions"})
        EXPECT_EQ(body.value(QLatin1StringView(list)).toArray(QJsonArray{"absent"}), QJsonArray{}) << list;
    EXPECT_EQ(body.value("home_currency").toString(), u"INR"_s);
    // The percentages behave the other way round: without an answer their keys are missing
    // altogether, since a 0 would be a real share or cap.
    for (const char *pct : {"core_pct", "satellite_pct", "cash_pct", "single_name_cap_pct", "sector_cap_pct"})
        EXPECT_FALSE(body.contains(QLatin1StringView(pct))) << pct;
}

TEST_F(ProfileSheets, SkipClosesAndSendsNothing)
{
    startCore();
    ProfileOnboardingView *view = openFirstRunSheet();
    // A guarded pointer, which turns null if the dialog is deleted on closing.
    QPointer<QDialog> sheet = qobject_cast<QDialog *>(view->window());
    // Gives the sheet an answer to throw away, so that a skip which saved it would have something
    // to send.
    tap(view, u"advanced"_s);
    view->skipButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    // Whatever the skip set off has been answered; then a window in which no profile may be sent.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(100);
    EXPECT_EQ(countOf(u"/profile"_s), 0);
}

// ---- editing keeps what the sheet cannot show -----------------------------------------------------------------

TEST_F(ProfileSheets, EditRoundTripKeepsSplitCapsAndExclusions)
{
    startCore(unusualProfile());
    PreferencesForm *form = openForm();
    ProfileSummaryCard *card = form->profileCard();
    // The card's buttons are found by object name, so these names are part of what the tests rely
    // on.
    auto *edit = card->findChild<QPushButton *>(u"editProfileButton"_s);
    ASSERT_TRUE(edit);
    edit->click();
    QDialog *sheet = card->openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_GE(sheet->minimumSize().width(), 560);
    EXPECT_GE(sheet->minimumSize().height(), 640);
    ProfileOnboardingView *view = viewIn(sheet);
    ASSERT_TRUE(view && view->isEditing());
    EXPECT_EQ(view->titleLabel()->text(), u"Research Profile"_s);

    // The split shows as its own answer, chosen; no preset and no offered cap is.
    ASSERT_TRUE(view->row(ProfileAnswers::keptMix));
    EXPECT_TRUE(view->row(ProfileAnswers::keptMix)->isChosen());
    EXPECT_EQ(view->row(ProfileAnswers::keptMix)->accessibleDescription(), u"70% core \u00B7 20% satellite \u00B7 10% cash"_s);
    // Neither a preset nor one of these caps may look chosen: 70/20/10 is no preset and
    // 12.345678901 lies between the offered caps. A cap marked by its nearest row would lead the
    // user to believe in a rounded value.
    EXPECT_EQ(chosen(view, {u"steady"_s, u"balanced"_s, u"active"_s, u"all_in"_s, u"5"_s, u"10"_s, u"15"_s, u"25"_s}),
              QStringList{});
    EXPECT_EQ(chosen(view, {u"30"_s, u"long_term"_s, u"moderate"_s, u"india"_s}),
              (QStringList{u"30"_s, u"long_term"_s, u"moderate"_s, u"india"_s}));
    EXPECT_EQ(view->exclusionsField()->text(), u"\"Tata Sons, Ltd\", \"say \"\"no\"\"\", tobacco"_s);

    // The only answer changed here. Whatever else the body carries has gone from the stored
    // profile through the sheet and back, so a difference in it is a loss caused by the round
    // trip.
    tap(view, u"medium_term"_s);
    view->saveButton()->click();
    const QJsonObject body = waitForSave();
    EXPECT_EQ(body.value("horizon").toString(), u"medium_term"_s);
    EXPECT_EQ(body.value("core_pct").toDouble(), 70);
    EXPECT_EQ(body.value("satellite_pct").toDouble(), 20);
    EXPECT_EQ(body.value("cash_pct").toDouble(), 10);
    EXPECT_EQ(body.value("single_name_cap_pct").toDouble(), 12.345678901);
    EXPECT_EQ(body.value("sector_cap_pct").toDouble(), 30);
    EXPECT_EQ(body.value("exclusions").toArray(), (QJsonArray{"Tata Sons, Ltd", "say \"no\"", "tobacco"}));
    // The creation time comes from the stored profile, while the update time goes out as 0.
    EXPECT_EQ(body.value("created_ts").toDouble(), 1760000000.0);
    EXPECT_EQ(body.value("updated_ts").toDouble(-1), 0);

    ASSERT_TRUE(test::eventually([&] { return !card->openSheet(); }));
    EXPECT_EQ(card->outcomeNote()->text(), u"Research profile saved."_s);
    EXPECT_EQ(card->outcomeNote()->accessibleName(), u"Research profile saved."_s);
    const FinancialProfile &stored = *state->providers().financialProfile;
    EXPECT_EQ(stored.horizon, u"medium_term"_s);
    EXPECT_EQ(stored.corePct, 70);
    EXPECT_EQ(stored.singleNameCapPct, 12.345678901);

    // The profile the core now holds opens the same way again.
    ASSERT_TRUE(test::eventually([&] { return card->findChild<QPushButton *>(u"editProfileButton"_s) != nullptr; }));
    ASSERT_TRUE(layoutsSettled());
    card->openEditor();
    ProfileOnboardingView *again = viewIn(card->openSheet());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->row(ProfileAnswers::keptMix)->isChosen());
    // The text is read from the answers because no offered row can show this cap.
    EXPECT_EQ(again->answers().nameCap, u"12.345678901"_s);
    EXPECT_EQ(again->exclusionsField()->text(), u"\"Tata Sons, Ltd\", \"say \"\"no\"\"\", tobacco"_s);

    // Choosing a preset replaces the split; tapping it again sends none at all.
    tap(again, u"balanced"_s);
    EXPECT_FALSE(again->row(ProfileAnswers::keptMix)->isChosen());
    again->saveButton()->click();
    // Two, because the save above is counted as well. The balanced preset sends 60/30/10 in place
    // of the 70/20/10 that was kept.
    const QJsonObject second = waitForSave(2);
    EXPECT_EQ(second.value("core_pct").toDouble(), 60);
    EXPECT_EQ(second.value("satellite_pct").toDouble(), 30);
    EXPECT_EQ(second.value("cash_pct").toDouble(), 10);
}

TEST_F(ProfileSheets, RetakeStartsEmptyButKeepsWhenTheProfileWasMade)
{
    startCore(unusualProfile());
    PreferencesForm *form = openForm();
    auto *retake = form->profileCard()->findChild<QPushButton *>(u"retakeQuizButton"_s);
    ASSERT_TRUE(retake);
    retake->click();
    ProfileOnboardingView *view = viewIn(form->profileCard()->openSheet());
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isEditing());
    EXPECT_TRUE(view->answers().horizon.isEmpty());
    // This row exists only while there is a kept split to show. A retake starts from empty
    // answers, so none is offered even though the stored profile has one.
    EXPECT_FALSE(view->row(ProfileAnswers::keptMix));
    EXPECT_FALSE(view->consentBox()->isChecked());
    tap(view, u"moderate"_s);
    view->consentBox()->click();
    view->saveButton()->click();
    const QJsonObject body = waitForSave();
    // The creation time is taken from the stored profile and not from the answers, which is why it
    // survives an empty start.
    EXPECT_EQ(body.value("created_ts").toDouble(), 1760000000.0);
    EXPECT_FALSE(body.contains("core_pct"));
}

// ---- failures ------------------------------------------------------------------------------------------------

TEST_F(ProfileSheets, AFailedSaveIsShownAndTheSheetKeepsEveryAnswer)
{
    const struct
    {
        const char *name;
        QJsonObject reply;
        // A part of the text expected in the note, not the whole of it.
        QString note;
    } cases[] = {
        {"refused with ok false", refusal(u"profile store is read-only"_s), u"read-only"_s},
        {"refused without a reason", refusal(QString()), u"The core refused to save the research profile"_s},
        {"server error", fault(500, u"disk full"_s), u"disk full"_s},
    };
    startCore(unusualProfile());
    // A copy, not a reference, so that it still holds the old profile if a failed save were to
    // change the one in the state.
    const FinancialProfile before = *state->providers().financialProfile;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        scriptRoute(u"PUT /profile"_s, c.reply);
        // The requests of earlier rows stay counted, so each row waits for one more than it found.
        const qsizetype sent = countOf(u"PUT /profile"_s);
        PreferencesForm *form = openForm();
        form->profileCard()->openEditor();
        QPointer<QDialog> sheet = form->profileCard()->openSheet();
        ProfileOnboardingView *view = viewIn(sheet);
        ASSERT_TRUE(view);
        // Raising the comfort needs no phrase, so the save gets past the sheet's own rules and the
        // failure comes from the core's reply.
        tap(view, u"aggressive"_s);
        type(view->currencyField(), u"usd"_s);
        view->saveButton()->click();
        waitForSave(sent + 1);
        ASSERT_TRUE(test::eventually([&] { return view->statusNote()->isVisible(); }));
        EXPECT_TRUE(view->statusNote()->text().contains(c.note)) << view->statusNote()->text().toStdString();
        EXPECT_NE(view->statusNote()->text(), u"Research profile saved."_s);
        EXPECT_EQ(view->statusNote()->accessibleName(), view->statusNote()->text());
        EXPECT_TRUE(sheet && sheet->isVisible()) << "a failed save leaves the sheet open";
        EXPECT_TRUE(view->row(u"aggressive"_s)->isChosen());
        EXPECT_EQ(view->currencyField()->text(), u"usd"_s);
        EXPECT_TRUE(test::eventually([&] { return view->saveButton()->isEnabled(); }));
        EXPECT_EQ(*state->providers().financialProfile, before) << "the stored profile is unchanged";
        // The failure belongs to the sheet that is still open; the card's own note stays empty
        // until there is an outcome to report.
        EXPECT_TRUE(form->profileCard()->outcomeNote()->text().isEmpty());
        // Closes the sheet, then drops the window, then clears the error in the state, so the next
        // row cannot mistake this row's failure for its own.
        sheet->reject();
        host.reset();
        state->setLastError(std::nullopt);
    }
}

TEST_F(ProfileSheets, SavingWithoutACoreSaysSo)
{
    makeState(); // no core handed over
    ProfileOnboardingView *view = openFirstRunSheet();
    view->consentBox()->click();
    view->saveButton()->click();
    ASSERT_TRUE(test::eventually([&] { return view->statusNote()->isVisible(); }));
    // With no core there is no reply to quote, so the note falls back on the general text, and the
    // sheet stays open as after other failures.
    EXPECT_EQ(view->statusNote()->text(), u"Could not save research profile."_s);
    EXPECT_TRUE(view->isVisible());
}

TEST_F(ProfileSheets, LoweringTheRiskComfortAsksForThePhrase)
{
    startCore(unusualProfile()); // stored "moderate"
    PreferencesForm *form = openForm();
    form->profileCard()->openEditor();
    ProfileOnboardingView *view = viewIn(form->profileCard()->openSheet());
    ASSERT_TRUE(view);
    // Asks whether the block is shown within the view, whatever the state of the window around it.
    EXPECT_FALSE(view->riskPhraseBlock()->isVisibleTo(view));
    tap(view, u"aggressive"_s);
    EXPECT_FALSE(view->riskPhraseBlock()->isVisibleTo(view)) << "raising it needs no phrase";
    tap(view, u"conservative"_s);
    EXPECT_TRUE(view->riskPhraseBlock()->isVisibleTo(view));

    type(view->riskPhraseField(), u"lower my risk comfort."_s);
    view->saveButton()->click();
    // Checked straight after the click with no waiting, as the refusal comes from the sheet's own
    // rules and not from a reply.
    EXPECT_EQ(view->statusNote()->text(), u"Type the phrase \"lower my risk comfort\" to confirm."_s);
    // Whatever the click set off has been answered; then a window in which nothing may be sent.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(150);
    EXPECT_EQ(countOf(u"PUT /profile"_s), 0) << "nothing is sent";

    // Capitals and outer spaces are forgiven, unlike the full stop before.
    type(view->riskPhraseField(), u"  LOWER MY RISK COMFORT "_s);
    view->saveButton()->click();
    EXPECT_EQ(waitForSave().value("risk_comfort").toString(), u"conservative"_s);
}

// The answers sent are what the fields show, however the text came there with no key pressed: the currency replaced
// over the bus and the exclusions' value set over the bus, both kept when a tap on an answer refreshes the sheet, and
// the confirming phrase inserted over the bus.
TEST_F(ProfileSheets, TheFieldsSendWhatTheyShowHoweverTheTextCame)
{
    startCore(unusualProfile()); // stored "moderate"
    PreferencesForm *form = openForm();
    form->profileCard()->openEditor();
    ProfileOnboardingView *view = viewIn(form->profileCard()->openSheet());
    ASSERT_TRUE(view);
    ASSERT_TRUE(fill(view->currencyField(), u"USD"_s, Fill::replaceText));
    ASSERT_TRUE(fill(view->exclusionsField(), u"tobacco, Defence"_s, Fill::setValue));
    tap(view, u"conservative"_s); // the sheet refreshes, and asks for the phrase
    // A tap refreshes the sheet from its answers. Had the answers followed key presses alone, the
    // refresh would have put the old currency and exclusions back over the new text.
    EXPECT_EQ(view->currencyField()->text(), u"USD"_s);
    EXPECT_EQ(view->exclusionsField()->text(), u"tobacco, Defence"_s);
    ASSERT_TRUE(view->riskPhraseBlock()->isVisibleTo(view));
    ASSERT_TRUE(fill(view->riskPhraseField(), u"lower my risk comfort"_s, Fill::insertText));
    press(view->saveButton(), Press::pressAction);
    const QJsonObject body = waitForSave();
    EXPECT_EQ(body.value("risk_comfort").toString(), u"conservative"_s);
    EXPECT_EQ(body.value("home_currency").toString(), u"USD"_s);
    EXPECT_EQ(body.value("exclusions").toArray(), (QJsonArray{"Defence", "tobacco"}));
}

TEST_F(ProfileSheets, DoneDuringASaveClosesAndTheSaveStillLands)
{
    startCore(unusualProfile());
    // Holds the reply back, so the test can look at the sheet while the save is still running.
    scriptRoute(u"PUT /profile"_s, QJsonObject{{"delay", 1.0}});
    PreferencesForm *form = openForm();
    ProfileSummaryCard *card = form->profileCard();
    card->openEditor();
    QPointer<ProfileOnboardingView> view = viewIn(card->openSheet());
    ASSERT_TRUE(view);
    tap(view, u"short_term"_s);
    view->saveButton()->click();
    ASSERT_TRUE(test::eventually([&] { return state->providers().profileBusy; }));
    // Saving and deleting are locked while a profile call runs, so two of them cannot overlap.
    // Done stays open, because leaving the sheet does not stop the save.
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_TRUE(view->doneButton()->isEnabled());
    view->doneButton()->click();
    EXPECT_TRUE(test::eventually([&] { return !card->openSheet(); })) << "Done closes at once";
    // The sheet is gone by now; the state finishes the call by itself and the card takes over the
    // report.
    ASSERT_TRUE(test::eventually([&] { return !state->providers().profileBusy; }));
    EXPECT_EQ(state->providers().financialProfile->horizon, u"short_term"_s);
    EXPECT_EQ(card->outcomeNote()->text(), u"Research profile saved."_s);
}

TEST_F(ProfileSheets, DeleteClosesTheSheetWhateverTheOutcome)
{
    startCore(unusualProfile());
    // The first round fails: the sheet closes all the same, the reason moves to the card's note
    // and the profile stays in the state.
    scriptRoute(u"DELETE /profile"_s, fault(500, u"locked"_s));
    PreferencesForm *form = openForm();
    ProfileSummaryCard *card = form->profileCard();
    card->openEditor();
    viewIn(card->openSheet())->deleteButton()->click();
    ASSERT_TRUE(test::eventually([&] { return !card->openSheet(); }));
    EXPECT_TRUE(card->outcomeNote()->text().contains(u"locked"_s));
    EXPECT_TRUE(state->providers().financialProfile.has_value());

    // Taking the reply out and handing the rest over again lets the demo core answer the second
    // delete. The old error is cleared as well, so that the note can only come from the new call.
    scripted.remove(u"DELETE /profile"_s);
    script(scripted);
    state->setLastError(std::nullopt);
    card->openEditor();
    viewIn(card->openSheet())->deleteButton()->click();
    ASSERT_TRUE(test::eventually([&] { return !card->openSheet(); }));
    EXPECT_EQ(card->outcomeNote()->text(), u"Research profile deleted."_s);
    EXPECT_FALSE(state->providers().financialProfile.has_value());
    // The card changes over to its empty text after the delete, so the test waits for the label to
    // appear.
    ASSERT_TRUE(test::eventually([&] { return card->findChild<QLabel *>(u"profileEmptyText"_s) != nullptr; }));
}

// ---- the Preferences form ------------------------------------------------------------------------------------

TEST_F(ProfileSheets, ZoomRowFollowsAndStepsTheState)
{
    makeState();
    PreferencesForm *form = openForm();
    ZoomControl *zoom = form->zoomControl();
    EXPECT_EQ(zoom->percentLabel()->text(), u"100%"_s);
    EXPECT_EQ(zoom->percentLabel()->accessibleName(), u"Zoom 100%"_s);
    EXPECT_FALSE(zoom->resetButton()->isEnabled());
    EXPECT_EQ(zoom->zoomInButton()->accessibleName(), u"Zoom in"_s);
    EXPECT_EQ(zoom->zoomOutButton()->accessibleName(), u"Zoom out"_s);

    QStringList seen;
    // Ten steps of 10 lead from 100% to 200%, where the button switches itself off. The limit of
    // 12 ends the loop if it never does, and the list would then show the extra steps.
    for (int i = 0; i < 12 && zoom->zoomInButton()->isEnabled(); ++i) {
        zoom->zoomInButton()->click();
        seen << zoom->percentLabel()->text();
    }
    EXPECT_EQ(seen, (QStringList{u"110%"_s, u"120%"_s, u"130%"_s, u"140%"_s, u"150%"_s, u"160%"_s, u"170%"_s,
                                 u"180%"_s, u"190%"_s, u"200%"_s}));
    // Allows for the tiny error that repeated steps of 0.1 can leave in a double.
    EXPECT_DOUBLE_EQ(state->shell().uiZoom, 2.0);
    EXPECT_EQ(defaults->value(u"quorvanta.uiZoom"_s).toDouble(), 2.0) << "the state stores it";

    zoom->resetButton()->click();
    EXPECT_EQ(state->shell().uiZoom, 1.0);
    // Changed in the state and not through the row, so the label and the buttons have to follow
    // the state's own change. From 80% one step in gives 90%.
    state->setUiZoom(0.8); // the menu's way
    EXPECT_EQ(zoom->percentLabel()->text(), u"80%"_s);
    EXPECT_FALSE(zoom->zoomOutButton()->isEnabled());
    zoom->zoomInButton()->click();
    EXPECT_EQ(zoom->percentLabel()->text(), u"90%"_s);
    UiScale::setForTesting(1.0);
}

// A zoom the settings folder refuses to keep: the Display footer no longer says it is remembered, and says why
// with the folder and the system's reason; the event log has it. The zoom after the folder is mended is saved and
// the footer is as before.
TEST_F(ProfileSheets, AZoomThatCannotBeSavedIsToldWhereItWasChanged)
{
    makeState();
    ASSERT_EQ(defaults->flush(), QSettings::NoError); // whatever the state's start wrote or tried is done
    PreferencesForm *form = openForm();
    const QString keys = u"Ctrl++ larger, Ctrl+\u2212 smaller, Ctrl+0 back to 100%."_s;
    EXPECT_EQ(form->zoomNote()->text(), keys + u" Remembered on this computer."_s);
    EXPECT_FALSE(form->notSavedNote()->isVisible());

    const QString fileName = defaults->fileName();
    // mkpath cannot make a folder where a file already stands, so this assertion also proves that
    // no settings file exists yet.
    ASSERT_TRUE(QDir().mkpath(fileName)); // the file's name taken by a folder: no write goes through, even as root
    form->zoomControl()->zoomInButton()->click();
    ASSERT_TRUE(test::eventually([&] { return form->notSavedNote()->isVisible(); }));
    const QString folder = QFileInfo(fileName).absolutePath();
    // The keys are still explained; only the sentence that promises the zoom is remembered has
    // gone.
    EXPECT_EQ(form->zoomNote()->text(), keys);
    EXPECT_EQ(form->notSavedNote()->text(),
              u"Settings could not be saved in %1: Is a directory. Changes hold until Quorvanta quits."_s.arg(folder));
    EXPECT_EQ(form->notSavedNote()->accessibleName(), form->notSavedNote()->text());
    EXPECT_EQ(form->zoomControl()->percentLabel()->text(), u"110%"_s) << "the zoom holds for this run";
    const QStringList &ring = state->eventLog().ring();
    // Exactly one line for the one failed write. The log holds the folder in redacted form, so the
    // path is put through the same redaction before it is looked for.
    EXPECT_EQ(std::count_if(ring.begin(), ring.end(),
                            [&](const QString &line) {
                                return line.contains(u" settings.write.failed "_s + Diagnostics::redactLog(folder) + u": Is a directory"_s);
                            }),
              1);

    // Frees the name again; rmdir removes a folder only when it is empty. The next step of the
    // zoom sets off a new write, and its success takes the note away.
    ASSERT_TRUE(QDir().rmdir(fileName));
    form->zoomControl()->zoomInButton()->click();
    ASSERT_TRUE(test::eventually([&] { return !form->notSavedNote()->isVisible(); }));
    EXPECT_EQ(form->zoomNote()->text(), keys + u" Remembered on this computer."_s);
    UiScale::setForTesting(1.0);
}

TEST_F(ProfileSheets, ProfileCardShowsTheStoredAnswersOrOffersASetUp)
{
    startCore();
    PreferencesForm *form = openForm();
    ProfileSummaryCard *card = form->profileCard();
    ASSERT_TRUE(card->findChild<QLabel *>(u"profileEmptyText"_s));
    auto *setUp = card->findChild<QPushButton *>(u"setUpProfileButton"_s);
    ASSERT_TRUE(setUp);
    // Nothing is stored, so the editing mode would have no answers to load.
    setUp->click();
    ProfileOnboardingView *view = viewIn(card->openSheet());
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isEditing()) << "set up opens the same mode as a retake";
    EXPECT_TRUE(test::unnamedButtons(card->openSheet()).isEmpty()) << test::unnamedButtons(card->openSheet()).join(u' ').toStdString();
    card->openSheet()->reject();

    // The profile arrives while the form is already open, so the card has to rebuild itself. The
    // wait uses the Consent line, which a summary has even when few questions are answered.
    scriptRoute(u"GET /profile"_s, reply(QJsonObject{{"ok", true}, {"profile", unusualProfile()}}));
    ASSERT_TRUE(awaitTask(state->loadProfile()));
    ASSERT_TRUE(test::eventually([&] { return card->findChild<QWidget *>(u"profileLine.Consent"_s) != nullptr; }));
    QStringList lines;
    // Goes through the labels in a fixed order and skips those without a line, so a missing line
    // makes the list shorter and the comparison fail. The accessible name holds both the label and
    // the answer, as a screen reader would say them.
    for (const QString &label : {u"Horizon"_s, u"Goals"_s, u"Markets"_s, u"Experience"_s, u"Risk comfort"_s, u"Consent"_s}) {
        if (QWidget *line = card->findChild<QWidget *>(u"profileLine."_s + label))
            lines << line->accessibleName();
    }
    EXPECT_EQ(lines, (QStringList{u"Horizon: Long-term investing"_s, u"Goals: Income / dividends"_s,
                                  u"Markets: Indian equity (NSE / BSE)"_s, u"Experience: Intermediate"_s,
                                  u"Risk comfort: Moderate"_s, u"Consent: granted"_s}));
    EXPECT_TRUE(test::unnamedButtons(form).isEmpty()) << test::unnamedButtons(form).join(u' ').toStdString();
}

// ---- the keyboard ----

// The form walked with Tab; the profile editor opened with Space on Edit has the focus on its first answer, walks
// in reading order, and Escape closes it with the focus back on Edit.
TEST_F(ProfileSheets, KeyboardWalkThroughTheFormAndTheEditor)
{
    startCore(unusualProfile());
    PreferencesForm *form = openForm(QSize(900, 760));
    ASSERT_TRUE(layoutsSettled());
    auto *edit = form->findChild<QPushButton *>(u"editProfileButton"_s);
    ASSERT_TRUE(edit);
    // The focus is put on Edit before the walk starts. The same button then opens the sheet and
    // has to get the focus back when Escape closes it.
    ASSERT_TRUE(focusByKeyboard(edit));
    EXPECT_TRUE(tabsThroughInReadingOrder(host.get(), u"preferences form"_s));

    expectKeyboardSheetTrip({.opener = edit,
                             .sheet = [&]() -> QWidget * { return form->profileCard()->openSheet(); },
                             .first = [](QWidget *sheet) -> QWidget * {
                                 // The answer at the top of the questionnaire.
                                 QWidget *top = nullptr;
                                 // findChildren goes by the tree of objects and not by place on
                                 // screen, so the rows are compared by their height within the
                                 // sheet. On a tie the first one found stays.
                                 for (OptionRow *row : sheet->findChildren<OptionRow *>()) {
                                     const QPoint at = row->mapTo(sheet, QPoint());
                                     if (!top || at.y() < top->mapTo(sheet, QPoint()).y())
                                         top = row;
                                 }
                                 return top;
                             }},
                            u"profile editor"_s);
}

// ---- pictures ------------------------------------------------------------------------------------------------

TEST_F(ProfileSheets, Pictures)
{
    startCore(unusualProfile());
    // One pass at normal size and one at double. The windows grow by the same factor, 640 by 480
    // to 1280 by 960, so text that fits in the first has the same room in the second.
    for (double scale : {1.0, 2.0}) {
        UiScale::setForTesting(scale);
        // The style is applied again after the scale changes and before the widgets are made, so
        // that the new form is built at the new size.
        AppStyle::apply();
        const QString suffix = scale == 1.0 ? u"smallest"_s : u"200"_s;
        PreferencesForm *form = openForm(scale == 1.0 ? QSize(640, 480) : QSize(1280, 960));
        ASSERT_TRUE(layoutsSettled());
        shot(*host, u"form-"_s + suffix);
        form->profileCard()->openEditor();
        QDialog *sheet = form->profileCard()->openSheet();
        sheet->resize(scale == 1.0 ? QSize(560, 640) : QSize(1120, 1280));
        ASSERT_TRUE(layoutsSettled());
        shot(*sheet, u"edit-"_s + suffix);
        ProfileOnboardingView *view = viewIn(sheet);
        // Moderate is stored, so this lowers the comfort. Saving without the phrase is refused,
        // and the next picture shows both the phrase field and the refusal.
        tap(view, u"conservative"_s);
        view->saveButton()->click();
        auto *scroll = view->findChild<QScrollArea *>(u"profileScroll"_s);
        ASSERT_TRUE(layoutsSettled());
        // Grabs the widget inside the scroll area, not the area itself, so the picture holds the
        // whole questionnaire including what is scrolled out of sight.
        shot(*scroll->widget(), u"edit-whole-"_s + suffix);
        sheet->reject();
        host.reset();
    }
    // Back to normal size before the first-run sheet, which is pictured at the smallest size only.
    UiScale::setForTesting(1.0);
    AppStyle::apply();
    ProfileOnboardingView *first = openFirstRunSheet();
    first->window()->resize(560, 640);
    ASSERT_TRUE(layoutsSettled());
    shot(*first->window(), u"first-run"_s);
}

} // namespace
} // namespace quorvanta::test
