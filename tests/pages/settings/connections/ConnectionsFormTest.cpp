// The Connections pane against the fake core as a real child: the CSV import with and without a core and with a
// file that is not text, the gateway channels (edits in two cards, refusals, delete, buttons without a core), the
// news rows and feed switches, and pictures of the pane and the sheet in light and dark, small and at 200 %.

#include "state/StateFixture.h"
#include "support/Eventually.h"
#include "support/Fill.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "../../../app/FakeAppearanceSource.h"
#include "../../PageTestSupport.h"
#include "support/KeyboardWalk.h"
#include "support/TextFit.h"

#include <app/kit/ActionButton.h>
#include <app/kit/AppStyle.h>
#include <app/kit/ValidatedFilePicker.h>
#include <pages/settings/connections/ConnectionsForm.h>
#include <pages/settings/connections/CsvImportSheet.h>
#include <pages/settings/connections/GatewayChannelCard.h>
#include <pages/settings/connections/GatewaySettingsSection.h>
#include <pages/settings/connections/HoldingsSourceRow.h>
#include <pages/settings/connections/NewsSections.h>
#include <state/UiScale.h>

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QSignalSpy>

namespace quorvanta::test {

namespace {

// These addresses are the keys by which feedSwitch() finds a row, and the url expected in the body
// of POST /news/feed, so they must match the feeds of the fake core's news state letter for
// letter.
const QString kEtFeed = QStringLiteral("https://economictimes.indiatimes.com/markets/rssfeeds/1977021501.cms");
const QString kMcFeed = QStringLiteral("https://www.moneycontrol.com/rss/business.xml");

} // namespace

// Each test calls openPane() first: it makes the state, connects the core if asked and builds the
// form, and until then form is null, which gateway() and sheet() follow. Entries in the .env file
// and changes to timing are made before that call, so that the state and the form start from them.
// Scripted replies come after it, once the core has answered the loads of the start.
class ConnectionsPane : public StateFixture
{
protected:
    // Owns the form through Qt's parent link, so resetting the host leaves form dangling until the
    // next openPane() sets both again.
    std::unique_ptr<QWidget> host;
    ConnectionsForm *form = nullptr;
    QTemporaryDir files;

    void SetUp() override
    {
        StateFixture::SetUp();
        AppStyle::install();
    }

    void TearDown() override
    {
        // The form holds on to *state, so it has to be destroyed before the base class tears down
        // what it uses.
        host.reset();
        // What the form's last calls set off has run, and what it left to be deleted is gone.
        (void)controlCalls.awaitQuiet();
        // The event type is named because a plain processEvents() leaves deferred deletions queued
        // when no outer event loop is running, as in a test body.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StateFixture::TearDown();
        // The scale is shared by the whole process, and the picture test leaves it at 2.0. It is
        // set back before the style is applied, so that the style is made for 1.0 again and the
        // next test starts from there.
        UiScale::setForTesting(1.0);
        AppStyle::apply();
    }

    // The state, started with the core when asked, and the pane in a scrolling host of the page's smallest size.
    void openPane(bool withCore, QSize size = {640, 480})
    {
        makeState();
        if (withCore) {
            ASSERT_TRUE(connect());
        }
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        form = new ConnectionsForm(*state, host.get());
        layout->addWidget(form);
        host->resize(size);
        host->show();
        // press() relies on visible regions, which are empty until the window is on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get(), quorvanta::test::kHungAfterMs));
        if (withCore) {
            // What the settings page loads when it appears.
            awaitTask(state->loadPortfolioState());
            awaitTask(state->loadNewsState());
        }
    }

    GatewaySettingsSection *gateway() const { return form->gateway(); }
    CsvImportSheet *sheet() const { return form->importSheet(); }

    // Clicks a control of the pane after scrolling it into view (a click goes to what is on screen there).
    // A check box takes the click on its box, at its leading edge.
    void press(QWidget *control)
    {
        const bool box = qobject_cast<QCheckBox *>(control) != nullptr;
        // Worked out anew at each use, since the layout may still change the control's height. A
        // check box stretched across a row can have its centre beyond the box and its label, where
        // QCheckBox ignores a click, hence the point 8 pixels from the left edge.
        const auto point = [&] { return box ? QPoint(8, control->height() / 2) : control->rect().center(); };
        // Scrolled into view once the layout has settled (a card that just opened moves what is under it).
        const bool inView = QTest::qWaitFor(
            [&] {
                // Scrolling is repeated at each poll, because a card that is still opening can
                // push the control out again after the first scroll. What counts is that the point
                // to be clicked is visible, not the entire control.
                form->ensureWidgetVisible(control);
                return control->visibleRegion().contains(point());
            },
            3000);
        ASSERT_TRUE(inView) << control->objectName().toStdString();
        // Still in view once what the scroll set off has been laid out.
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        // Settling may have moved the content once more, so the scroll and the check are repeated
        // right before the click. Without them the click could land outside the viewport, and the
        // test would fail later with a less telling message.
        form->ensureWidgetVisible(control);
        ASSERT_TRUE(control->visibleRegion().contains(point())) << control->objectName().toStdString();
        QTest::mouseClick(control, Qt::LeftButton, {}, point());
    }

