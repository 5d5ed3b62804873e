// First-run setup: provider and model pickers, the key row, launch enabling, and that a typed key only ever
// goes out with the provider it was typed for.

#include "ShellTestSupport.h"
#include "support/Eventually.h"

#include "app/shell/SetupView.h"
#include "core/Diagnostics.h"
#include "state/ProviderOption.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace quorvanta::testing {

namespace {

// The label in `row` that shows a symbol (a drawn picture, not text), or nullptr when none does.
const QLabel *symbolBeside(const QWidget *row)
{
    if (!row)
        return nullptr;
    for (const QLabel *label : row->findChildren<QLabel *>()) {
        if (!label->pixmap().isNull())
            return label;
    }
    return nullptr;
}

class ShellSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<SetupView>(*shell.app, &shell.opener,
                                           [this](QString provider, QString model, std::optional<QString> key)
                                               -> QCoro::Task<bool> {
                                               calls.push_back({provider, model, key});
                                               co_return true;
                                           });
        view->resize(900, 760);
        view->show();
        provider = view->findChild<QComboBox *>(QStringLiteral("setupProvider"));
        model = view->findChild<QComboBox *>(QStringLiteral("setupModel"));
        key = view->findChild<QLineEdit *>(QStringLiteral("setupKey"));
        launch = view->findChild<QPushButton *>(QStringLiteral("setupLaunch"));
        ASSERT_TRUE(provider && model && key && launch);
    }

    void choose(const QString &id) { provider->setCurrentIndex(provider->findData(id)); }

    ShellHarness shell;
    std::unique_ptr<SetupView> view;
    std::vector<SetupCall> calls;
    QComboBox *provider = nullptr;
    QComboBox *model = nullptr;
    QLineEdit *key = nullptr;
    QPushButton *launch = nullptr;
};

} // namespace

TEST_F(ShellSetup, StartsOnTheFallbackProviderAndEnablesLaunchOnlyForANonBlankKey)
{
    EXPECT_EQ(provider->count(), ProviderOption::catalog().size());
    EXPECT_EQ(provider->currentData().toString(), QStringLiteral("openai"));
    EXPECT_EQ(model->currentText(), QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(key->placeholderText(), ProviderOption::lookup(QStringLiteral("openai")).keyHint);
    EXPECT_EQ(view->findChild<QPushButton *>(QStringLiteral("setupKeyLink"))->text(), QStringLiteral("Get a OpenAI key"));
    EXPECT_FALSE(launch->isEnabled());

    QTest::keyClicks(key, QStringLiteral("   "));
    EXPECT_FALSE(launch->isEnabled()) << "white space is no key";
    QTest::keyClicks(key, QStringLiteral("sk-abc "));
    EXPECT_TRUE(launch->isEnabled());
    QTest::keyClick(key, Qt::Key_Return);
    EXPECT_TRUE(calls.empty()) << "Return in the key field does nothing";

    // Revealing keeps the text.
    auto *reveal = view->findChild<QToolButton *>(QStringLiteral("setupRevealKey"));
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(reveal->accessibleName(), QStringLiteral("Hide API key"));
    EXPECT_EQ(key->text(), QStringLiteral("   sk-abc "));

    QTest::mouseClick(launch, Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].provider, QStringLiteral("openai"));
    EXPECT_EQ(calls[0].key, QStringLiteral("   sk-abc ")) << "passed as typed; the state trims it";
    saveShot(*view, QStringLiteral("shell-setup-key.png"));
}

TEST_F(ShellSetup, ChangingProviderResetsTheModelAndNeverCarriesTheKeyOver)
{
    QTest::keyClicks(key, QStringLiteral("sk-openai-secret"));
    choose(QStringLiteral("kimi_coding"));
    EXPECT_EQ(model->currentText(), QStringLiteral("kimi-k2.7-code")) << "the default, not the first model";
    EXPECT_TRUE(key->text().isEmpty()) << "a key typed for OpenAI must not go out with another provider";
    EXPECT_FALSE(launch->isEnabled());

    // To the sign-in provider: no key row, its subtitle, launch disabled until ChatGPT is signed in.
    QTest::keyClicks(key, QStringLiteral("kimi-secret"));
    choose(QStringLiteral("codex"));
    EXPECT_FALSE(key->isVisibleTo(view.get()));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("setupCodexSignIn"))->isVisibleTo(view.get()));
    EXPECT_TRUE(view->findChild<QLabel *>(QStringLiteral("setupSubtitle"))->text().startsWith(
        QStringLiteral("Sign in with the ChatGPT subscription")));
    EXPECT_FALSE(launch->isEnabled());
    saveShot(*view, QStringLiteral("shell-setup-codex.png"));

    // Back to a key provider: the field is empty; only a key typed now is sent, with this provider.
    choose(QStringLiteral("anthropic"));
    EXPECT_TRUE(key->text().isEmpty());
    EXPECT_EQ(model->currentText(), QStringLiteral("claude-haiku-4-5"));
    QTest::keyClicks(key, QStringLiteral("sk-ant-1"));
    model->setCurrentIndex(model->findText(QStringLiteral("claude-opus-5")));
    QTest::mouseClick(launch, Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].provider, QStringLiteral("anthropic"));
    EXPECT_EQ(calls[0].model, QStringLiteral("claude-opus-5"));
    EXPECT_EQ(calls[0].key, QStringLiteral("sk-ant-1"));

    // Choosing the same provider again changes nothing.
    choose(QStringLiteral("anthropic"));
    EXPECT_EQ(key->text(), QStringLiteral("sk-ant-1"));
    EXPECT_EQ(model->currentText(), QStringLiteral("claude-opus-5"));
}

