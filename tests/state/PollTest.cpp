// The state poll and its loaders against the fake core: applying a good state, the silent failure, staleness,
// the batch of loads on every fifth refresh, and the loaders' own rules.

#include "StateFixture.h"
#include "support/Eventually.h"

#include "control/ReplyDecoder.h"

#include <accounts/ConnectionsStore.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// A copy of `object` with the value at a dotted key path replaced.
QJsonObject withValue(QJsonObject object, const QStringList &path, const QJsonValue &value)
{
    if (path.size() == 1) {
        object.insert(path.first(), value);
        return object;
    }
    object.insert(path.first(), withValue(object.value(path.first()).toObject(), path.mid(1), value));
    return object;
}

} // namespace

class Poll : public StateFixture
{
protected:
    void TearDown() override
    {
        StateFixture::TearDown();
        // The loops that were called off have seen it and ended.
        (void)controlCalls.awaitQuiet();
    }

    int stateRequests() const { return int(requestLines().count(QStringLiteral("GET /state"))); }

    // Waits for `n` more state requests to have been answered and applied.
    bool awaitStateRequests(int n)
    {
        const int target = stateRequests() + n;
        if (!eventually([&] { return stateRequests() >= target; }))
            return false;
        // Every call the core has seen so far has come back and been applied.
        return controlCalls.awaitEnded(QStringLiteral("/state"), controlCalls.started(QStringLiteral("/state")));
    }

    // Connects with a poll too slow to tick again, so that the test drives every further refresh by hand.
    bool connectWithManualTicks()
    {
        timing.pollInterval = std::chrono::hours(1);
        makeState();
        // The first refresh ends with its gateway load.
        return connect() && eventually([&] {
                   return state->conn().portfolioResearchPollTicks == 1 && state->providers().gateway.has_value();
               });
    }

    const QJsonObject good = wireFixture(QStringLiteral("state.get"));
};

TEST_F(Poll, AGoodReplyAppliesTheStateAndClearsTheBanner)
{
    AppState &s = makeState();
    s.setLastError(QStringLiteral("left by another operation"));
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return s.conn().state.has_value(); }));

    const StatePayload &applied = *s.conn().state;
    EXPECT_EQ(applied.version, "0.9.3");
    EXPECT_DOUBLE_EQ(applied.uptime_s, 3612.4);
    EXPECT_FALSE(s.conn().lastError.has_value());
    EXPECT_TRUE(s.conn().lastStateOK.has_value());
    EXPECT_FALSE(s.conn().bridgeStale);
    EXPECT_EQ(s.connections().llm(), (LLMConnection{QStringLiteral("anthropic"), QStringLiteral("claude-sonnet-4-5"), true}));
    EXPECT_EQ(s.conn().researchConcern, QStringLiteral("Price data for INFY is older than a day."));
    EXPECT_EQ(s.conn().concernHistory, QStringList{QStringLiteral("Price data for INFY is older than a day.")});
    EXPECT_FALSE(s.codex().codexSignedIn);
    EXPECT_TRUE(test::eventually([&] { return s.providers().gateway.has_value(); }));
    EXPECT_TRUE(requestLines().contains(QStringLiteral("GET /gateway/state")));

    // The ChatGPT sign-in marker in the data directory.
    QFile marker(QDir(core.dataDir()).filePath(QStringLiteral("codex_auth.json")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(test::eventually([&] { return s.codex().codexSignedIn; }));
}

// Any difference replaces the state, not only the LLM, mode, caps lock, version or news: uptime, the supervisor,
// the context and the counters are shown too. The same reply again changes nothing.
TEST_F(Poll, AnyChangedFieldReplacesTheStateAndAnIdenticalOneDoesNot)
{
    script({{QStringLiteral("/state"), reply(good)}});
    AppState &s = makeState();
    int stateChanges = 0;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) { stateChanges += f == AppState::Field::state; });
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return s.conn().state.has_value(); }));
    ASSERT_TRUE(awaitStateRequests(3));
    EXPECT_EQ(stateChanges, 1) << "an idle core's identical replies leave the state alone";

    const struct
    {
        QStringList path;
        QJsonValue value;
    } rows[] = {
        {{QStringLiteral("uptime_s")}, 3700.0},
        {{QStringLiteral("connected")}, false},
        {{QStringLiteral("positions"), QStringLiteral("open")}, 5},
        {{QStringLiteral("trades_today"), QStringLiteral("count")}, 3},
        {{QStringLiteral("rate"), QStringLiteral("per_sec")}, 4},
        {{QStringLiteral("supervisor"), QStringLiteral("calls")}, 43},
        {{QStringLiteral("context"), QStringLiteral("messages")}, 38},
        {{QStringLiteral("version")}, QStringLiteral("0.9.4")},
        {{QStringLiteral("llm"), QStringLiteral("model")}, QStringLiteral("claude-opus")},
        {{QStringLiteral("news"), QStringLiteral("coverage")}, 19},
    };
    QJsonObject current = good;
    for (const auto &row : rows) {
        current = withValue(current, row.path, row.value);
        const int before = stateChanges;
        script({{QStringLiteral("/state"), reply(current)}});
        EXPECT_TRUE(test::eventually([&] { return stateChanges > before; })) << row.path.join('.').toStdString();
        ASSERT_TRUE(awaitStateRequests(2));
        EXPECT_EQ(stateChanges, before + 1) << row.path.join('.').toStdString() << ": replaced once, then left alone";
    }
    EXPECT_DOUBLE_EQ(s.conn().state->uptime_s, 3700.0);
    ASSERT_TRUE(s.conn().state->supervisor.has_value());
    EXPECT_EQ(s.conn().state->supervisor->calls, 43);
    EXPECT_EQ(s.conn().state->context->messages, 38);
    EXPECT_EQ(s.conn().state->positions->open, 5);
    EXPECT_EQ(s.connections().llm().model, "claude-opus");
}

