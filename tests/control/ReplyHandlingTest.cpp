// Replies and failures against the fake core: each status and error-body shape, bodies that do not decode,
// transfer failures, timeouts and cancellation, the query encoding as the core reads it back, and a large reply
// received into a reused buffer.
#include "LiveCore.h"

#include "control/ControlSession.h"
#include "control/HttpReplyReader.h"
#include "control/ReplyDecoder.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

#include <functional>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

QJsonObject reply(int status, QJsonValue json)
{
    return {{"status", status}, {"json", json}};
}

QJsonObject raw(int status, const char *body)
{
    return {{"status", status}, {"body", QString::fromUtf8(body)}};
}

} // namespace

class ReplyHandling : public LiveCoreTest
{};

TEST_F(ReplyHandling, StatusesAndErrorBodiesGiveTheirTexts)
{
    struct Case
    {
        QJsonObject script;
        BridgeError::Kind kind;
        const char *text;
    };
    const Case cases[] = {
        {reply(400, QJsonObject{{"detail", "symbol is required"}}), BridgeError::Kind::validation, "symbol is required"},
        {raw(400, ""), BridgeError::Kind::validation, "The request was rejected (HTTP 400)."},
        {reply(401, QJsonObject{{"error", QJsonObject{{"message", "token expired"}}}}), BridgeError::Kind::server,
         "control API returned HTTP 401: token expired"},
        {reply(404, QJsonObject{{"error", "not_found"}}), BridgeError::Kind::server,
         "control API returned HTTP 404: not_found"},
        {reply(429, QJsonObject{{"error", QJsonObject{{"detail", "slow down"}, {"message", "later"}}}}),
         BridgeError::Kind::rateLimited, "slow down"},
        {raw(429, "<html>too many</html>"), BridgeError::Kind::rateLimited, "Rate limited. Retry shortly."},
        {reply(500, QJsonObject{{"error", QJsonObject{{"message", 5}}}}), BridgeError::Kind::server,
         "control API returned HTTP 500"},
        {reply(503, QJsonObject{{"detail", "a chat turn is running"}}), BridgeError::Kind::busy, "a chat turn is running"},
        {raw(503, ""), BridgeError::Kind::busy, "Quorvanta is still processing the previous request. Retry shortly."},
        {reply(422, QJsonObject{{"detail", QJsonArray{QJsonObject{{"loc", "q"}}}}}), BridgeError::Kind::server,
         "control API returned HTTP 422"},
        {reply(500, QJsonArray{"detail"}), BridgeError::Kind::server, "control API returned HTTP 500"},
        {raw(204, ""), BridgeError::Kind::server, "control API returned HTTP 204"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        core().script({{"GET /state", c.script}});
        auto r = await(client().state());
        ASSERT_FALSE(r);
        ASSERT_TRUE(r.error().bridge()) << r.error().message().toStdString();
        EXPECT_EQ(r.error().bridge()->kind(), c.kind);
        EXPECT_EQ(r.error().message(), QString::fromUtf8(c.text));
        EXPECT_FALSE(r.error().isCancellation());
    }
}

TEST_F(ReplyHandling, BodiesThatDoNotDecodeSayWhere)
{
    struct Case
    {
        QJsonObject script;
        const char *prefix;
    };
    const Case cases[] = {
        {raw(200, ""), "The core sent data this build cannot read: (root) is malformed: "},
        {raw(200, "{\"ok\": tr"), "The core sent data this build cannot read: (root) is malformed: "},
        {reply(200, QJsonArray{}), "The core sent data this build cannot read: (root) is not an object."},
        {reply(200, QJsonObject{}), "The core sent data this build cannot read: missing key ok."},
        {reply(200, QJsonObject{{"ok", "yes"}}), "The core sent data this build cannot read: ok is not a boolean."},
        {reply(200, QJsonObject{{"ok", QJsonValue::Null}}),
         "The core sent data this build cannot read: ok was null, expected a boolean."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.prefix);
        core().script({{"DELETE /profile", c.script}});
        auto r = await(client().deleteProfile());
        ASSERT_FALSE(r);
        ASSERT_TRUE(r.error().bridge());
        EXPECT_EQ(r.error().bridge()->kind(), BridgeError::Kind::decoding);
        EXPECT_TRUE(r.error().message().startsWith(QString::fromUtf8(c.prefix))) << r.error().message().toStdString();
    }

    // A nested key of the state reply: the dotted path from the top.
    core().script({{"GET /state", reply(200, QJsonObject{{"ok", true}, {"llm", QJsonObject{{"provider", 3}}}})}});
    auto state = await(client().state());
    ASSERT_FALSE(state);
    EXPECT_TRUE(state.error().message().contains("llm.provider is not a string")) << state.error().message().toStdString();
}

TEST_F(ReplyHandling, TransferFailuresPassThroughWithThePlatformText)
{
    // Cut in the middle of the body (whatever the status line said: Qt may finish a cut 401 or 500 as that
    // status rather than as a dropped connection), and closed without an answer.
    const QJsonObject cutScripts[] = {
        QJsonObject{{"cut", true}},
        QJsonObject{{"cut", true}, {"status", 401}, {"body", R"({"error":"missing or wrong bearer token"})"}},
        QJsonObject{{"cut", true}, {"status", 500}, {"body", R"({"error":"the core failed"})"}},
        QJsonObject{{"close", true}},
    };
    for (const QJsonObject &script : cutScripts) {
        core().script({{"/state", script}});
        auto r = await(client().state());
        ASSERT_FALSE(r);
        ASSERT_TRUE(r.error().platform()) << r.error().message().toStdString();
        EXPECT_EQ(r.error().platform()->kind, PlatformError::Kind::network);
        EXPECT_FALSE(r.error().message().isEmpty());
        EXPECT_FALSE(r.error().isCancellation());
        EXPECT_FALSE(r.error().message().contains("HTTP")) << r.error().message().toStdString();
    }

    // Nothing listening on the port.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const CorePort freePort = *CorePort::from(probe.serverPort());
    probe.close();
    auto refused = await(BridgeClient(QStringLiteral("t"), freePort).state());
    ASSERT_FALSE(refused);
    ASSERT_TRUE(refused.error().platform());
    EXPECT_EQ(refused.error().platform()->code, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(refused.error().message(), refused.error().platform()->text);
}

TEST_F(ReplyHandling, AWrongTokenIsRefusedAndNeverShown)
{
    auto r = await(BridgeClient(QStringLiteral("not-the-token"), core().port()).state());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "control API returned HTTP 401: missing or wrong bearer token");
    EXPECT_FALSE(core().lastRequest().value("authorized").toBool());

    // The real token reaches neither an error text nor a URL.
    core().script({{"/state", QJsonObject{{"close", true}}}});
    auto cut = await(client().state());
    ASSERT_FALSE(cut);
    EXPECT_FALSE(cut.error().message().contains(core().token()));
    EXPECT_FALSE(core().lastRequest().value("raw_query").toString().contains(core().token()));
}

TEST_F(ReplyHandling, TimeoutsNameTheOperationsTimeout)
{
    const TimerScale fast(0.001); // 8 s -> 8 ms, 1560 s -> 1.56 s; the texts keep the real numbers
    struct Case
    {
        const char *path;
        std::function<std::optional<ControlError>()> call;
        const char *text;
    };
    auto errorOf = [](auto task) -> std::optional<ControlError> {
        auto r = await(std::move(task));
        return r ? std::nullopt : std::optional<ControlError>(r.error());
    };
    const Case cases[] = {
        {"/market/search", [&] { return errorOf(client().searchSymbols("infy")); },
         "Request timed out after 8s. Retry shortly."},
        {"/state", [&] { return errorOf(client().state()); }, "Request timed out after 12s. Retry shortly."},
        {"/chat", [&] { return errorOf(client().sendChat(ChatRequest{QStringLiteral("hi")})); },
         "Request timed out after 1560s. Retry shortly."},
        {"/shutdown", [&] { return errorOf(client().requestShutdown(4)); },
         "Request timed out after 4s. Retry shortly."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // A scripted body, so that the core never carries out the shutdown it receives.
        core().script({{QString::fromLatin1(c.path), QJsonObject{{"delay", 3}, {"json", QJsonObject{{"ok", true}}}}}});
        const auto error = c.call();
        ASSERT_TRUE(error);
        ASSERT_TRUE(error->bridge());
        EXPECT_EQ(error->bridge()->kind(), BridgeError::Kind::timeout);
        EXPECT_EQ(error->message(), QString::fromLatin1(c.text));
    }
}

// A loopback server that answers every request with a valid header and then a body that never ends, one
// byte at a time, each well within the client's idle timeout. It gives up after `giveUp` by closing, and tells
// whether it did.
class DrippingServer : public QObject
{
public:
    DrippingServer(std::chrono::milliseconds every, std::chrono::milliseconds giveUp)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this, every, giveUp] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, every, giveUp] {
                    socket->readAll();
                    if (socket->property("answering").toBool())
                        return;
                    socket->setProperty("answering", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 100000000\r\n\r\n{");
                    auto *drip = new QTimer(socket);
                    connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
                    drip->start(every);
                    QTimer::singleShot(giveUp, socket, [this, socket] {
                        m_gaveUp = true;
                        socket->disconnectFromHost();
                    });
                });
            }
        });
    }
    CorePort port() const { return *CorePort::from(m_server.serverPort()); }
    bool gaveUp() const { return m_gaveUp; }