TEST_F(ShellSetup, AKeyLinkNoBrowserCanOpenIsShownAsText)
{
    auto *link = view->findChild<QPushButton *>(QStringLiteral("setupKeyLink"));
    auto *errorRow = view->findChild<QWidget *>(QStringLiteral("setupErrorRow"));
    auto *error = view->findChild<QLabel *>(QStringLiteral("setupError"));
    ASSERT_TRUE(link && errorRow && error);

    link->click();
    ASSERT_EQ(shell.opener.urls.size(), 1);
    EXPECT_FALSE(errorRow->isVisible()) << "an opened browser needs no message";

    shell.opener.opens = false;
    link->click();
    ASSERT_EQ(shell.opener.urls.size(), 2);
    EXPECT_TRUE(errorRow->isVisible());
    EXPECT_EQ(error->text(), "No browser could be opened. The key page is at " + shell.opener.urls.last().toString());
    EXPECT_TRUE(error->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(ShellSetup, ShowsAnyStateErrorUntilItIsCleared)
{
    auto *error = view->findChild<QLabel *>(QStringLiteral("setupError"));
    EXPECT_FALSE(error->isVisibleTo(view.get()));
    shell.app->setLastError(QStringLiteral("Could not update LLM settings: disk full"));
    EXPECT_TRUE(error->isVisibleTo(view.get()));
    EXPECT_EQ(error->text(), QStringLiteral("Could not update LLM settings: disk full"));
    // The warning symbol is drawn beside the text, not written into it.
    const QLabel *symbol = symbolBeside(view->findChild<QWidget *>(QStringLiteral("setupErrorRow")));
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->isVisibleTo(view.get()));
    saveShot(*view, QStringLiteral("shell-setup-error.png"));
    shell.app->setLastError(std::nullopt);
    EXPECT_FALSE(error->isVisibleTo(view.get()));
}

// Setup asked for while its completion cannot be stored says why, with the folder and the system's reason, as
// the next launch finds it; the event log has it once. The write that goes through once the folder is mended
// (setup's own completion) clears it.
TEST_F(ShellSetup, SaysWhyItAsksAgainWhileItsCompletionCannotBeStored)
{
    auto *row = view->findChild<QWidget *>(QStringLiteral("setupNotSavedRow"));
    auto *notSaved = view->findChild<QLabel *>(QStringLiteral("setupNotSaved"));
    ASSERT_TRUE(row && notSaved);
    EXPECT_FALSE(row->isVisibleTo(view.get()));

    // The settings file's name taken by a folder: no write of it can go through (even as root).
    const QString fileName = shell.settings->fileName();
    ASSERT_TRUE(QDir().mkpath(fileName));
    shell.app->restoreDefaults(); // as the next launch does, still needing setup
    ASSERT_TRUE(test::eventually([&] { return row->isVisibleTo(view.get()); }));
    const QString folder = QFileInfo(fileName).absolutePath();
    EXPECT_EQ(notSaved->text(),
              QStringLiteral("Setup shows at every launch while settings cannot be saved in %1: Is a directory.").arg(folder));
    EXPECT_TRUE(notSaved->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(symbolBeside(row));
    // The log redacts what looks like a symbol or a token, which a temporary folder's random name may.
    const auto logged = [&](const QString &event) {
        const QStringList &ring = shell.app->eventLog().ring();
        return std::count_if(ring.begin(), ring.end(), [&](const QString &line) { return line.contains(event); });
    };
    EXPECT_EQ(logged(QStringLiteral(" settings.write.failed ") + Diagnostics::redactLog(folder) + QStringLiteral(": Is a directory")), 1);
    saveShot(*view, QStringLiteral("shell-setup-not-saved.png"));

    // Launched with the folder still refusing: told once more nowhere, the failure goes on.
    shell.settings->setValue(QStringLiteral("quorvanta.setupVersion"), QStringLiteral("dev"));
    ASSERT_EQ(shell.settings->flush(), QSettings::AccessError);
    QCoreApplication::processEvents();
    EXPECT_EQ(logged(QStringLiteral(" settings.write.failed ")), 1) << "one line per failure";

    ASSERT_TRUE(QDir().rmdir(fileName));
    shell.settings->setValue(QStringLiteral("quorvanta.setupVersion"), QStringLiteral("dev"));
    ASSERT_TRUE(test::eventually([&] { return !row->isVisibleTo(view.get()); }));
    EXPECT_FALSE(shell.app->shell().settingsWriteFailure.has_value());
    EXPECT_EQ(logged(QStringLiteral(" settings.write.ok ") + Diagnostics::redactLog(folder)), 1);
}

TEST(ProviderCatalog, LookupAndInvariants)
{
    const auto &catalog = ProviderOption::catalog();
    ASSERT_EQ(catalog.size(), 17);
    QStringList ids;
    int signIn = 0;
    for (const ProviderOption &option : catalog) {
        ids << option.id;
        EXPECT_TRUE(option.models.contains(option.defaultModel)) << option.id.toStdString();
        EXPECT_TRUE(option.baseUrl.startsWith(QLatin1String("https://"))) << option.id.toStdString();
        EXPECT_TRUE(QUrl(option.keyURL, QUrl::StrictMode).isValid()) << option.id.toStdString();
        signIn += option.keyHint.isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(signIn, 1);
    EXPECT_EQ(ids.first(), QStringLiteral("codex"));
    EXPECT_EQ(ids.last(), QStringLiteral("together"));
    EXPECT_EQ(ids.removeDuplicates(), 0);
    for (const char *missing : {"OpenAI", "", "nope"})
        EXPECT_EQ(ProviderOption::lookup(QString::fromLatin1(missing)).id, QStringLiteral("openai")) << missing;
    EXPECT_TRUE(ProviderOption::lookup(QStringLiteral("codex")).keyHint.isEmpty());
}

} // namespace quorvanta::testing