TEST_F(Poll, AFailedReplyShowsNothingAndKeepsTheLastState)
{
    // Far beyond the failures below however slowly they come: turning stale is a test of its own.
    timing.staleAfter = std::chrono::minutes(10);
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return s.conn().state.has_value(); }));
    const QJsonObject failures[] = {fault(500, QStringLiteral("boom")), fault(503, QStringLiteral("boom")),
                                    QJsonObject{{QStringLiteral("body"), QStringLiteral("{oops")}},
                                    QJsonObject{{QStringLiteral("close"), true}}};
    // The last good state is the one before the first failed poll: polls never overlap, so once a failing one
    // has reached the core, every good one before it has been handled.
    script({{QStringLiteral("/state"), failures[0]}});
    ASSERT_TRUE(awaitStateRequests(1));
    const StatePayload before = *s.conn().state;
    const QDateTime lastOK = *s.conn().lastStateOK;

    s.setLastError(QStringLiteral("banner from elsewhere"));
    for (const QJsonObject &failure : failures) {
        script({{QStringLiteral("/state"), failure}});
        ASSERT_TRUE(awaitStateRequests(2));
        EXPECT_EQ(*s.conn().state, before);
        EXPECT_EQ(s.conn().lastError, QStringLiteral("banner from elsewhere"));
        EXPECT_EQ(*s.conn().lastStateOK, lastOK);
        EXPECT_FALSE(s.conn().bridgeStale) << "well within the stale time";
    }
    EXPECT_EQ(s.connections().llm().providerName, "anthropic") << "mirrors the last stored state";
}

TEST_F(Poll, StaleAfterTheStaleTimeWithoutAGoodStateAndFreshAgainOnTheNext)
{
    // Long enough beside the 20 ms poll that two failed polls stay inside it on a loaded machine.
    timing.staleAfter = std::chrono::milliseconds(1500);
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return s.conn().lastStateOK.has_value(); }));

    script({{QStringLiteral("/state"), fault(500, QStringLiteral("boom"))}});
    ASSERT_TRUE(awaitStateRequests(2));
    EXPECT_FALSE(s.conn().bridgeStale) << "not yet past the stale time";
    EXPECT_TRUE(test::eventually([&] { return s.conn().bridgeStale; }));
    EXPECT_EQ(s.conn().connection, AppState::Conn::connected);

    script({});
    EXPECT_TRUE(test::eventually([&] { return !s.conn().bridgeStale; }));
}