    void typeInto(QLineEdit *input, const QString &text)
    {
        form->ensureWidgetVisible(input);
        input->setFocus();
        // With everything selected, the first key typed replaces the old text instead of adding to
        // it: an input showing "U1" ends as "U2-unsaved", not "U1U2-unsaved".
        input->selectAll();
        QTest::keyClicks(input, text);
    }

    ::testing::AssertionResult waitForSaved(const QString &message, int ms = 10000)
    {
        // No message at all compares unequal, so the wait also covers the time before the save
        // reports. It ends at once if the same message is already there, so saving one channel
        // repeatedly needs another sign that a round is done.
        if (QTest::qWaitFor([&] { return gateway()->savedMessage() == message; }, ms))
            return ::testing::AssertionSuccess();
        // The result is returned rather than asserted here, so that ASSERT_TRUE in the test ends
        // the test itself. It carries the message shown and the banner, which tell a refused save
        // from one that never ended. The leading colons matter: inside this namespace a plain
        // testing:: finds quorvanta::testing, not GoogleTest.
        return ::testing::AssertionFailure()
               << "saved message: " << gateway()->savedMessage().value_or(QStringLiteral("(none)")).toStdString()
               << "; banner: " << state->conn().lastError.value_or(QStringLiteral("(none)")).toStdString();
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file closes as it goes out of scope, so the bytes are on disk by the time the caller
        // has the path.
        return file.fileName();
    }

    void choose(const QString &path)
    {
        // The wait below counts just the signals that arrive while it runs, so it depends on the
        // picker settling its choice from the event loop and not within chooseFile(). The choice
        // settles for a file the sheet then refuses as well.
        QSignalSpy settled(sheet()->picker(), &ValidatedFilePicker::choiceSettled);
        sheet()->picker()->chooseFile(path);
        ASSERT_TRUE(settled.wait(5000));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
    }

    void shot(QWidget &widget, const QString &name)
    {
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        // Pending layout work is finished first, so that the picture and the clipping check see
        // the final geometry.
        quorvanta::test::settle();
        EXPECT_TRUE(widget.grab().save(out + QStringLiteral("/settings-connections-") + name + QStringLiteral(".png")))
            << name.toStdString();
        // Taking a picture is also a check: text that does not fit fails the test, at whatever
        // size and scale the caller has set.
        EXPECT_TRUE(noClippedText(&widget, name));
    }
};

// ---- the CSV import ----

TEST_F(ConnectionsPane, ImportWithoutACoreIsDisabledAndNeverShowsAnEarlierSuccess)
{
    openPane(true);
    script({{"POST /portfolio/sync", reply({{"ok", true}, {"imported", 2}})}}); // every row taken
    ASSERT_TRUE(test::eventually([&] { return state->portfolio().portfolioSnapshot.has_value(); }));
    EXPECT_EQ(form->holdingsRow()->statusLabel()->text(), "local \u00B7 1 holding \u00B7 zero-auth fallback");
    EXPECT_EQ(form->holdingsRow()->importButton()->text(), "Replace CSV");

    press(form->holdingsRow()->importButton());
    ASSERT_TRUE(test::eventually([&] { return sheet()->isVisible(); }));
    EXPECT_FALSE(sheet()->importButton()->isEnabled()) << "nothing typed";
    // The blank line between the two holdings is deliberate: it has to reach the core unchanged,
    // yet not count as a row in the log.
    sheet()->editor()->insertPlainText("symbol,exchange,qty,avg_cost,currency\nTCS,NSE,3,3400,INR\n\nINFY,NSE,5,1500,INR\n");
    ASSERT_TRUE(sheet()->importButton()->isEnabled());
    QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return sheet()->message().has_value(); }));
    EXPECT_EQ(sheet()->message(), "Imported 2 holding(s).");
    EXPECT_EQ(bodyOf(requestsTo("POST /portfolio/sync").last()).value("csv").toString(),
              "symbol,exchange,qty,avg_cost,currency\nTCS,NSE,3,3400,INR\n\nINFY,NSE,5,1500,INR\n");
    EXPECT_TRUE(logged(QStringLiteral("portfolio.csv.import")));
    // The log counts the lines that are not blank: the header, TCS and INFY make 3, while the text
    // has four lines with the empty one.
    EXPECT_TRUE(logged(QStringLiteral("3 rows")));
    EXPECT_EQ(sheet()->messageLabel()->accessibleName(), "Imported 2 holding(s).");
    EXPECT_EQ(sheet()->messageLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::ok));
    shot(*sheet(), QStringLiteral("import-success"));

    // The core goes away while the sheet is open.
    awaitTask(state->shutdown());
    ASSERT_FALSE(state->client().has_value());
    EXPECT_FALSE(sheet()->importButton()->isEnabled()) << "no core to import into";
    // The disabled button has to give its reason, so an empty tooltip is a failure.
    EXPECT_FALSE(sheet()->importButton()->toolTip().isEmpty());
    EXPECT_EQ(form->holdingsRow()->statusLabel()->text(), "core offline");

    // Reopened, the old outcome is gone; an attempt that reaches the state anyway reads as a failure.
    sheet()->reject();
    form->holdingsRow()->importButton()->click();
    EXPECT_FALSE(sheet()->message().has_value());
    EXPECT_FALSE(sheet()->messageLabel()->isVisible());
    EXPECT_TRUE(sheet()->editor()->toPlainText().startsWith("symbol")) << "the typed text stays";
    // Called directly, because a disabled button ignores clicks and the attempt would never begin.
    awaitTask(sheet()->runImport());
    ASSERT_TRUE(sheet()->message().has_value());
    // The state still holds "Imported 2 holding(s)." from the first import. A sheet that took its
    // outcome from there without checking that this attempt went through would report the old
    // success.
    EXPECT_FALSE(sheet()->message()->startsWith("Imported")) << sheet()->message()->toStdString();
    EXPECT_EQ(state->portfolio().portfolioSyncMessage, "Imported 2 holding(s).") << "the state still holds it";
}

