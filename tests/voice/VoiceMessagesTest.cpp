/*
 * Checks the JSON form of the voice messages in both directions. Requests are encoded and read
 * back with Qt's own parser, so the check does not lean on the project's decoder, while replies
 * are decoded from literal bodies to show what is accepted and which error a wrong type gives.
 */
#include <voice/VoiceMessages.h>

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

// EXPECT is used because ASSERT cannot leave a function that returns a value. A failed encoding
// turns into an empty object, so the caller's checks fail instead of reading a missing value.
QJsonObject written(const auto &value)
{
    auto bytes = encodeJson(value);
    EXPECT_TRUE(bytes.has_value());
    return QJsonDocument::fromJson(bytes.value_or(QByteArray())).object();
}

} // namespace

TEST(VoiceMessages, TurnRequestWritesEveryKeyEvenWhenEmpty)
{
    VoiceTurnRequest request;
    request.sessionId = QStringLiteral("s1");
    request.turnId = QStringLiteral("t1");
    request.locale = QStringLiteral("en-IN");
    const QJsonObject o = written(request);
    // QJsonObject gives its keys sorted, so the expected list is alphabetical whatever the writing
    // order.
    EXPECT_EQ(o.keys(), (QStringList{"client_context", "context_revision", "locale", "session_id", "transcript", "turn_id"}));
    // An absent key would read as undefined, which differs from an empty string; this shows the
    // key is really written.
    EXPECT_EQ(o.value("transcript"), QJsonValue(QString()));
    const QJsonObject context = o.value("client_context").toObject();
    EXPECT_EQ(context.size(), 16);
    EXPECT_EQ(context.value("schema_version").toInt(), 1);
    EXPECT_TRUE(context.value("portfolio_summary").isObject());
    EXPECT_TRUE(context.value("warnings").isArray());
}

TEST(VoiceMessages, ReceiptRequestNestsTheReceiptWithItsStatusWord)
{
    // Filled by position, so the order of the struct's members matters here.
    const ActionReceipt receipt{"c1", "open_dossier", ActionReceipt::Status::stale, "Skipped.", "2025-01-31T09:05:07Z"};
    const QJsonObject o = written(VoiceReceiptRequest{"s1", receipt});
    const QJsonObject r = o.value("receipt").toObject();
    EXPECT_EQ(o.value("session_id").toString(), "s1");
    EXPECT_EQ(r.value("status").toString(), "stale");
    EXPECT_EQ(r.keys(), (QStringList{"action_id", "call_id", "status", "summary", "timestamp"}));
}

TEST(VoiceMessages, RepliesAreTolerantButRefuseWrongTypes)
{
    auto empty = decodeJson<VoiceSessionCreateResponse>("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->sessionId);

    // A null counts as absent and an unknown key is skipped.
    auto nullOk = decodeJson<VoiceSessionCreateResponse>(R"({"ok": null, "extra": [1], "session_id": "v1"})");
    ASSERT_TRUE(nullOk);
    EXPECT_FALSE(nullOk->ok);
    EXPECT_EQ(nullOk->sessionId, QStringLiteral("v1"));

    // Text is not converted to a number, even when it holds digits, and the error names the key.
    auto wrong = decodeJson<VoiceSessionCreateResponse>(R"({"voice_schema_version": "2"})");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().describe(), "voice_schema_version is not an integer");

    auto turn = decodeJson<VoiceTurnResponse>(R"({"client_actions": {}})");
    ASSERT_FALSE(turn);
    EXPECT_EQ(turn.error().describe(), "client_actions is not a list");
}