TEST_F(Poll, NothingTurnsStaleBeforeTheFirstGoodStateOfACore)
{
    timing.staleAfter = std::chrono::milliseconds(50);
    script({{QStringLiteral("/state"), fault(500, QStringLiteral("boom"))}});
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(awaitStateRequests(10));
    EXPECT_FALSE(s.conn().bridgeStale);
    EXPECT_FALSE(s.conn().lastStateOK.has_value());
    EXPECT_FALSE(s.conn().state.has_value());
}

TEST_F(Poll, EveryFifthRefreshLoadsTheBatchAndOnlyInIPOModeTheIPOList)
{
    ASSERT_TRUE(connectWithManualTicks());
    AppState &s = *state;
    const QStringList batch{QStringLiteral("GET /portfolio/state"), QStringLiteral("GET /research/state"),
                            QStringLiteral("GET /profile"), QStringLiteral("GET /research/inputs"),
                            QStringLiteral("GET /providers/capability")};
    auto linesSince = [&](qsizetype from) { return requestLines().mid(from); };

    // Refreshes two to four: the state and the gateway only.
    qsizetype mark = core.requests().size();
    for (int tick = 2; tick <= 4; ++tick) {
        ASSERT_TRUE(awaitTask(s.refresh()));
        EXPECT_EQ(s.conn().portfolioResearchPollTicks, tick);
    }
    QStringList lines = linesSince(mark);
    EXPECT_EQ(lines.count(QStringLiteral("GET /state")), 3);
    EXPECT_EQ(lines.count(QStringLiteral("GET /gateway/state")), 3);
    EXPECT_EQ(lines.size(), 6) << lines.join(", ").toStdString();

    // The fifth: the batch, all of it answered before the refresh returns; the counter is back at 0.
    mark = core.requests().size();
    ASSERT_TRUE(awaitTask(s.refresh()));
    EXPECT_EQ(s.conn().portfolioResearchPollTicks, 0);
    lines = linesSince(mark);
    for (const QString &line : batch)
        EXPECT_EQ(lines.count(line), 1) << line.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("GET /ipo/list"))) << "stocks mode";
    EXPECT_TRUE(s.portfolio().portfolioSnapshot.has_value());
    EXPECT_TRUE(s.research().researchResponse.has_value());
    EXPECT_TRUE(s.providers().financialProfile.has_value());
    EXPECT_FALSE(s.research().pendingInputs.isEmpty());
    EXPECT_TRUE(s.providers().capability.has_value());
    EXPECT_FALSE(s.providers().capabilityBusy);
    const QJsonObject inputs = core.requests().at(mark + lines.indexOf(QStringLiteral("GET /research/inputs")));
    EXPECT_EQ(inputs.value(QStringLiteral("query")).toObject(),
              (QJsonObject{{QStringLiteral("status"), QStringLiteral("pending")}}));
    const QJsonObject capability = core.requests().at(mark + lines.indexOf(QStringLiteral("GET /providers/capability")));
    EXPECT_TRUE(capability.value(QStringLiteral("query")).toObject().isEmpty()) << "not forced";

    // The sixth: the gateway only again.
    mark = core.requests().size();
    ASSERT_TRUE(awaitTask(s.refresh()));
    EXPECT_EQ(linesSince(mark), (QStringList{QStringLiteral("GET /state"), QStringLiteral("GET /gateway/state")}));

    // The next batch in IPO mode: the IPO list, and no second capability request while a report is held.
    s.setResearchMode(ResearchMode::ipos);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(awaitTask(s.refresh()));
    mark = core.requests().size();
    ASSERT_TRUE(awaitTask(s.refresh()));
    lines = linesSince(mark);
    EXPECT_EQ(lines.count(QStringLiteral("GET /ipo/list")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("GET /providers/capability")), 0);
    EXPECT_TRUE(s.ipo().ipoList.has_value());
}