// An import whose rows the core skipped in part is no success: the message says how many rows were skipped and
// why (the core's warnings), in the warning colour; the next clean import is told in the success colour again.
TEST_F(ConnectionsPane, APartialImportIsToldWithTheSkippedRowsInTheWarningColour)
{
    openPane(true);
    form->holdingsRow()->importButton()->click();
    ASSERT_TRUE(test::eventually([&] { return sheet()->isVisible(); }));
    // The reply is ok and still carries warnings, so ok alone does not make a full success. The
    // core's row numbers count the header as row 1: row 3 is INFY with "ten" as its quantity, row
    // 4 is AAPL on NYSE.
    script({{"POST /portfolio/sync",
             reply({{"ok", true},
                    {"imported", 1},
                    {"warnings", QJsonArray{"Row 3: quantity or cost is not a number, skipped.",
                                            "Row 4: unknown exchange NYSE, skipped."}}})}});
    sheet()->editor()->setPlainText("symbol,exchange,qty,avg_cost,currency\nTCS,NSE,3,3400,INR\nINFY,NSE,ten,1500,INR\n"
                                    "AAPL,NYSE,1,190,USD\n");
    QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return sheet()->message().has_value(); }));
    // The number of skipped rows is the number of warnings, here 2, and the warnings follow in the
    // core's order, joined by a space.
    const QString told = "Imported 1 holding(s). 2 row(s) skipped: Row 3: quantity or cost is not a number, skipped. "
                         "Row 4: unknown exchange NYSE, skipped.";
    EXPECT_EQ(sheet()->message(), told);
    EXPECT_EQ(sheet()->messageLabel()->text(), told);
    EXPECT_EQ(sheet()->messageLabel()->accessibleName(), told);
    EXPECT_EQ(sheet()->messageLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::warn));
    shot(*sheet(), QStringLiteral("import-partial"));

    script({{"POST /portfolio/sync", reply({{"ok", true}, {"imported", 1}})}});
    sheet()->editor()->setPlainText("symbol,exchange,qty,avg_cost,currency\nTCS,NSE,3,3400,INR\n");
    QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
    // Waits for the new text itself, since the message of the partial import may still be there
    // and has_value() would then be true too early.
    ASSERT_TRUE(test::eventually([&] { return sheet()->message() == "Imported 1 holding(s)."; }));
    EXPECT_EQ(sheet()->messageLabel()->palette().color(QPalette::WindowText), Theme::color(ThemeColor::ok));
}

