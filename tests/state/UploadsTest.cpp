// Research uploads and the planning computation against the fake core: a 400 reply is a result, other
// failures come back as the error, and without a client nothing is sent.
#include "StateFixture.h"

#include <limits>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

// These request lines serve both as script keys and as the filter for what the fake core received,
// so a scripted reply and the later count or body check name the same route.
const QString kInput = QStringLiteral("POST /research/input");
const QString kStatements = QStringLiteral("POST /fundamentals/statements");
const QString kMacro = QStringLiteral("POST /research/macro");
const QString kPlanning = QStringLiteral("POST /planning");

// The first test compares the encoded body key by key, so another encoded field set here must also
// be added to that expectation.
ResearchInputSubmit valueAnswer()
{
    ResearchInputSubmit input;
    input.input_id = 41;
    input.mode = QStringLiteral("value");
    input.value = 83500.0;
    return input;
}

// Unlike the research input, this body is not compared in these tests; they look only at how the
// reply is classified.
StatementsIngestRequest statements()
{
    StatementsIngestRequest r;
    r.csv = QStringLiteral("period,revenue\nFY26,100\n");
    r.symbol = QStringLiteral("TCS");
    r.exchange = QStringLiteral("NSE");
    return r;
}

MacroSheetRequest macroSheet()
{
    MacroSheetRequest r;
    r.subject = QStringLiteral("TCS");
    r.drivers = {{QStringLiteral("repo_rate"), 6.5}};
    return r;
}

} // namespace

class Uploads : public StateFixture
{};

// All three routes get the same refusal body, and between them the checks cover ok, errorCode and
// detail. A 400 therefore has to be decoded into the result type rather than turned into an error.
TEST_F(Uploads, RefusalsWithStatus400AreResults)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    const QJsonObject refused{{"ok", false}, {"error_code", "upload_empty"}, {"detail", "The file is empty."}};
    script({{kInput, reply(refused, 400)}, {kStatements, reply(refused, 400)}, {kMacro, reply(refused, 400)}});

    // Two layers are unwrapped here. The outer one is empty when awaiting gave no answer at all,
    // the inner one holds either the decoded result or a ControlError.
    const auto input = awaitTask(s.submitResearchInput(valueAnswer()));
    ASSERT_TRUE(input && input->has_value());
    EXPECT_FALSE((*input)->ok);
    EXPECT_EQ((*input)->errorCode, "upload_empty");
    // Whole-object equality also rejects extra keys, so a member left unset must be left out of
    // the body and not written as null.
    EXPECT_EQ(bodyOf(requestsTo(kInput).last()),
              (QJsonObject{{"input_id", 41}, {"mode", "value"}, {"value", 83500.0}}));

    const auto ingested = awaitTask(s.ingestStatements(statements()));
    ASSERT_TRUE(ingested && ingested->has_value());
    EXPECT_EQ((*ingested)->errorCode, "upload_empty");

    const auto macro = awaitTask(s.submitMacroSheet(macroSheet()));
    ASSERT_TRUE(macro && macro->has_value());
    EXPECT_EQ((*macro)->detail, "The file is empty.");
    EXPECT_FALSE(s.conn().lastError.has_value()) << "the sheets show their own results";

    // Accepted replies.
    script({});
    // The empty script drops the refusals, so the fake core's own reply answers and "resolved"
    // comes from there.
    const auto accepted = awaitTask(s.submitResearchInput(valueAnswer()));
    ASSERT_TRUE(accepted && accepted->has_value());
    EXPECT_TRUE((*accepted)->ok);
    EXPECT_EQ((*accepted)->status, "resolved");
}

TEST_F(Uploads, OtherFailuresComeBackAsTheError)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // Each route fails in a different way: a 503 becomes the busy kind, a 500 keeps the body's
    // detail, and a 200 fails later, while its body is decoded.
    script({{kInput, reply(QJsonObject{{"detail", "busy"}}, 503)},
            {kStatements, reply(QJsonObject{{"detail", "boom"}}, 500)},
            {kMacro, reply(QJsonObject{{"ok", "no"}}, 200)}});

    const auto input = awaitTask(s.submitResearchInput(valueAnswer()));
    ASSERT_TRUE(input && !input->has_value());
    ASSERT_TRUE(input->error().bridge());
    EXPECT_EQ(input->error().bridge()->kind(), BridgeError::Kind::busy);

    const auto ingested = awaitTask(s.ingestStatements(statements()));
    ASSERT_TRUE(ingested && !ingested->has_value());
    EXPECT_EQ(ingested->error().message(), "control API returned HTTP 500: boom");

    const auto macro = awaitTask(s.submitMacroSheet(macroSheet()));
    ASSERT_TRUE(macro && !macro->has_value());
    ASSERT_TRUE(macro->error().bridge());
    // The status was 200, but "ok" holds the string "no" where a boolean belongs. That must be a
    // decoding error and not be read as false.
    EXPECT_EQ(macro->error().bridge()->kind(), BridgeError::Kind::decoding);
    // The caller already holds the error, so the connection's shared error stays empty.
    EXPECT_FALSE(s.conn().lastError.has_value());
}