TEST_F(Poll, TheCounterMovesOnFailedRefreshesButNotWithoutAClient)
{
    AppState &s = makeState();
    ASSERT_TRUE(awaitTask(s.refresh()));
    EXPECT_EQ(s.conn().portfolioResearchPollTicks, 0) << "no client: nothing happens";
    EXPECT_TRUE(core.requests().isEmpty());

    script({{QStringLiteral("/state"), fault(500, QStringLiteral("boom"))}});
    timing.pollInterval = std::chrono::hours(1);
    state.reset();
    AppState &t = makeState();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return t.conn().portfolioResearchPollTicks == 1; }));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(awaitTask(t.refresh()));
    EXPECT_EQ(t.conn().portfolioResearchPollTicks, 0);
    EXPECT_TRUE(requestLines().contains(QStringLiteral("GET /portfolio/state"))) << "a failed state still loads the batch";
}

TEST_F(Poll, ConcernsFollowTheActiveSupervisorAndAreRememberedOnce)
{
    auto withConcern = [&](bool active, const QStringList &texts) {
        QJsonArray concerns;
        for (const QString &t : texts)
            concerns.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("k")}, {QStringLiteral("text"), t}});
        QJsonObject body = withValue(good, {QStringLiteral("supervisor"), QStringLiteral("active")}, active);
        return withValue(body, {QStringLiteral("supervisor"), QStringLiteral("concerns")}, concerns);
    };
    ASSERT_TRUE(connectWithManualTicks());
    AppState &s = *state;
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    const struct
    {
        bool active;
        QStringList concerns;
        std::optional<QString> expected;
        QStringList history;
    } rows[] = {
        {true, {b, a}, a, {QStringLiteral("Price data for INFY is older than a day."), a}},
        {true, {a}, a, {QStringLiteral("Price data for INFY is older than a day."), a}},
        {true, {b}, b, {QStringLiteral("Price data for INFY is older than a day."), a, b}},
        {false, {a}, std::nullopt, {QStringLiteral("Price data for INFY is older than a day."), a, b}},
        {true, {}, std::nullopt, {QStringLiteral("Price data for INFY is older than a day."), a, b}},
        {true, {a}, a, {QStringLiteral("Price data for INFY is older than a day."), a, b}},
    };
    for (const auto &row : rows) {
        script({{QStringLiteral("/state"), reply(withConcern(row.active, row.concerns))}});
        ASSERT_TRUE(awaitTask(s.refresh()));
        EXPECT_EQ(s.conn().researchConcern, row.expected);
        EXPECT_EQ(s.conn().concernHistory, row.history);
    }
}