TEST_F(ConnectionsPane, AFileThatIsNotTextIsRefusedAndTheTypedTextIsNotSentInItsPlace)
{
    openPane(true);
    form->holdingsRow()->importButton()->click();
    // Valid text is typed first, so that there is something the sheet could wrongly send once the
    // file is refused.
    sheet()->editor()->insertPlainText("symbol,exchange,qty\nWIPRO,NSE,1\n");
    ASSERT_TRUE(sheet()->importButton()->isEnabled());

    // A PDF passes the picker's own checks but is no CSV.
    choose(writeFile("statement.pdf", QByteArray("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\n")));
    // Nothing counts as picked, because the file's second line is not valid UTF-8: \xE2 opens a
    // three-byte sequence that \xE3 cannot continue.
    EXPECT_FALSE(sheet()->picker()->picked().has_value());
    ASSERT_TRUE(sheet()->fileErrorLabel()->isVisible());
    EXPECT_TRUE(sheet()->fileErrorLabel()->text().contains("statement.pdf"));
    EXPECT_TRUE(sheet()->fileErrorLabel()->text().contains("not UTF-8"));
    // The typed text is still in the editor, but the user's last choice was the file, so its
    // refusal blocks the import until the text is edited or another file is chosen.
    EXPECT_FALSE(sheet()->importButton()->isEnabled());
    shot(*sheet(), QStringLiteral("import-refused-file"));
    sheet()->importButton()->click();
    // Whatever the click set off has been answered; then a window in which no sync may be sent.
    ASSERT_TRUE(controlCalls.awaitQuiet());
    QTest::qWait(100);
    EXPECT_EQ(countOf("POST /portfolio/sync"), 0);

    // Editing the text is choosing it.
    sheet()->editor()->insertPlainText("TCS,NSE,2\n");
    EXPECT_TRUE(sheet()->importButton()->isEnabled());

    // A UTF-8 file is sent whole in place of the typed text, with its first lines previewed.
    const QByteArray csv = "symbol,exchange,qty,avg_cost,currency\nHDFCBANK,NSE,4,1600,INR\nITC,NSE,10,410,INR\n";
    choose(writeFile("holdings.csv", csv));
    ASSERT_TRUE(sheet()->picker()->picked().has_value());
    EXPECT_FALSE(sheet()->fileErrorLabel()->isVisible());
    EXPECT_TRUE(sheet()->previewBox()->isVisible());
    EXPECT_TRUE(sheet()->previewLabel()->text().startsWith("symbol,exchange"));
    shot(*sheet(), QStringLiteral("import-preview"));
    QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
    // One request is the total for the test, as the refused file sent none.
    ASSERT_TRUE(waitForRequests("POST /portfolio/sync", 1));
    // Comparing the whole body shows both that the file is not cut to its preview and that none of
    // the typed WIPRO and TCS rows are mixed in.
    EXPECT_EQ(lastBodyTo("POST /portfolio/sync").value("csv").toString(), QString::fromUtf8(csv));
    EXPECT_EQ(lastBodyTo("POST /portfolio/sync").value("label").toString(), "manual");
}

TEST_F(ConnectionsPane, ARefusedImportShowsTheCoresReasonInRed)
{
    openPane(true);
    // The refusal is an answered request with ok set to false, not an HTTP error, so the sheet has
    // to look into the body to find that the import failed and why.
    script({{"POST /portfolio/sync", reply(QJsonObject{{"ok", false}, {"error", "Row 2: qty is not a number"}})}});
    form->holdingsRow()->importButton()->click();
    sheet()->editor()->insertPlainText("symbol,qty\nTCS,three\n");
    QTest::mouseClick(sheet()->importButton(), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return sheet()->message().has_value(); }));
    EXPECT_EQ(sheet()->message(), "Row 2: qty is not a number");
    EXPECT_TRUE(sheet()->isVisible()) << "the sheet stays open";
    EXPECT_TRUE(sheet()->editor()->toPlainText().contains("three")) << "nothing typed is lost";
}

// ---- the gateway ----