private:
    QTcpServer m_server;
    bool m_gaveUp = false;
};

TEST_F(ReplyHandling, ADrippingReplyEndsAtTheOverallDeadline)
{
    // /state: 12 s idle timeout, here 600 ms (a loaded machine may hold either side up for a good part of a
    // shorter one, and a gap that long ends the call as the idle timeout would); the body drips every 10 ms, so
    // only the overall deadline (four times the timeout) can end the call. Without it the call would run until
    // the server gives up and end as a dropped connection. The server gives up long after that deadline, and
    // which of the two ended the call is what is checked, not how long it took.
    const TimerScale fast(0.05);
    DrippingServer server(std::chrono::milliseconds(10), std::chrono::seconds(30));
    auto r = await(BridgeClient(QStringLiteral("t"), server.port()).state());
    ASSERT_FALSE(r);
    EXPECT_FALSE(server.gaveUp()) << "ended by the server giving up, not by the client";
    ASSERT_TRUE(r.error().bridge()) << r.error().message().toStdString();
    EXPECT_EQ(r.error().bridge()->kind(), BridgeError::Kind::timeout);
    EXPECT_EQ(r.error().message(), "Request timed out after 12s. Retry shortly.");
}

// A loopback server that is not an HTTP server: it answers anything with a banner of another protocol, then
// either keeps the connection open or closes it.
class BannerServer : public QObject
{
public:
    explicit BannerServer(bool closeAfter)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this, closeAfter] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, closeAfter] {
                    socket->readAll();
                    socket->write("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n");
                    if (closeAfter)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    CorePort port() const { return *CorePort::from(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

TEST_F(ReplyHandling, AReplyThatIsNotHttpIsDescribedAsSuch)
{
    for (const bool closeAfter : {false, true}) {
        SCOPED_TRACE(closeAfter ? "closes after its banner" : "stays open");
        BannerServer server(closeAfter);
        auto r = await(BridgeClient(QStringLiteral("t"), server.port()).state());
        ASSERT_FALSE(r);
        ASSERT_TRUE(r.error().bridge()) << r.error().message().toStdString();
        EXPECT_EQ(r.error().bridge()->kind(), BridgeError::Kind::transport);
        EXPECT_EQ(r.error().message(), "Could not reach the local core: non-HTTP response");
    }
    // A core that closes without any answer is still a dropped connection, not a foreign protocol.
    core().script({{"/state", QJsonObject{{"close", true}}}});
    auto closed = await(client().state());
    ASSERT_FALSE(closed);
    ASSERT_TRUE(closed.error().platform()) << closed.error().message().toStdString();
    EXPECT_EQ(closed.error().platform()->kind, PlatformError::Kind::network);
}

TEST_F(ReplyHandling, ACancelledCallIsACancellationNeverATimeout)
{
    core().script({{"/state", QJsonObject{{"delay", 3}}}});
    CancelSource source;
    QObject scope;
    QTimer::singleShot(100, &scope, [&] { source.cancel(); });
    auto r = await(client().withCancel(source.token()).state());
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().isCancellation()) << r.error().message().toStdString();
    EXPECT_TRUE(isCancellation(r.error()));
    EXPECT_FALSE(r.error().bridge());

    // Once cancelled, nothing more is sent.
    const qsizetype before = core().requests().size();
    auto later = await(client().withCancel(source.token()).profile());
    ASSERT_FALSE(later);
    EXPECT_TRUE(later.error().isCancellation());
    EXPECT_EQ(core().requests().size(), before);
}

// A loopback core that answers each request on a connection with a kept-alive reply, except that it closes a
// connection without a word when a request comes on it after `answersPerConnection` answers (the way a core
// closes a connection it kept idle as the next request arrives). It logs each request with its connection.
class KeepAliveServer : public QObject
{
public:
    explicit KeepAliveServer(int answersPerConnection)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this, answersPerConnection] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                const int connection = ++m_connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection, answersPerConnection] {
                    QByteArray &pending = m_pending[socket];
                    pending += socket->readAll();
                    qsizetype end;
                    while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
                        const QByteArray head = pending.left(end);
                        qsizetype length = 0;
                        for (const QByteArray &line : head.split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toLongLong();
                        if (pending.size() < end + 4 + length)
                            return;
                        pending.remove(0, end + 4 + length);
                        m_log << qMakePair(connection, QString::fromLatin1(head.left(head.indexOf(' '))));
                        int &answered = m_answered[socket];
                        if (answered == answersPerConnection) {
                            socket->disconnectFromHost();
                            return;
                        }
                        ++answered;
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
                                      "{\"ok\":true}");
                    }
                });
            }
        });
    }
    CorePort port() const { return *CorePort::from(m_server.serverPort()); }
    // (connection number, method) of every request, in order.
    QList<QPair<int, QString>> log() const { return m_log; }