TEST_F(Poll, LoadersReportThroughTheirOwnFields)
{
    ASSERT_TRUE(connectWithManualTicks());
    AppState &s = *state;

    // Capability: unforced with a report held asks nothing; forced always asks; failures show, cancelled or not.
    ASSERT_TRUE(awaitTask(s.loadCapability(false)));
    ASSERT_TRUE(s.providers().capability.has_value());
    qsizetype mark = core.requests().size();
    ASSERT_TRUE(awaitTask(s.loadCapability(false)));
    EXPECT_EQ(core.requests().size(), mark);
    ASSERT_TRUE(awaitTask(s.loadCapability(true)));
    ASSERT_EQ(core.requests().size(), mark + 1);
    EXPECT_EQ(core.requests().last().value(QStringLiteral("query")).toObject().value(QStringLiteral("force")), "1");
    script({{QStringLiteral("/providers/capability"), fault(500, QStringLiteral("boom"))}});
    ASSERT_TRUE(awaitTask(s.loadCapability(true)));
    EXPECT_EQ(s.providers().capabilityError, QStringLiteral("control API returned HTTP 500: boom"));
    EXPECT_TRUE(s.providers().capability.has_value());
    EXPECT_FALSE(s.providers().capabilityBusy);

    // IPO list: ok false without a detail keeps the list and says so; busy only for the first load.
    script({});
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    ASSERT_TRUE(s.ipo().ipoList.has_value());
    const qsizetype offerings = s.ipo().ipoList->offerings.size();
    bool busyRaised = false;
    QObject watcher; // ends the connection with the locals it captures
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) {
        busyRaised = busyRaised || (f == AppState::Field::ipoListBusy && s.ipo().ipoListBusy);
    });
    script({{QStringLiteral("/ipo/list"),
             reply(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("offerings"), QJsonArray{}}})}});
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    EXPECT_EQ(s.ipo().ipoError, QStringLiteral("The IPO registry could not be loaded."));
    EXPECT_EQ(s.ipo().ipoList->offerings.size(), offerings);
    EXPECT_FALSE(busyRaised);
    script({{QStringLiteral("/ipo/list"), fault(429, QStringLiteral("boom"))}});
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    EXPECT_EQ(s.ipo().ipoError, QStringLiteral("boom"));

    // Research: the list's failure in its own field, a dossier's in the banner, an empty subject's nowhere.
    script({{QStringLiteral("/research/state"), fault(500, QStringLiteral("boom"))}});
    ASSERT_TRUE(awaitTask(s.loadResearch(std::nullopt)));
    EXPECT_EQ(s.research().researchListError, QStringLiteral("control API returned HTTP 500: boom"));
    s.setLastError(std::nullopt);
    ASSERT_TRUE(awaitTask(s.loadResearch(QString())));
    EXPECT_FALSE(s.conn().lastError.has_value());
    ASSERT_TRUE(awaitTask(s.loadResearch(QStringLiteral("TCS"))));
    EXPECT_EQ(s.conn().lastError, QStringLiteral("control API returned HTTP 500: boom"));
    script({});
    ASSERT_TRUE(awaitTask(s.loadResearch(QString())));
    EXPECT_TRUE(s.research().researchResponse.has_value()) << "an empty subject stores the list";
    EXPECT_FALSE(s.research().researchListError.has_value());
    EXPECT_FALSE(s.research().researchDetail.has_value());
    ASSERT_TRUE(awaitTask(s.loadResearch(QStringLiteral("TCS"))));
    EXPECT_TRUE(s.research().researchDetail.has_value());
    EXPECT_EQ(core.requests().last().value(QStringLiteral("query")).toObject().value(QStringLiteral("subject")), "TCS");

    // Pending inputs for a subject come back without touching the stored list.
    const QList<ResearchInput> stored = s.research().pendingInputs;
    const std::optional<QList<ResearchInput>> forSubject = awaitTask(s.loadPendingInputs(QStringLiteral("TCS")));
    ASSERT_TRUE(forSubject.has_value());
    EXPECT_FALSE(forSubject->isEmpty());
    EXPECT_EQ(s.research().pendingInputs, stored);
    EXPECT_EQ(core.requests().last().value(QStringLiteral("query")).toObject(),
              (QJsonObject{{QStringLiteral("status"), QStringLiteral("pending")}, {QStringLiteral("subject"), QStringLiteral("TCS")}}));
    script({{QStringLiteral("/research/inputs"), fault(500, QStringLiteral("boom"))}});
    const std::optional<QList<ResearchInput>> failed = awaitTask(s.loadPendingInputs(QStringLiteral("TCS")));
    ASSERT_TRUE(failed.has_value());
    EXPECT_TRUE(failed->isEmpty());
}