TEST_F(ConnectionsPane, SavingOneChannelKeepsTheUnsavedEditsOfAnother)
{
    // Written before the pane opens, so that the cards start from stored values: one secret, which
    // must stay hidden, and one plain setting, which is shown.
    ASSERT_TRUE(envFile().set({{"TELEGRAM_BOT_TOKEN", "7012:stored"}, {"TELEGRAM_QUIET_HOURS", "22:00-06:00"}}));
    openPane(true);
    GatewayChannelCard *telegram = gateway()->card("telegram");
    GatewayChannelCard *discord = gateway()->card("discord");
    EXPECT_EQ(telegram->input("TELEGRAM_BOT_TOKEN")->text(), QString()) << "a stored secret is never shown";
    EXPECT_EQ(telegram->input("TELEGRAM_BOT_TOKEN")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(telegram->input("TELEGRAM_QUIET_HOURS")->text(), "22:00-06:00");
    telegram->setOpen(true);
    discord->setOpen(true);

    press(telegram->enabledSwitch());
    // The blanks around the number are typed on purpose: the file must end up with "5123456789".
    typeInto(telegram->input("TELEGRAM_OPERATOR_ID"), "  5123456789 ");
    typeInto(telegram->input("TELEGRAM_QUIET_HOURS"), "");
    typeInto(discord->input("DISCORD_OPERATOR_ID"), "4242");
    typeInto(discord->input("DISCORD_BOT_TOKEN"), "MTE2.typed");
    // Discord now has a typed id, a typed token and a changed switch, none of them saved. Saving
    // Telegram must neither write them nor reset them.
    press(discord->enabledSwitch());

    ASSERT_TRUE(telegram->saveButton()->isEnabled());
    press(telegram->saveButton());
    ASSERT_TRUE(waitForSaved("Telegram saved \u2014 channels restarted."));
    const QMap<QString, QString> file = envFile().read();
    EXPECT_EQ(file.value("TELEGRAM_ENABLED"), "1");
    EXPECT_EQ(file.value("TELEGRAM_OPERATOR_ID"), "5123456789");
    // An empty secret input means "unchanged", not "remove". As the stored token is never shown,
    // saving the empty input as it stands would wipe the token at each save of another field.
    EXPECT_EQ(file.value("TELEGRAM_BOT_TOKEN"), "7012:stored") << "an untyped secret keeps its value";
    EXPECT_EQ(file.value("TELEGRAM_QUIET_HOURS"), "22:00-06:00") << "an emptied input keeps the file's value";
    // A channel's save writes that channel's keys alone, so the file has no trace of Discord yet.
    EXPECT_FALSE(file.contains("DISCORD_OPERATOR_ID"));
    EXPECT_FALSE(file.contains("DISCORD_ENABLED"));
    // One save asks for one reload, however many of the channel's keys changed.
    EXPECT_EQ(countOf("POST /gateway/reload"), 1);

    // The other card is as the user left it.
    EXPECT_EQ(discord->input("DISCORD_OPERATOR_ID")->text(), "4242");
    EXPECT_EQ(discord->input("DISCORD_BOT_TOKEN")->text(), "MTE2.typed");
    EXPECT_TRUE(discord->enabledSwitch()->isChecked());
    EXPECT_EQ(telegram->input("TELEGRAM_QUIET_HOURS")->text(), "22:00-06:00") << "read back from the file";
    EXPECT_EQ(telegram->statusLabel()->text(), "connected");
    // The token typed into the card does not count here: the status comes from the core, which has
    // not been given one.
    EXPECT_EQ(discord->statusLabel()->text(), "setup: bot token") << "the core's own report";
    shot(*host, QStringLiteral("gateway-two-cards"));

    press(discord->saveButton());
    ASSERT_TRUE(waitForSaved("Discord saved \u2014 channels restarted."));
    EXPECT_EQ(envFile().read().value("DISCORD_OPERATOR_ID"), "4242");
    EXPECT_EQ(envFile().read().value("DISCORD_BOT_TOKEN"), "MTE2.typed");
    // Once stored, the token is treated like one read at start-up, and the input goes back to
    // empty.
    EXPECT_EQ(discord->input("DISCORD_BOT_TOKEN")->text(), QString()) << "stored, so no longer shown";
}

// A channel saves what its inputs show, however the text came there with no key pressed (over the bus, or set by
// the application): the operator id and a new bot token reach the file.
TEST_F(ConnectionsPane, AChannelSavesWhatItsInputsShowHoweverTheTextCame)
{
    ASSERT_TRUE(envFile().set({{"TELEGRAM_BOT_TOKEN", "7012:stored"}}));
    openPane(true);
    GatewayChannelCard *telegram = gateway()->card("telegram");
    telegram->setOpen(true);
    // Raised before each use, so the first round saves 5123456781 and each later round a new
    // number. With the token changing too, a round cannot pass on what the one before it left in
    // the file.
    qint64 id = 5123456780;
    for (const Fill how : allFills) {
        SCOPED_TRACE(fillName(how));
        const QString operatorId = QString::number(++id);
        const QString token = QStringLiteral("7012:") + QString::fromStdString(fillName(how));
        ASSERT_TRUE(fill(telegram->input("TELEGRAM_OPERATOR_ID"), operatorId, how));
        ASSERT_TRUE(fill(telegram->input("TELEGRAM_BOT_TOKEN"), token, how));
        press(telegram->saveButton());
        // The file is read again at each poll instead of waiting for the saved message, which is
        // the same in each round and may still stand from the last one.
        ASSERT_TRUE(test::eventually(
            [&] {
                const QMap<QString, QString> file = envFile().read();
                return file.value("TELEGRAM_OPERATOR_ID") == operatorId && file.value("TELEGRAM_BOT_TOKEN") == token;
            }))
            << envFile().read().value("TELEGRAM_OPERATOR_ID").toStdString();
        // The file can hold the new values before the save has ended. The next round clicks the
        // same button, and a click on a disabled button would be lost.
        ASSERT_TRUE(test::eventually([&] { return telegram->saveButton()->isEnabled(); }));
    }
}

TEST_F(ConnectionsPane, ARefusedReloadIsAFailedSave)
{
    timing.pollInterval = 60s; // no poll clears the banner while the test reads it
    openPane(true);
    // The flag all chooses between saveAll() and saveChannel(), which word their failure
    // differently. The banner gives the reason after a colon, and a refusal without a reason ends
    // in a full stop instead of a dangling colon.
    const struct
    {
        const char *name;
        bool all;
        QJsonObject script;
        QString saved;
        QString banner;
    } rows[] = {
        {"one channel, refused", false, refusal(QStringLiteral("telegram token rejected")), QStringLiteral("Save failed."),
         QStringLiteral("The core refused to reload the gateway: telegram token rejected")},
        {"all, refused", true, refusal(QString()), QStringLiteral("Save failed \u2014 see error above."),
         QStringLiteral("The core refused to reload the gateway.")},
        {"all, server error", true, fault(500, "gateway crashed"), QStringLiteral("Save failed \u2014 see error above."),
         QStringLiteral("control API returned HTTP 500: gateway crashed")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Replaces the reply of the row before, so each row meets its own kind of failure.
        script({{"POST /gateway/reload", row.script}});
        if (row.all)
            awaitTask(gateway()->saveAll());
        else
            awaitTask(gateway()->saveChannel(gateway()->card("telegram")->channel()));
        EXPECT_EQ(gateway()->savedMessage(), row.saved);
        EXPECT_EQ(gateway()->savedLabel()->text(), row.saved);
        EXPECT_EQ(state->conn().lastError, row.banner);
        // A failed reload has to end the busy state just as a successful one does.
        EXPECT_FALSE(state->providers().gatewayBusy);
    }
    // Save & Connect writes every channel's flag.
    const QMap<QString, QString> file = envFile().read();
    // The flags are in the file although each reload failed: the file is written before the core
    // is asked to reload, and a refusal does not take it back. Channels that were never switched
    // on get an explicit "0" rather than no entry.
    for (const GatewayChannelSpec &c : GatewayChannelSpec::all())
        EXPECT_EQ(file.value(c.enabledKey), "0") << c.id.toStdString();
}

TEST_F(ConnectionsPane, DeleteRemovesTheChannelFromTheFileAndTheRunningCore)
{
    ASSERT_TRUE(envFile().set({{"DISCORD_ENABLED", "1"}, {"DISCORD_OPERATOR_ID", "7"}, {"SLACK_OPERATOR_ID", "U1"}}));
    QJsonObject reported = wireFixture("gateway.reload");
    // Qt's JSON objects are values, so this and the next line take copies. Each changed level has
    // to be inserted back into the one around it, channels into gateway and gateway into the
    // reply, or the additions are lost.
    QJsonObject gatewayJson = reported.value("gateway").toObject();
    QJsonObject channels = gatewayJson.value("channels").toObject();
    channels.insert("whatsapp", QJsonObject{{"platform", "whatsapp"}, {"connected", true}});
    channels.insert("mastodon", QJsonObject{{"platform", "mastodon"}});
    gatewayJson.insert("channels", channels);
    reported.insert("gateway", gatewayJson);
    timing.pollInterval = 60s; // the gateway shown is the one the reload reports
    openPane(true);
    script({{"POST /gateway/reload", reply(reported)}});
    GatewayChannelCard *discord = gateway()->card("discord");
    discord->setOpen(true);
    // An edit left unsaved on a third party's card, to show that deleting Discord neither saves it
    // nor throws it away.
    typeInto(gateway()->card("slack")->input("SLACK_OPERATOR_ID"), "U2-unsaved");
    EXPECT_TRUE(discord->enabledSwitch()->isChecked());

    // Tells a click that missed the button from a deletion that failed, which would otherwise both
    // end as a timeout below.
    QSignalSpy clicked(discord->deleteButton(), &QPushButton::clicked);
    press(discord->deleteButton());
    ASSERT_EQ(clicked.count(), 1) << discord->deleteButton()->isEnabled() << " "
                                  << discord->deleteButton()->visibleRegion().isEmpty();
    ASSERT_TRUE(waitForSaved("Discord deleted."));
    const QMap<QString, QString> file = envFile().read();
    EXPECT_FALSE(file.contains("DISCORD_ENABLED"));
    EXPECT_FALSE(file.contains("DISCORD_OPERATOR_ID"));
    EXPECT_EQ(file.value("SLACK_OPERATOR_ID"), "U1");
    const QJsonObject drop = lastBodyTo("POST /runtime/config").value("drop").toObject();
    // The running core is told to forget the channel's whole set of keys, not just those found in
    // the file: DISCORD_BOT_TOKEN is in the list although it was never stored in this test.
    EXPECT_EQ(drop.value("gateway").toArray(),
              QJsonArray({"DISCORD_ENABLED", "DISCORD_BOT_TOKEN", "DISCORD_OPERATOR_ID"}));
    EXPECT_FALSE(discord->enabledSwitch()->isChecked());
    EXPECT_EQ(discord->input("DISCORD_OPERATOR_ID")->text(), QString());
    // The input keeps "U2-unsaved" while the file keeps "U1", so the refresh after the deletion
    // leaves the drafts of other cards alone.
    EXPECT_EQ(gateway()->card("slack")->input("SLACK_OPERATOR_ID")->text(), "U2-unsaved");

    // The platforms the core reports without a card are listed read-only, in order.
    ASSERT_TRUE(gateway()->unlistedList()->isVisible());
    auto *first = gateway()->unlistedList()->findChild<QWidget *>("unlisted.mastodon");
    auto *second = gateway()->unlistedList()->findChild<QWidget *>("unlisted.whatsapp");
    ASSERT_TRUE(first && second);
    // Mastodon was added to the reply after WhatsApp but stands above it, so the list follows the
    // names and not the order of insertion.
    EXPECT_LT(first->y(), second->y());
    // Telegram has a card of its own and must not be listed a second time.
    EXPECT_EQ(gateway()->unlistedList()->findChild<QWidget *>("unlisted.telegram"), nullptr);
    EXPECT_EQ(gateway()->statusTitle()->text(), "Gateway live");
    EXPECT_TRUE(gateway()->pushesLabel()->isVisible());
}

TEST_F(ConnectionsPane, WithoutACoreTheButtonsWaitAndTheInputsStayEditable)
{
    ASSERT_TRUE(envFile().set({{"SIGNAL_ENABLED", "1"}}));
    openPane(false);
    EXPECT_FALSE(gateway()->saveAllButton()->isEnabled());
    EXPECT_FALSE(gateway()->reloadButton()->isEnabled());
    GatewayChannelCard *signal = gateway()->card("signal");
    EXPECT_FALSE(signal->saveButton()->isEnabled());
    EXPECT_FALSE(signal->deleteButton()->isEnabled());
    // With no core to report a status, the card falls back on the flag in the file: SIGNAL_ENABLED
    // is "1" there, while irc has no entry and reads "off".
    EXPECT_EQ(signal->statusLabel()->text(), "enabled (core off)");
    EXPECT_EQ(gateway()->card("irc")->statusLabel()->text(), "off");
    EXPECT_EQ(gateway()->statusTitle()->text(), "Gateway off");
    EXPECT_FALSE(gateway()->unlistedList()->isVisible());
    signal->setOpen(true);
    EXPECT_TRUE(signal->input("SIGNAL_ACCOUNT")->isEnabled());
    typeInto(signal->input("SIGNAL_ACCOUNT"), "+919800000000");
    // The draft is kept in the section even though it cannot be saved yet.
    EXPECT_EQ(gateway()->values().value("SIGNAL_ACCOUNT"), "+919800000000");
    // Goes past the disabled button to show that the save itself refuses to run without a core.
    // Unlike a reload the core refuses, this one stops before the file is touched.
    awaitTask(gateway()->saveChannel(signal->channel()));
    EXPECT_EQ(gateway()->savedMessage(), "Save failed.");
    EXPECT_FALSE(envFile().read().contains("SIGNAL_ACCOUNT")) << "nothing written without a core";
    EXPECT_EQ(form->holdingsRow()->statusLabel()->text(), "core offline");
    // The news state was never asked for, which has to read differently from a core that answered
    // with an empty list.
    EXPECT_EQ(form->news()->providersPlaceholder()->text(), "Loading\u2026");
    EXPECT_TRUE(unnamedButtons(host.get()).isEmpty()) << unnamedButtons(host.get()).join(", ").toStdString();
}

// ---- news ----

TEST_F(ConnectionsPane, NewsRowsAndAFeedSwitchThatFollowsTheCore)
{
    openPane(true);
    ASSERT_TRUE(test::eventually([&] { return form->news()->feedSwitch(kEtFeed) != nullptr; }));
    QWidget *newsapi = form->news()->providerRow("newsapi");
    ASSERT_TRUE(newsapi);
    // The accessible name spells out what the row shows as "37/100" and adds the remainder, 100 -
    // 37 = 63.
    EXPECT_EQ(newsapi->accessibleName(), "newsapi: 37 of 100 used, 63 left");
    EXPECT_EQ(newsapi->findChild<QLabel *>("primary")->text(), "Newsapi");
    EXPECT_EQ(newsapi->findChild<QLabel *>("quota")->text(), "37/100");
    EXPECT_EQ(form->news()->providerRow("rss")->findChild<QLabel *>("secondary")->text(), "keyless");
    QCheckBox *et = form->news()->feedSwitch(kEtFeed);
    QCheckBox *mc = form->news()->feedSwitch(kMcFeed);
    EXPECT_TRUE(et->isChecked());
    EXPECT_FALSE(mc->isChecked());
    EXPECT_EQ(et->accessibleName(), "Economic Times Markets, markets, tier 2");

    // The core accepts, but its news state still has the feed off: the switch shows what the core says.
    press(mc);
    ASSERT_TRUE(waitForRequests("POST /news/feed", 1));
    EXPECT_EQ(lastBodyTo("POST /news/feed").value("url").toString(), kMcFeed);
    EXPECT_EQ(lastBodyTo("POST /news/feed").value("enabled").toBool(), true);
    // The click itself turns the switch on, so the wait is for the core's news state to turn it
    // off again.
    EXPECT_TRUE(test::eventually([&] { return !mc->isChecked(); }));

    // A news state with the feed on redraws it in place.
    QJsonObject news = wireFixture("news.state");
    QJsonArray feeds = news.value("feeds").toArray();
    // Feed 1 is the one behind mc. The object is a copy, so it has to be put back into the array,
    // and the array into the reply.
    QJsonObject second = feeds.at(1).toObject();
    second.insert("enabled", true);
    feeds.replace(1, second);
    news.insert("feeds", feeds);
    script({{"GET /news/state", reply(news)}});
    awaitTask(state->loadNewsState());
    // The same widget must still serve the feed: a row made anew would leave mc dangling here and
    // would drop the keyboard focus for a user.
    EXPECT_EQ(form->news()->feedSwitch(kMcFeed), mc) << "updated in place";
    EXPECT_TRUE(mc->isChecked());

    // No providers and no feeds.
    script({{"GET /news/state", reply(QJsonObject{{"ok", true}, {"providers", QJsonArray{}}, {"feeds", QJsonArray{}}})}});
    awaitTask(state->loadNewsState());
    EXPECT_EQ(form->news()->providersPlaceholder()->text(), "No providers reported.");
    EXPECT_EQ(form->news()->feedsPlaceholder()->text(), "No feeds reported.");
}

// ---- the keyboard ----

// Tab walks the whole form in reading order; the import sheet opened with Space has the focus on its file
// picker, walks in reading order too, and Escape gives the focus back to the import button.
TEST_F(ConnectionsPane, KeyboardWalkThroughTheFormAndTheImportSheet)
{
    openPane(true, QSize(900, 760));
    // The feed rows appear once the news state has been loaded. Starting the walk earlier would
    // miss their switches or have the tab order change on the way.
    ASSERT_TRUE(test::eventually([&] { return form->news()->feedSwitch(kEtFeed) != nullptr; }));
    // An open card brings its inputs and buttons into the walk, which a closed one would leave
    // out.
    gateway()->card("telegram")->setOpen(true);
    QApplication::processEvents();
    ASSERT_TRUE(focusByKeyboard(form->holdingsRow()->importButton()));
    EXPECT_TRUE(tabsThroughInReadingOrder(host.get(), QStringLiteral("connections form")));

    expectKeyboardSheetTrip({.opener = form->holdingsRow()->importButton(),
                             .sheet = [&]() -> QWidget * { return sheet(); },
                             .first = [&](QWidget *) -> QWidget * {
                                 QWidget *focus = QApplication::focusWidget();
                                 // Focus on a part inside the picker is as good as focus on the
                                 // picker, so that part is returned as the expected widget.
                                 // Otherwise the picker itself is, which is matched just when it
                                 // holds the focus.
                                 return sheet()->picker()->isAncestorOf(focus) ? focus : sheet()->picker();
                             }},
                            QStringLiteral("import sheet"));
}

// ---- pictures ----

TEST_F(ConnectionsPane, PicturesLightAndDarkSmallAndLarge)
{
    testing::ScopedDesktop desktop(true);
    for (const double scale : {1.0, 2.0}) {
        // The scale is set before the style is applied and before the pane is built, so both are
        // made for it.
        UiScale::setForTesting(scale);
        AppStyle::apply();
        for (const bool dark : {false, true}) {
            desktop.setDark(dark);
            const QString suffix = (dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   + (scale > 1 ? QStringLiteral("-200") : QString());
            openPane(true, scale > 1 ? QSize(1280, 960) : QSize(640, 480));
            ASSERT_TRUE(test::eventually([&] { return form->news()->feedSwitch(kEtFeed) != nullptr; }));
            // The holdings row shows the number of holdings, so the picture waits for the snapshot
            // and not just for the news.
            ASSERT_TRUE(test::eventually([&] { return state->portfolio().portfolioSnapshot.has_value(); }));
            shot(*host, QStringLiteral("pane-") + suffix);
            gateway()->card("telegram")->setOpen(true);
            // Reloading gives the cards and the status line the core's report, so that the second
            // picture shows a live gateway.
            awaitTask(gateway()->reloadAll());
            form->ensureWidgetVisible(gateway()->card("telegram"));
            shot(*host, QStringLiteral("gateway-") + suffix);
            QWidget *whole = form->widget();
            // Taken out of the scroll area, the content can be given its full height and pictured
            // beyond the viewport. The form gives up ownership here, so the content has to be put
            // back before the form is used again or destroyed.
            form->takeWidget();
            whole->resize(scale > 1 ? 1280 : 640, whole->sizeHint().height());
            shot(*whole, QStringLiteral("whole-") + suffix);
            form->setWidget(whole);
            form->holdingsRow()->importButton()->click();
            sheet()->editor()->insertPlainText("symbol,exchange,qty,avg_cost,currency\nTCS,NSE,3,3400,INR\n");
            shot(*sheet(), QStringLiteral("sheet-") + suffix);
            sheet()->reject();
            // The form goes before the state it refers to, and the core is stopped before the
            // state is dropped, so the next openPane() begins with a fresh state, core connection
            // and pane.
            host.reset();
            awaitTask(state->shutdown());
            state.reset();
        }
    }
}

} // namespace quorvanta::test