private:
    QTcpServer m_server;
    int m_connections = 0;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QHash<QTcpSocket *, int> m_answered;
    QList<QPair<int, QString>> m_log;
};

TEST_F(ReplyHandling, AKeptConnectionTheCoreClosedIsAskedAgainOnlyByARepeatableCall)
{
    const auto send = [](const BridgeClient &client, ControlOperation operation) {
        auto request = client.makeRequest(operation, {}, operation == ControlOperation::flagsSet
                                                             ? std::optional<QByteArray>("{}")
                                                             : std::nullopt);
        EXPECT_TRUE(request);
        return await(ControlSession::perform(std::move(*request)));
    };
    using Log = QList<QPair<int, QString>>;
    {
        SCOPED_TRACE("GET");
        KeepAliveServer server(1);
        const BridgeClient client(QStringLiteral("t"), server.port());
        ASSERT_TRUE(send(client, ControlOperation::stateGet));
        // The second call finds the first one's connection kept; the core closes it unanswered, so the call goes
        // again on a new connection.
        const auto second = send(client, ControlOperation::stateGet);
        ASSERT_TRUE(second) << second.error().message().toStdString();
        EXPECT_EQ(second->status, 200);
        EXPECT_EQ(server.log(), (Log{{1, "GET"}, {1, "GET"}, {2, "GET"}}));
    }
    {
        SCOPED_TRACE("POST");
        KeepAliveServer server(0); // every connection closes unanswered
        const BridgeClient client(QStringLiteral("t"), server.port());
        const auto post = send(client, ControlOperation::flagsSet);
        ASSERT_FALSE(post);
        ASSERT_TRUE(post.error().platform()) << post.error().message().toStdString();
        EXPECT_EQ(post.error().platform()->code, QNetworkReply::RemoteHostClosedError);
        EXPECT_EQ(server.log(), (Log{{1, "POST"}})) << "a POST is never sent twice";
    }
    {
        SCOPED_TRACE("a POST after a kept GET");
        KeepAliveServer server(5);
        const BridgeClient client(QStringLiteral("t"), server.port());
        ASSERT_TRUE(send(client, ControlOperation::stateGet));
        ASSERT_TRUE(send(client, ControlOperation::flagsSet));
        ASSERT_TRUE(send(client, ControlOperation::stateGet));
        const Log log = server.log();
        ASSERT_EQ(log.size(), 3);
        EXPECT_EQ(log[1], qMakePair(2, QStringLiteral("POST"))) << "the POST takes a connection of its own";
        EXPECT_LE(log[2].first, 2) << "the last GET takes a kept connection";
    }
}