// The IPO list is asked for again and again while it shows: the same list is not applied again, a failure in
// between still goes with the next good reply, and a list put in place by other means is not mistaken for it.
TEST_F(Poll, AnUnchangedIpoListIsNotAppliedAgain)
{
    ASSERT_TRUE(connectWithManualTicks());
    AppState &s = *state;
    int applied = 0;
    QObject watcher;
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) { applied += f == AppState::Field::ipoList; });
    const auto asked = [&] { return requestLines().count(QStringLiteral("GET /ipo/list")); };
    const QJsonObject empty{{QStringLiteral("ok"), true}, {QStringLiteral("offerings"), QJsonArray{}}};

    script({});
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    ASSERT_TRUE(s.ipo().ipoList.has_value());
    const qsizetype offerings = s.ipo().ipoList->offerings.size();
    ASSERT_GT(offerings, 0);
    EXPECT_EQ(applied, 1);

    const qsizetype before = asked();
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    EXPECT_EQ(asked(), before + 1) << "still asked";
    EXPECT_EQ(applied, 1) << "the same list again";

    // A failure and a refusal are shown; the same good list after either clears them without being applied.
    const struct
    {
        const char *name;
        QJsonObject failing;
        QString error;
    } breaks[] = {
        {"transport", fault(429, QStringLiteral("boom")), QStringLiteral("boom")},
        {"refusal", reply(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("offerings"), QJsonArray{}}}),
         QStringLiteral("The IPO registry could not be loaded.")},
    };
    for (const auto &b : breaks) {
        SCOPED_TRACE(b.name);
        script({{QStringLiteral("/ipo/list"), b.failing}});
        ASSERT_TRUE(awaitTask(s.loadIPOList()));
        EXPECT_EQ(s.ipo().ipoError, b.error);
        EXPECT_EQ(s.ipo().ipoList->offerings.size(), offerings);
        script({});
        ASSERT_TRUE(awaitTask(s.loadIPOList()));
        EXPECT_FALSE(s.ipo().ipoError.has_value());
        EXPECT_EQ(s.ipo().ipoList->offerings.size(), offerings);
    }
    EXPECT_EQ(applied, 2) << "only the list after the refusal is applied again (a refusal is never the list shown)";

    // Another list put in place: the core's list is applied over it, then a changed one once.
    s.setIpoListForTesting(IPOListResponse{true, {}, std::nullopt});
    applied = 0;
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(s.ipo().ipoList->offerings.size(), offerings) << "the poll's fingerprint outlived the field";
    script({{QStringLiteral("/ipo/list"), reply(empty)}});
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    EXPECT_EQ(applied, 2);
    EXPECT_TRUE(s.ipo().ipoList->offerings.isEmpty());
}

TEST_F(Poll, LoadersWithoutAClientChangeNothing)
{
    AppState &s = makeState();
    ASSERT_TRUE(awaitTask(s.loadCapability(true)));
    ASSERT_TRUE(awaitTask(s.loadIPOList()));
    ASSERT_TRUE(awaitTask(s.loadResearch(std::nullopt)));
    ASSERT_TRUE(awaitTask(s.loadGatewayState(std::nullopt)));
    const std::optional<QList<ResearchInput>> inputs = awaitTask(s.loadPendingInputs(QStringLiteral("TCS")));
    ASSERT_TRUE(inputs.has_value());
    EXPECT_TRUE(inputs->isEmpty());
    EXPECT_FALSE(s.providers().capabilityBusy);
    EXPECT_FALSE(s.providers().capabilityError.has_value());
    EXPECT_FALSE(s.ipo().ipoListBusy);
    EXPECT_TRUE(core.requests().isEmpty());
}

// Calling the poll off mid-refresh: the request in flight ends as a cancellation, nothing is shown, and no
// further request follows.
TEST_F(Poll, CancellingThePollCallsOffItsRequestInFlight)
{
    script({{QStringLiteral("/state"), QJsonObject{{QStringLiteral("delay"), 2.0}}}});
    AppState &s = makeState();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(test::eventually([&] { return stateRequests() >= 1; }));
    const AppState::TaskHandle first = *s.conn().pollTask;
    s.startPolling(); // replaces the loop: the old one is called off
    EXPECT_TRUE(first.cancel.isCancelled());
    EXPECT_NE(*s.conn().pollTask, first);
    AppState::TaskHandle second = *s.conn().pollTask;
    second.cancel.cancel();
    ASSERT_TRUE(controlCalls.awaitIdle(QStringLiteral("/state"))) << "the request in flight never ended";
    // Counted where the calls begin: the core may read a request the client has already given up on some time
    // after the call ended, so its log can still grow by one here without anything further being sent.
    const int begun = controlCalls.started(QStringLiteral("/state"));
    QTest::qWait(300); // a time in which nothing may happen: no further request is sent
    EXPECT_EQ(controlCalls.started(QStringLiteral("/state")), begun);
    EXPECT_FALSE(s.conn().state.has_value());
    EXPECT_FALSE(s.conn().lastError.has_value());
    EXPECT_FALSE(s.conn().bridgeStale);
}

