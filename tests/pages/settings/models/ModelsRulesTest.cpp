// The provider catalogue and the Models pane's rules: which providers count as connected, the masked key, the
// base URL as applied and the outcome notes.

#include "pages/settings/models/ModelsRules.h"
#include "state/ProviderOption.h"
#include "platform/SecretStore.h"

#include <QSet>

#include <gtest/gtest.h>

namespace quorvanta {
namespace {

using Hand = LLMHandOver;

TEST(ProviderCatalogue, EntriesKeepTheirInvariantsAndLookupFallsBackToOpenAI)
{
    const auto &catalog = ProviderOption::catalog();
    // The count is written again in the connected providers test below, so adding or removing a
    // provider means changing both places.
    ASSERT_EQ(catalog.size(), 17);
    // A set drops repeats, so its size matching the catalogue size afterwards proves that no two
    // entries share an id.
    QSet<QString> ids;
    int signIn = 0;
    for (const ProviderOption &entry : catalog) {
        SCOPED_TRACE(entry.id.toStdString());
        ids.insert(entry.id);
        EXPECT_FALSE(entry.models.isEmpty());
        // A default outside the entry's own list would preselect a model that the list does not
        // offer.
        EXPECT_TRUE(entry.models.contains(entry.defaultModel));
        EXPECT_TRUE(entry.baseUrl.startsWith(QStringLiteral("https://")));
        // An empty key hint marks a provider that is used by signing in and not with a key. The
        // count must end at one, and the checks after the loop show that codex is that entry.
        signIn += entry.keyHint.isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(ids.size(), 17);
    EXPECT_EQ(signIn, 1);
    EXPECT_EQ(catalog.first().id, QStringLiteral("codex"));
    EXPECT_TRUE(ProviderOption::lookup(QStringLiteral("codex")).keyHint.isEmpty());

    struct Case
    {
        QString asked;
        QString answered;
    };
    // Lookup answers for any text in this table, falling back to openai. The zai_coding row shows
    // that a known id is really found and not replaced by the fallback. The id with a leading
    // space is not trimmed, so it counts as unknown and gives openai, not groq. An empty id takes
    // the same way.
    for (const Case &c : QList<Case>{{QStringLiteral("openai"), QStringLiteral("openai")},
                                     {QStringLiteral("OpenAI"), QStringLiteral("openai")},
                                     {QString(), QStringLiteral("openai")},
                                     {QStringLiteral("zai_coding"), QStringLiteral("zai_coding")},
                                     {QStringLiteral(" groq"), QStringLiteral("openai")}}) {
        EXPECT_EQ(ProviderOption::lookup(c.asked).id, c.answered) << c.asked.toStdString();
    }
    EXPECT_EQ(ProviderOption::lookup(QStringLiteral("kimi_coding")).defaultModel, QStringLiteral("kimi-k2.7-code"));
}

TEST(ModelsRules, ConnectedProvidersInCatalogueOrder)
{
    struct Case
    {
        const char *name;
        QStringList withKeys;
        bool codex;
        QString active;
        QStringList connected;
    };
    // Three sources feed the list: stored keys, the sign-in flag and the active provider. With a
    // groq key, a sign-in and anthropic active, the result is codex, anthropic, groq, which is
    // catalogue order and not the order of the sources. A provider named by two sources appears
    // once.
    const QList<Case> cases{
        {"nothing", {}, false, {}, {}},
        {"keys in any order come out in catalogue order", {QStringLiteral("groq"), QStringLiteral("openai")}, false, {},
         {QStringLiteral("openai"), QStringLiteral("groq")}},
        {"sign-in and the active provider join", {QStringLiteral("groq")}, true, QStringLiteral("anthropic"),
         {QStringLiteral("codex"), QStringLiteral("anthropic"), QStringLiteral("groq")}},
        {"an active id outside the catalogue is not listed", {}, false, QStringLiteral("homebrew"), {}},
        {"no duplicates", {QStringLiteral("openai")}, false, QStringLiteral("openai"), {QStringLiteral("openai")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModelsRules::connectedIDs(c.withKeys, c.codex, c.active), c.connected);
        // The unconnected providers are the rest of the catalogue, so the two sizes add up to 17;
        // with three connected, 14 remain.
        EXPECT_EQ(ModelsRules::unconnected(c.connected).size(), 17 - c.connected.size());
    }
}

TEST(ModelsRules, SummaryMasksOnlyLongKeysAtTheirEnds)
{
    // Short keys show these four dots whatever their length, so the summary does not reveal how
    // long the key is.
    const QString dots = QString(QChar(0x2022)).repeated(4);
    struct Case
    {
        std::optional<QString> key;
        QString detail;
    };
    // No key means that it comes from the .env file. The limit lies between 15 and 16 characters:
    // at 15 nothing of the key is shown, at 16 the first three and the last four are. The 12 dots
    // between them are not a count, as that key hides 9 characters.
    const QList<Case> cases{
        {std::nullopt, QStringLiteral("OpenAI \u00b7 key in .env")},
        {QStringLiteral("sk-1234"), QStringLiteral("OpenAI \u00b7 key ") + dots},
        {QStringLiteral("sk-12345"), QStringLiteral("OpenAI \u00b7 key ") + dots},
        {QStringLiteral("sk-0123456789ab"), QStringLiteral("OpenAI \u00b7 key ") + dots}, // 15: still hidden
        {QStringLiteral("sk-0123456789abc"),
         QStringLiteral("OpenAI \u00b7 key sk-") + QString(QChar(0x2022)).repeated(12) + QStringLiteral("9abc")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ModelsRules::summaryDetail(QStringLiteral("OpenAI"), c.key), c.detail);
    // Without a connection the model and provider names are ignored.
    EXPECT_EQ(ModelsRules::summaryTitle(false, QStringLiteral("m"), QStringLiteral("p")), QStringLiteral("No model connected"));
    // A connected provider with no model name is titled by its own id, even one outside the
    // catalogue.
    EXPECT_EQ(ModelsRules::summaryTitle(true, QString(), QStringLiteral("homebrew")), QStringLiteral("homebrew"));
}

TEST(ModelsRules, BaseUrlLosesSpacesAndTabsOnly)
{
    EXPECT_EQ(ModelsRules::trimmedBaseUrl(QStringLiteral(" \thttps://x.example/v1\t ")), QStringLiteral("https://x.example/v1"));
    EXPECT_EQ(ModelsRules::trimmedBaseUrl(QStringLiteral("   ")), QString());
    // Line breaks at the ends are kept, so the trim must not be swapped for one that removes all
    // white space.
    EXPECT_EQ(ModelsRules::trimmedBaseUrl(QStringLiteral("\nhttps://x.example\n")), QStringLiteral("\nhttps://x.example\n"));
}

TEST(ModelsRules, NotesNeverClaimWhatTheCoreDidNotDo)
{
    // A complete sentence, because the notes show the reported error as it stands instead of
    // wrapping it in another one.
    const std::optional<QString> refused = QStringLiteral("Saved for the next start, but the running core kept its current model: 500");
    using Note = ModelsRules::Note;
    struct Case
    {
        const char *name;
        bool saved;
        Hand handOver;
        std::optional<QString> lastError;
        Note note;
    };
    // A failed save outranks the hand-over: in the last case the hand-over says applied, yet the
    // note is the error and not a success. A core that is not running still counts as success,
    // since the key waits for its next start. When the core refuses without giving a reason, a
    // fixed sentence stands in.
    const QList<Case> cases{
        {"taken over", true, Hand::applied, std::nullopt, {QStringLiteral("Key replaced. The running core uses it now."), true}},
        {"no core running", true, Hand::noCore, std::nullopt,
         {QStringLiteral("Key replaced. The core uses it when it next starts."), true}},
        {"core refused", true, Hand::failed, refused, {*refused, false}},
        {"core refused without a reason", true, Hand::failed, std::nullopt,
         {QStringLiteral("Key saved, but the running core kept its old key."), false}},
        {".env not written", false, Hand::applied, QStringLiteral("Could not update LLM settings: disk full"),
         {QStringLiteral("Could not update LLM settings: disk full"), false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ModelsRules::activeKeyReplaced(c.saved, c.handOver, c.lastError), c.note);
    }
    // The caller's success text survives when no core is running, and gives way to the error when
    // the hand-over failed.
    EXPECT_EQ(ModelsRules::afterSave(QStringLiteral("OK"), Hand::noCore, std::nullopt), (Note{QStringLiteral("OK"), true}));
    EXPECT_EQ(ModelsRules::afterSave(QStringLiteral("OK"), Hand::failed, refused), (Note{*refused, false}));
    // An empty error falls back to the caller's sentence, so a failure never shows a blank note.
    EXPECT_EQ(ModelsRules::failure(QString(), QStringLiteral("Could not switch provider.")),
              (Note{QStringLiteral("Could not switch provider."), false}));

    // A connect the keyring did not keep: the provider is called active only when the core took it over.
    const QString cancelled = keyringLockedText();
    // The note passed in is a success, so the provider may be called active. The result is still
    // marked as not successful, because the key was not kept in the keyring.
    EXPECT_EQ(ModelsRules::connectedWithoutKeyring(QStringLiteral("Groq"), cancelled, Note{QStringLiteral("OK"), true}),
              (Note{QStringLiteral("Groq is active, but its key is only in the .env file: the keyring did not keep it. ")
                        + cancelled,
                    false}));
    // With a failed note the wording drops to saved, and the reason given by the core follows the
    // keyring text after a space.
    EXPECT_EQ(ModelsRules::connectedWithoutKeyring(QStringLiteral("Groq"), cancelled, Note{*refused, false}),
              (Note{QStringLiteral("Groq is saved, but its key is only in the .env file: the keyring did not keep it. ")
                        + cancelled + u' ' + *refused,
                    false}));
}

TEST(ModelsRules, ProbeNamesTheActiveProvidersRow)
{
    CapabilityResponse report;
    ProviderCapabilityRow groq;
    groq.provider = QStringLiteral("groq");
    groq.status = QStringLiteral("ok");
    ProviderCapabilityRow openai;
    openai.provider = QStringLiteral("openai");
    openai.status = QStringLiteral("limited");
    // The row asked for comes second and has a different status, so taking the first row would
    // give ok instead of limited.
    report.providers = {groq, openai};
    EXPECT_EQ(ModelsRules::probeSuffix(report, QStringLiteral("openai")), QStringLiteral("  \u00b7  Probe: limited"));
    // A report without the provider's row and no report at all read the same, so the suffix is
    // never empty in either case.
    EXPECT_EQ(ModelsRules::probeSuffix(report, QStringLiteral("xai")),
              QStringLiteral("  \u00b7  Probe: no capability row returned"));
    EXPECT_EQ(ModelsRules::probeSuffix(std::nullopt, QStringLiteral("xai")),
              QStringLiteral("  \u00b7  Probe: no capability row returned"));
}

} // namespace
} // namespace quorvanta