TEST_F(ReplyHandling, QueryTextsReachTheCoreAsGiven)
{
    const QString subject = QStringLiteral("M&M + Bajaj=1 /ü%");
    auto listed = await(client().researchState(subject));
    ASSERT_TRUE(listed) << listed.error().message().toStdString();
    const QJsonObject sent = core().lastRequest();
    EXPECT_EQ(sent.value("query").toObject().value("subject").toString(), subject);
    EXPECT_TRUE(sent.value("raw_query").toString().contains("%2B"));

    ASSERT_TRUE(await(client().marketChart(ChartSubject{}, 7)));
    EXPECT_EQ(core().lastRequest().value("raw_query").toString(),
              "benchmark=1&currency=&exchange=&range=7&symbol=&venue=");
}

TEST_F(ReplyHandling, RuntimeConfigReportsARefusalAndLeavesEmptyPartsOut)
{
    // Nothing to set or drop: "{}".
    ASSERT_TRUE(await(client().updateRuntimeConfig({}, {})));
    EXPECT_EQ(core().lastRequest().value("body").toString(), "{}");
    ASSERT_TRUE(await(client().updateRuntimeConfig({}, {{QStringLiteral("gateway"), {QStringLiteral("TG_TOKEN")}}})));
    EXPECT_EQ(bodyOf(core().lastRequest()), (QJsonObject{{"drop", QJsonObject{{"gateway", QJsonArray{"TG_TOKEN"}}}}}));

    // A 200 whose "ok" is false did not take the settings: a failure, with the core's reason when it gives one.
    core().script({{"/runtime/config", reply(200, QJsonObject{{"ok", false}, {"error", "unknown scope llmx"}})}});
    auto refused = await(client().updateRuntimeConfig({{QStringLiteral("llmx"), {}}}, {}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "control API returned HTTP 200: unknown scope llmx");
    core().script({{"/runtime/config", reply(200, QJsonObject{{"ok", false}})}});
    auto bare = await(client().updateRuntimeConfig({}, {}));
    ASSERT_FALSE(bare);
    EXPECT_EQ(bare.error().message(), "control API returned HTTP 200");

    // The other acknowledgements hand the flag over.
    core().script({{"/news/feed", reply(200, QJsonObject{{"ok", false}})}});
    auto feed = await(client().setNewsFeed(QStringLiteral("https://example.in/rss"), true));
    ASSERT_TRUE(feed);
    EXPECT_FALSE(*feed);
}

TEST_F(ReplyHandling, TheCoreTakesEmptyRuntimePartsAsNullOrLeftOut)
{
    for (const char *body : {"{}", R"({"set": null, "drop": null})", R"({"set": [], "drop": {}})"}) {
        SCOPED_TRACE(body);
        auto request = client().makeRequest(ControlOperation::runtimeConfig, {}, QByteArray(body));
        ASSERT_TRUE(request);
        auto r = await(BridgeClient::send<Ack>(std::move(*request)));
        ASSERT_TRUE(r) << r.error().message().toStdString();
        EXPECT_TRUE(r->ok);
    }
    auto bad = client().makeRequest(ControlOperation::runtimeConfig, {}, QByteArray(R"({"set": {}})"));
    auto r = await(BridgeClient::send<Ack>(std::move(*bad)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().bridge()->kind(), BridgeError::Kind::validation);
}

TEST_F(ReplyHandling, FourHundredCarriesAResultOnlyWhereTheTableSaysSo)
{
    const QJsonObject resolution{{"ok", false}, {"error_code", "stale_input"}, {"detail", "The input was replaced."}};
    core().script({{"/research/input", reply(400, resolution)}, {"/research/open", reply(400, resolution)}});
    ResearchInputSubmit submit;
    submit.input_id = 3;
    submit.mode = QStringLiteral("skip");
    auto accepted = await(client().submitResearchInput(submit));
    ASSERT_TRUE(accepted) << accepted.error().message().toStdString();

    auto plain = await(client().openResearch(QStringLiteral("INFY"), QStringLiteral("NSE")));
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().message(), "The input was replaced.");

    core().script({{"/research/input", reply(422, QJsonObject{{"detail", "bad mode"}})}});
    auto other = await(client().submitResearchInput(submit));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message(), "control API returned HTTP 422: bad mode");

    core().script({{"/research/input", raw(400, "not json")}});
    auto undecodable = await(client().submitResearchInput(submit));
    ASSERT_FALSE(undecodable);
    EXPECT_EQ(undecodable.error().bridge()->kind(), BridgeError::Kind::decoding);
}

