// IPO operations against the fake core: current issues, registry search, open, state, refresh and restart.
#include "StateFixture.h"

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

const QString kCurrent = QStringLiteral("GET /ipo/current");
const QString kDiscover = QStringLiteral("POST /ipo/discover");
const QString kOpen = QStringLiteral("POST /ipo/open");
const QString kState = QStringLiteral("GET /ipo/state");
const QString kRefresh = QStringLiteral("POST /ipo/refresh");
const QString kRestart = QStringLiteral("POST /ipo/restart");
const QString kChat = QStringLiteral("POST /chat");

// Both ids are optional so that a case can tell an absent id from one that is present but empty.
// The name is fixed because no check here depends on it.
IPOCandidate candidate(std::optional<QString> offeringID, std::optional<QString> offeringKey)
{
    IPOCandidate c;
    c.offeringID = std::move(offeringID);
    c.offeringKey = std::move(offeringKey);
    c.canonicalName = QStringLiteral("Kaveri Agro Foods");
    return c;
}

} // namespace

class IPOOps : public StateFixture
{};

TEST_F(IPOOps, CurrentIssuesAndRegistrySearch)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    ASSERT_TRUE(awaitTask(s.loadCurrentIPOs()));
    ASSERT_TRUE(s.ipo().ipoCurrent.has_value());
    EXPECT_TRUE(s.ipo().ipoCurrent->ok);
    EXPECT_FALSE(s.ipo().ipoCurrentBusy);

    // A failed load reports the HTTP status followed by the reply's detail text, and it must not
    // throw away the list that the first load stored.
    script({{kCurrent, reply(QJsonObject{{"detail", "boom"}}, 500)}});
    ASSERT_TRUE(awaitTask(s.loadCurrentIPOs()));
    EXPECT_EQ(s.ipo().ipoError, "control API returned HTTP 500: boom");
    EXPECT_TRUE(s.ipo().ipoCurrent.has_value()) << "the last list stays";

    // A blank search: a message, nothing sent.
    ASSERT_TRUE(awaitTask(s.searchIPOs(QStringLiteral("  \n"))));
    EXPECT_EQ(s.ipo().ipoError, "Enter an issuer or IPO name.");
    // A count of zero shows that the text is trimmed and judged before a request is made: two
    // spaces and a newline trim to nothing.
    EXPECT_EQ(countOf(kDiscover), 0);

    ASSERT_TRUE(awaitTask(s.searchIPOs(QStringLiteral(" sahyadri "))));
    // The whole body is compared, so an untrimmed query or an additional key would both fail here.
    EXPECT_EQ(bodyOf(requestsTo(kDiscover).last()), (QJsonObject{{"query", "sahyadri"}}));
    EXPECT_FALSE(s.ipo().ipoError.has_value()) << "a search clears the older message";
    ASSERT_TRUE(s.ipo().ipoDiscovery.has_value());
    EXPECT_FALSE(s.ipo().ipoSearchBusy);

    // The first reply carries no detail and gets the built-in sentence; the second one's detail is
    // shown word for word.
    const struct
    {
        QJsonObject reply;
        const char *message;
    } refusals[] = {{QJsonObject{{"ok", false}}, "No IPO registry could answer this search."},
                    {QJsonObject{{"ok", false}, {"detail", "Registries unreachable."}}, "Registries unreachable."}};
    for (const auto &r : refusals) {
        // The outer reply is the fixture's helper that wraps a body as a canned answer; the inner
        // one is the field of this row.
        script({{kDiscover, reply(r.reply)}});
        ASSERT_TRUE(awaitTask(s.searchIPOs(QStringLiteral("kaveri"))));
        EXPECT_EQ(s.ipo().ipoError, r.message);
        ASSERT_TRUE(s.ipo().ipoDiscovery.has_value()) << "a refusal is still stored";
        EXPECT_FALSE(s.ipo().ipoDiscovery->ok);
    }

    // Without a client the search ends with its own message, which replaces the registry refusal
    // left by the loop.
    s.setClientForTesting(std::nullopt);
    ASSERT_TRUE(awaitTask(s.searchIPOs(QStringLiteral("kaveri"))));
    EXPECT_EQ(s.ipo().ipoError, "The local core is still starting.");
}