// The research list's replies, small and large enough to be digested and decoded on the decoder thread.
class PollChangedReplies : public Poll, public ::testing::WithParamInterface<qsizetype>
{
protected:
    QJsonObject researchList(int evidence) const
    {
        QJsonObject list{{"ok", true}, {"evidence_count", evidence}};
        if (GetParam() > 0)
            list.insert(QStringLiteral("subject"), QString(GetParam(), QLatin1Char('x')));
        return list;
    }
};

INSTANTIATE_TEST_SUITE_P(ReplySizes, PollChangedReplies, ::testing::Values(qsizetype(0), offThreadDecodeBytes + 4096),
                         [](const auto &info) { return info.param > 0 ? std::string("large") : std::string("small"); });

// An idle core answers the same gateway, research list and pending inputs batch after batch: nothing is applied
// again and nobody is notified. A changed reply is applied once; and a reply equal to the poll's last one is
// applied again when another load has replaced the field meanwhile.
TEST_P(PollChangedReplies, TheBatchAppliesOnlyRepliesThatChanged)
{
    const QJsonObject listA = researchList(1);
    const QJsonObject listB = researchList(2);
    script({{QStringLiteral("/research/state"), reply(listA)}});
    ASSERT_TRUE(connectWithManualTicks());
    AppState &s = *state;
    QMap<AppState::Field, int> notified;
    QObject watcher;
    QObject::connect(&s, &AppState::changed, &watcher, [&](AppState::Field f) { ++notified[f]; });
    // Refreshes up to and including the next one that loads the batch.
    auto batch = [&] {
        for (int i = 0; i < 5; ++i) {
            if (!awaitTask(s.refresh()))
                return false;
            if (s.conn().portfolioResearchPollTicks == 0)
                return true;
        }
        return false;
    };
    using F = AppState::Field;
    const F watched[] = {F::state, F::gateway, F::researchResponse, F::pendingInputs};

    ASSERT_TRUE(batch()); // the first batch applies the list and the inputs
    EXPECT_EQ(notified.value(F::researchResponse), 1);
    EXPECT_EQ(notified.value(F::pendingInputs), 1);
    EXPECT_EQ(s.research().researchResponse->evidence_count, 1);
    const qsizetype inputCount = s.research().pendingInputs.size();
    ASSERT_GT(inputCount, 0);

    notified.clear();
    const qsizetype mark = core.requests().size();
    ASSERT_TRUE(batch());
    for (F f : watched)
        EXPECT_EQ(notified.value(f), 0) << "field " << int(f) << ": the same reply again";
    EXPECT_EQ(requestLines().mid(mark).count(QStringLiteral("GET /research/state")), 1) << "still asked";
    EXPECT_EQ(s.research().researchResponse->evidence_count, 1);
    EXPECT_EQ(s.research().pendingInputs.size(), inputCount);
    EXPECT_TRUE(s.conn().lastStateOK.has_value());
    EXPECT_FALSE(s.conn().bridgeStale);

    // A changed list: applied once.
    script({{QStringLiteral("/research/state"), reply(listB)}});
    notified.clear();
    ASSERT_TRUE(batch());
    EXPECT_EQ(notified.value(F::researchResponse), 1);
    EXPECT_EQ(s.research().researchResponse->evidence_count, 2);

    // Another load puts list A in place; the poll's next B is B again to it, but not to the field: applied.
    script({{QStringLiteral("/research/state"), reply(listA)}});
    ASSERT_TRUE(awaitTask(s.loadResearch(std::nullopt)));
    ASSERT_EQ(s.research().researchResponse->evidence_count, 1);
    script({{QStringLiteral("/research/state"), reply(listB)}});
    ASSERT_TRUE(batch());
    EXPECT_EQ(s.research().researchResponse->evidence_count, 2) << "the poll's fingerprint outlived the field";

    // A failed list is reported as before, and the next good one clears it.
    script({{QStringLiteral("/research/state"), fault(500, QStringLiteral("registry down"))}});
    ASSERT_TRUE(batch());
    EXPECT_TRUE(s.research().researchListError.has_value());
    script({{QStringLiteral("/research/state"), reply(listB)}});
    ASSERT_TRUE(batch());
    EXPECT_FALSE(s.research().researchListError.has_value());
    EXPECT_EQ(s.research().researchResponse->evidence_count, 2);
}