TEST_F(ReplyHandling, PlanningReadsItsReplyAsAnObjectBeforeTheStatus)
{
    const QByteArray body = R"({"op":"position_size"})";
    core().script({{"/planning", reply(400, QJsonObject{{"ok", false}, {"error", "capital missing"}})}});
    auto rejected = await(client().computePlanning(body));
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->status, 400);
    EXPECT_EQ(rejected->object.value("error").toString(), "capital missing");

    core().script({{"/planning", reply(200, QJsonArray{})}});
    auto list = await(client().computePlanning(body));
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().message(), "The core sent data this build cannot read: planning response is not an object.");

    core().script({{"/planning", raw(503, "busy")}});
    auto notJson = await(client().computePlanning(body));
    ASSERT_FALSE(notJson);
    ASSERT_TRUE(notJson.error().platform());
    EXPECT_EQ(notJson.error().platform()->kind, PlatformError::Kind::json);

    core().script({{"/planning", reply(503, QJsonObject{})}});
    auto busy = await(client().computePlanning(body));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().message(), "Quorvanta is still processing the previous request. Retry shortly.");
}

TEST_F(ReplyHandling, ARefusedQueryKeySendsNothing)
{
    const qsizetype before = core().requests().size();
    auto request = client().makeRequest(ControlOperation::researchState, {{"subject", "INFY"}, {"page", "2"}});
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error().message(), "page is not accepted by research.state");
    // A call made afterwards is the next one the core sees.
    ASSERT_TRUE(await(client().profile()));
    const auto log = core().requests();
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.last().value("path").toString(), "/profile");
}