TEST_F(IPOOps, OpeningAnIPO)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // The search comes first so that ipoDiscovery holds a result; otherwise the later check that
    // opening dismisses it would pass without proving anything.
    ASSERT_TRUE(awaitTask(s.searchIPOs(QStringLiteral("sahyadri"))));
    auto busy = watch(AppState::Field::ipoMutationBusy);
    ASSERT_TRUE(awaitTask(s.openIPO(QStringLiteral(" sahyadri "), std::nullopt)));
    EXPECT_EQ(bodyOf(requestsTo(kOpen).last()), (QJsonObject{{"query", "sahyadri"}})) << "no candidate key";
    EXPECT_EQ(s.ipo().ipoOpenOfferingID, "ipo_7f3a");
    ASSERT_TRUE(s.ipo().ipoDetail.has_value());
    EXPECT_FALSE(s.ipo().ipoDiscovery.has_value()) << "the search results are dismissed";
    EXPECT_EQ(countOf(kCurrent), 1) << "the current issues are reloaded";
    EXPECT_FALSE(s.ipo().ipoMutationBusy);
    // Two changes mean that the flag went up once and came down once over the whole opening, the
    // reload of the current issues included.
    EXPECT_EQ(busy->count, 2);
    // The request log also holds the search, so it is cut down to the two lines whose order
    // matters: the list is reloaded after the open request, not before it.
    QStringList order;
    for (const QString &line : requestLines())
        if (line == kOpen || line == kCurrent)
            order << line;
    EXPECT_EQ(order, (QStringList{kOpen, kCurrent}));

    // The offering id: the reply's offering, else the candidate's id, else its key; a found empty one is final.
    const QJsonObject noOffering{{"ok", true}};
    // The scripted reply has no offering, so the id must come from the candidate. In the second
    // row the id is present but empty: SME-KAVERI is not tried and the result is the same as
    // without a candidate. In the last row the id is absent, so the key is used.
    const struct
    {
        const char *name;
        std::optional<IPOCandidate> candidate;
        std::optional<QString> opened;
    } rows[] = {
        {"no offering, no candidate", std::nullopt, std::nullopt},
        {"empty candidate id before a key", candidate(QString(), QStringLiteral("SME-KAVERI")), std::nullopt},
        {"candidate id", candidate(QStringLiteral("ipo_kav"), QStringLiteral("SME-KAVERI")), QStringLiteral("ipo_kav")},
        {"candidate key", candidate(std::nullopt, QStringLiteral("SME-KAVERI")), QStringLiteral("SME-KAVERI")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The opening above and the rows before this one may leave an id behind. Clearing it makes
        // the value checked below the result of this row alone.
        s.setIpoOpenOfferingID(std::nullopt);
        script({{kOpen, reply(noOffering)}});
        ASSERT_TRUE(awaitTask(s.openIPO(QStringLiteral("kaveri"), row.candidate)));
        EXPECT_EQ(s.ipo().ipoOpenOfferingID, row.opened);
        // The two rows that end in an error run first, so an empty message in the later rows also
        // shows that a successful opening clears the old one.
        if (row.opened) {
            EXPECT_FALSE(s.ipo().ipoError.has_value());
        } else {
            EXPECT_EQ(s.ipo().ipoError, "The core opened the IPO without returning an offering_id.");
            ASSERT_TRUE(s.ipo().ipoDetail && s.ipo().ipoDetail->offering) << "the shown dossier is left as it was";
            // This is still the dossier of the first opening: the rows that reach this branch come
            // before those that succeed.
            EXPECT_EQ(s.ipo().ipoDetail->offering->id, "ipo_7f3a");
        }
        if (row.candidate) {
            EXPECT_TRUE(bodyOf(requestsTo(kOpen).last()).value(QStringLiteral("candidate")).isObject());
        }
        EXPECT_FALSE(s.ipo().ipoMutationBusy);
    }

    // A refusal without a detail falls back to a sentence of its own, different from the one for a
    // missing offering id.
    script({{kOpen, reply(QJsonObject{{"ok", false}})}});
    ASSERT_TRUE(awaitTask(s.openIPO(QStringLiteral("kaveri"), std::nullopt)));
    EXPECT_EQ(s.ipo().ipoError, "The IPO could not be opened.");

    // Blank: nothing at all.
    const qsizetype opens = countOf(kOpen);
    ASSERT_TRUE(awaitTask(s.openIPO(QStringLiteral("  "), std::nullopt)));
    EXPECT_EQ(countOf(kOpen), opens);
    s.setClientForTesting(std::nullopt);
    ASSERT_TRUE(awaitTask(s.openIPO(QStringLiteral("kaveri"), std::nullopt)));
    EXPECT_EQ(s.ipo().ipoError, "The local core is still starting.");
}

TEST_F(IPOOps, DossierState)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // The watch starts before the first load, so its count covers all three kinds of load below:
    // good, refused and failed.
    auto busy = watch(AppState::Field::ipoDetailBusy);
    ASSERT_TRUE(awaitTask(s.loadIPOState(QStringLiteral("ipo_7f3a"), true)));
    EXPECT_EQ(queryOf(requestsTo(kState).last()), (QJsonObject{{"offering_id", "ipo_7f3a"}}));
    ASSERT_TRUE(s.ipo().ipoDetail.has_value());
    EXPECT_EQ(busy->count, 2);

    // Refused: the message, and the dossier on screen stays.
    script({{kState, reply(QJsonObject{{"ok", false}})}});
    ASSERT_TRUE(awaitTask(s.loadIPOState(QStringLiteral("ipo_7f3a"), false)));
    EXPECT_EQ(s.ipo().ipoError, "The IPO state could not be loaded.");
    // ipoDetail is read without a new check. That rests on the assertion after the first load and
    // on a refusal leaving the value in place.
    EXPECT_EQ(s.ipo().ipoDetail->offering->id, "ipo_7f3a");

    // Without show busy the flag is never touched, whatever happens.
    script({{kState, reply(QJsonObject{{"detail", "boom"}}, 500)}});
    ASSERT_TRUE(awaitTask(s.loadIPOState(QStringLiteral("ipo_7f3a"), false)));
    EXPECT_EQ(s.ipo().ipoError, "control API returned HTTP 500: boom");
    // Still the two changes of the first load: the refused and the failed load, both made without
    // show busy, added none.
    EXPECT_EQ(busy->count, 2);

    // A good load clears the message.
    script({});
    ASSERT_TRUE(awaitTask(s.loadIPOState(QStringLiteral("ipo_7f3a"), false)));
    EXPECT_FALSE(s.ipo().ipoError.has_value());
}