TEST_F(Uploads, WithoutAClientEachFailsAtOnceSendingNothing)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));
    // The client is handed over first and then taken away, which leaves its absence as the one
    // difference from the other tests.
    s.setClientForTesting(std::nullopt);
    // A failed ASSERT inside this lambda returns from the lambda only, so the remaining calls are
    // still tried.
    const auto expectStarting = [](const ControlError &error) {
        ASSERT_TRUE(error.bridge());
        EXPECT_EQ(error.bridge()->kind(), BridgeError::Kind::transport);
        EXPECT_EQ(error.bridge()->text(), "The local core is still starting.");
        // message() puts a prefix for the transport kind before text(), which is why both are
        // compared.
        EXPECT_EQ(error.message(), "Could not reach the local core: The local core is still starting.");
    };
    const auto input = awaitTask(s.submitResearchInput(valueAnswer()));
    ASSERT_TRUE(input && !input->has_value());
    expectStarting(input->error());
    const auto ingested = awaitTask(s.ingestStatements(statements()));
    ASSERT_TRUE(ingested && !ingested->has_value());
    expectStarting(ingested->error());
    const auto macro = awaitTask(s.submitMacroSheet(macroSheet()));
    ASSERT_TRUE(macro && !macro->has_value());
    expectStarting(macro->error());
    const auto planning = awaitTask(s.computePlanning(QStringLiteral("kelly_fraction"), {}));
    ASSERT_TRUE(planning && !planning->has_value());
    expectStarting(planning->error());
    // Counting comes after all four calls, and the streamed request line tells which route was
    // reached.
    for (const QString &line : {kInput, kStatements, kMacro, kPlanning})
        EXPECT_EQ(countOf(line), 0) << line.toStdString();
}

TEST_F(Uploads, PlanningComputation)
{
    AppState &s = makeState();
    ASSERT_TRUE(handCoreClient(CoreRunBy::state));

    // The operation's own "op" wins over one among the fields.
    const QJsonObject fields{{"op", "position_size"}, {"win_rate", 0.55}, {"payoff", QJsonArray{1, 2}}};
    // "position_size" among the fields is replaced by "kelly_fraction", while win_rate and the
    // payoff list arrive unchanged.
    const auto computed = awaitTask(s.computePlanning(QStringLiteral("kelly_fraction"), fields));
    ASSERT_TRUE(computed && computed->has_value());
    EXPECT_EQ((*computed)->status, 200);
    EXPECT_EQ(bodyOf(requestsTo(kPlanning).last()),
              (QJsonObject{{"op", "kelly_fraction"}, {"win_rate", 0.55}, {"payoff", QJsonArray{1, 2}}}));

    // A 400 whose body is an object is a result with its status.
    const QJsonObject invalid{{"ok", false}, {"error_code", "invalid_input"}, {"field", "win_rate"}};
    script({{kPlanning, reply(invalid, 400)}});
    const auto refused = awaitTask(s.computePlanning(QStringLiteral("kelly_fraction"), fields));
    ASSERT_TRUE(refused && refused->has_value());
    EXPECT_EQ((*refused)->status, 400);
    // The body is handed on whole, including "field", which names the rejected input.
    EXPECT_EQ((*refused)->object, invalid);

    // A 200 whose body is a list.
    script({{kPlanning, reply(QJsonArray{1, 2})}});
    const auto list = awaitTask(s.computePlanning(QStringLiteral("kelly_fraction"), fields));
    ASSERT_TRUE(list && !list->has_value());
    EXPECT_EQ(list->error().message(), "The core sent data this build cannot read: planning response is not an object.");

    // Another status is the status's error.
    script({{kPlanning, reply(QJsonObject{{"detail", "boom"}}, 500)}});
    // This body is an object just as in the 400 case, so it is the status that separates a result
    // from an error.
    const auto failed = awaitTask(s.computePlanning(QStringLiteral("kelly_fraction"), fields));
    ASSERT_TRUE(failed && !failed->has_value());
    EXPECT_EQ(failed->error().message(), "control API returned HTTP 500: boom");

    // A number JSON cannot carry is refused before anything is sent, not sent as null.
    const qsizetype sent = countOf(kPlanning);
    // Qt writes a NaN as null when it serializes JSON, so the check has to walk the fields
    // beforehand, nested objects included.
    const QJsonObject nan{{"sizing", QJsonObject{{"capital", std::numeric_limits<double>::quiet_NaN()}}}};
    // The scripted 500 is still in place: had the request gone out, the error would be the HTTP
    // one and not an encoding error.
    const auto refusedLocally = awaitTask(s.computePlanning(QStringLiteral("kelly_fraction"), nan));
    ASSERT_TRUE(refusedLocally && !refusedLocally->has_value());
    ASSERT_TRUE(refusedLocally->error().encoding());
    // The path joins the nested keys with a dot, from the outer object to the offending number.
    EXPECT_EQ(refusedLocally->error().encoding()->path, "sizing.capital");
    // Earlier computations in this test did reach the core, so the count is compared with the one
    // taken just before, not with zero.
    EXPECT_EQ(countOf(kPlanning), sent);
}