TEST_F(ReplyHandling, ALargeReplyArrivesWhole)
{
    // A reply of megabytes comes in many pieces: each is read as it arrives, into one buffer sized from the
    // Content-Length.
    QByteArray big(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    core().script({{"GET /state", raw(200, big.constData())}});
    auto receive = [&] {
        auto request = client().makeRequest(ControlOperation::stateGet);
        EXPECT_TRUE(request);
        auto raw = await(ControlSession::perform(std::move(*request)));
        EXPECT_TRUE(raw) << (raw ? "" : raw.error().message().toStdString());
        return raw ? raw->body : QByteArray();
    };
    const QByteArray body = receive();
    ASSERT_EQ(body.size(), big.size());
    EXPECT_TRUE(body == big) << "every piece in order";
}

namespace {

// What a settle on the decoder thread saw of a body: where it lay, and whether it held what the core sent.
struct SeenBody
{
    quintptr at = 0;
    bool asSent = false;
    QByteArray held; // a share of the body kept past the settle, when asked for
};

QByteArray letters(qsizetype size, char first)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(first + i % 26);
    return bytes;
}

// Takes whatever buffer is kept for the next large reply, so that a test starts with none: once no decode an
// earlier test began can still hand one back.
void dropKeptBuffer()
{
    ReplyDecoder::pool().waitForDone();
    (void)ReplyDecoder::receiveBuffer(offThreadDecodeBytes + 1);
    ASSERT_EQ(ReplyDecoder::keptCapacity(), 0);
}

} // namespace