TEST_F(IPOOps, RefreshAndRestart)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    s.setLastError(std::nullopt);
    // The result arrives in an optional, so comparing with an engaged true fails on an empty
    // result as well as on false.
    EXPECT_EQ(awaitTask(s.refreshIPOSources(QStringLiteral("ipo_7f3a"))), std::optional(true));
    EXPECT_EQ(bodyOf(requestsTo(kRefresh).last()), (QJsonObject{{"offering_id", "ipo_7f3a"}}));
    EXPECT_TRUE(s.ipo().ipoDetail.has_value());
    EXPECT_FALSE(s.ipo().ipoMutationBusy);

    // The two operations share their outcome on a refusal: false, a message of their own and a
    // lowered busy flag. The bool picks the method to call.
    const struct
    {
        QString line;
        bool restart;
        const char *refusal;
    } ops[] = {{kRefresh, false, "The IPO sources could not be refreshed."},
               {kRestart, true, "The IPO dossier could not be restarted."}};
    for (const auto &op : ops) {
        script({{op.line, reply(QJsonObject{{"ok", false}})}});
        const auto done = op.restart ? awaitTask(s.restartIPODossier(QStringLiteral("ipo_7f3a")))
                                     : awaitTask(s.refreshIPOSources(QStringLiteral("ipo_7f3a")));
        EXPECT_EQ(done, std::optional(false));
        EXPECT_EQ(s.ipo().ipoError, op.refusal);
        EXPECT_FALSE(s.ipo().ipoMutationBusy);
    }

    // Restarting the offering whose run is active stops the run, even when the core refuses.
    script({{kChat, QJsonObject{{"status", 200}, {"delay", 0.4}}}, {kRestart, reply(QJsonObject{{"ok", false}})}});
    // The run is started but not awaited. Its chat reply is held back for 0.4 s, so the restart
    // below meets a run that is still active.
    auto run = s.runIPOAnalysis(QStringLiteral("ipo_7f3a"), QStringLiteral("Sahyadri"), 12);
    EXPECT_EQ(awaitTask(s.restartIPODossier(QStringLiteral("ipo_7f3a"))), std::optional(false));
    // The marker is gone although the restart returned false, so the run is stopped regardless of
    // the core's answer.
    EXPECT_FALSE(s.ipo().ipoRunOfferingID.has_value());
    // The stopped run is awaited before the next script is set, so that its remaining requests
    // cannot use up replies meant for the next step.
    ASSERT_TRUE(awaitTask(std::move(run)));
    // One chat out of a limit of 12: the stopped run sends no further turn once its pending
    // request has finished.
    EXPECT_EQ(countOf(kChat), 1);

    // A restart that goes through clears the run's message.
    script({{kChat, QJsonObject{{"status", 500}, {"body", ""}}}});
    // The script now names the chat alone, which drops the refusal set for the restart before. The
    // run fails and leaves a message, and the restart after it succeeds.
    ASSERT_TRUE(awaitTask(s.runIPOAnalysis(QStringLiteral("ipo_7f3a"), QStringLiteral("Sahyadri"), 12)));
    ASSERT_TRUE(s.ipo().ipoRunError.has_value());
    EXPECT_EQ(awaitTask(s.restartIPODossier(QStringLiteral("ipo_7f3a"))), std::optional(true));
    EXPECT_FALSE(s.ipo().ipoRunError.has_value());

    // Another offering's run is left alone.
    script({{kChat, QJsonObject{{"status", 200}, {"delay", 0.4}}}});
    auto other = s.runIPOAnalysis(QStringLiteral("ipo_other"), QStringLiteral("Other"), 1);
    EXPECT_EQ(awaitTask(s.restartIPODossier(QStringLiteral("ipo_7f3a"))), std::optional(true));
    // The marker names the offering being run. Restarting ipo_7f3a compares unequal to ipo_other
    // and so must not clear it.
    EXPECT_EQ(s.ipo().ipoRunOfferingID, "ipo_other");
    ASSERT_TRUE(awaitTask(std::move(other)));

    // With no client both operations return false and leave the busy flag down, so the page is not
    // left locked.
    s.setClientForTesting(std::nullopt);
    EXPECT_EQ(awaitTask(s.refreshIPOSources(QStringLiteral("ipo_7f3a"))), std::optional(false));
    EXPECT_EQ(awaitTask(s.restartIPODossier(QStringLiteral("ipo_7f3a"))), std::optional(false));
    EXPECT_FALSE(s.ipo().ipoMutationBusy);
}