TEST_F(ReplyHandling, ALargeReplyIsReadIntoTheLastDecodedOnesBufferNeverIntoOneStillHeld)
{
    dropKeptBuffer();
    auto receive = [&](const QByteArray &body, bool hold) {
        core().script({{"GET /state", raw(200, body.constData())}});
        auto request = client().makeRequest(ControlOperation::stateGet);
        EXPECT_TRUE(request);
        auto settle = [body, hold](ControlSession::Outcome out) -> std::expected<SeenBody, ControlError> {
            if (!out)
                return std::unexpected(std::move(out.error()));
            SeenBody seen{quintptr(out->body.constData()), out->body == body, {}};
            if (hold)
                seen.held = out->body;
            return seen;
        };
        auto seen = await(ControlSession::performAway<SeenBody>(std::move(*request), std::move(settle)));
        EXPECT_TRUE(seen) << (seen ? "" : seen.error().message().toStdString());
        return seen ? *seen : SeenBody{};
    };

    // The first large reply gets a buffer of its own, kept once it is decoded; the next, smaller or as large, is
    // read into it.
    const QByteArray first = letters(2 * 1024 * 1024, 'a');
    const SeenBody a = receive(first, false);
    EXPECT_TRUE(a.asSent);
    EXPECT_GE(ReplyDecoder::keptCapacity(), first.size());
    const QByteArray second = letters(1536 * 1024, 'A');
    const SeenBody b = receive(second, false);
    EXPECT_TRUE(b.asSent);
    EXPECT_EQ(b.at, a.at) << "read into the first reply's buffer";

    // A body the decoding keeps a share of is not written over: the next reply goes elsewhere, and what is
    // held still reads as it came.
    const SeenBody c = receive(first, true);
    EXPECT_TRUE(c.asSent);
    EXPECT_EQ(c.at, a.at);
    EXPECT_EQ(ReplyDecoder::keptCapacity(), 0) << "a buffer still shared is not kept";
    const SeenBody d = receive(second, false);
    EXPECT_TRUE(d.asSent);
    EXPECT_NE(d.at, c.at);
    EXPECT_TRUE(c.held == first);
}

TEST(ReplyDecoderBuffer, OneBufferIsKeptTheRoomiestOfThoseNobodyElseHolds)
{
    dropKeptBuffer();
    const qsizetype mb = 1024 * 1024;
    auto filled = [](qsizetype size) {
        QByteArray buffer = ReplyDecoder::receiveBuffer(size);
        buffer.fill('x', size);
        return buffer;
    };
    struct Case
    {
        const char *what;
        qsizetype size;
        bool shared;
        int keptAfter; // the case whose buffer is kept after this one is handed back; -1 for none
    };
    // Handed back in this order.
    const Case cases[] = {
        {"a small reply's buffer is let go", offThreadDecodeBytes, false, -1},
        {"one that is still shared is let go", 2 * mb, true, -1},
        {"a large one nobody holds is kept", 2 * mb, false, 2},
        {"a smaller one leaves the roomier kept", 1 * mb, false, 2},
        {"a roomier one takes its place", 3 * mb, false, 4},
        {"one past the bound on what is kept is let go", ReplyDecoder::keptBufferBytes + 1, false, 4},
    };
    qsizetype rooms[std::size(cases)] = {};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        QByteArray buffer = filled(c.size);
        rooms[i] = buffer.capacity();
        const QByteArray share = c.shared ? buffer : QByteArray();
        ReplyDecoder::recycle(std::move(buffer));
        EXPECT_EQ(ReplyDecoder::keptCapacity(), c.keptAfter < 0 ? 0 : rooms[c.keptAfter]) << c.what;
        if (c.shared) {
            EXPECT_TRUE(share == QByteArray(c.size, 'x')) << c.what;
        }
    }

    // A reply larger than the kept buffer gets one of its own and leaves the kept one; one that fits takes it,
    // empty, with its room.
    const QByteArray larger = ReplyDecoder::receiveBuffer(4 * mb);
    EXPECT_GE(larger.capacity(), 4 * mb);
    EXPECT_EQ(ReplyDecoder::keptCapacity(), rooms[4]);
    const QByteArray fits = ReplyDecoder::receiveBuffer(mb);
    EXPECT_TRUE(fits.isEmpty());
    EXPECT_EQ(fits.capacity(), rooms[4]);
    EXPECT_EQ(ReplyDecoder::keptCapacity(), 0);
}

// A large resource polled again comes back a few bytes longer or shorter than the first time (a time stamp, a
// price's digits): each time it is read into the buffer the first reply was read into, longer or not.
TEST(ReplyDecoderBuffer, ThePollOfALargeResourceALittleLongerStillFindsTheKeptBuffer)
{
    dropKeptBuffer();
    const qsizetype first = 17'600'269;
    QByteArray buffer = ReplyDecoder::receiveBuffer(first);
    buffer.fill('x', first);
    const char *where = buffer.constData();
    for (const qsizetype next : {first + 2, first - 3, first + 1000, first + first / 128}) {
        ReplyDecoder::recycle(std::move(buffer));
        buffer = ReplyDecoder::receiveBuffer(next);
        EXPECT_EQ(buffer.constData(), where) << next;
        buffer.fill('y', next);
    }
    ReplyDecoder::recycle(std::move(buffer));
    // A reply well beyond the first one's size gets room of its own.
    EXPECT_NE(ReplyDecoder::receiveBuffer(2 * first).constData(), where);
    dropKeptBuffer();
}

TEST(ReplyDecoderBuffer, ADeclaredLengthGetsRoomForItselfAndALargeOneALittleMore)
{
    // With no buffer kept (see above): room for the body, so that it is never grown, up to the largest body any
    // reader takes: one near that bound (tens of megabytes) is not given room for twice itself. A body that could
    // be kept for the next large reply gets a sixty-fourth more; one too large to be kept gets exactly itself.
    // Past the bound (the reader asks no such thing) no more.
    dropKeptBuffer();
    const qsizetype bound = qsizetype(HttpReplyReader::maxBodyBytes);
    const qsizetype kept = ReplyDecoder::keptBufferBytes;
    struct Case
    {
        qsizetype declared;
        qsizetype room;
    };
    for (const Case &c : {Case{0, 0}, Case{1, 1}, Case{offThreadDecodeBytes, offThreadDecodeBytes},
                          Case{offThreadDecodeBytes + 64, offThreadDecodeBytes + 64 + (offThreadDecodeBytes + 64) / 64},
                          Case{17'600'269, 17'600'269 + 17'600'269 / 64}, Case{kept - kept / 64, kept - kept / 64 + (kept - kept / 64) / 64},
                          Case{kept, kept}, Case{qsizetype(100) << 20, qsizetype(100) << 20}, Case{bound - 1, bound - 1},
                          Case{bound, bound}}) {
        const QByteArray buffer = ReplyDecoder::receiveBuffer(c.declared);
        EXPECT_TRUE(buffer.isEmpty()) << c.declared;
        EXPECT_EQ(buffer.capacity(), c.room) << c.declared;
    }
    for (const qsizetype declared : {qsizetype(-1), bound + 1, qsizetype(2'000'000'000)})
        EXPECT_LE(ReplyDecoder::receiveBuffer(declared).capacity(), bound) << declared;
}
