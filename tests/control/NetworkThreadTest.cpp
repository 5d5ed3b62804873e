// Calls handed to the network thread as the application hands them over (ControlSession::perform): they end as the
// same calls made from a pool on the calling thread do (replies, statuses, dropped connections, timeouts), and
// stopping the thread under a call ends it as cancelled while the next call starts the thread again.
#include "LiveCore.h"
#include "support/Eventually.h"

#include "control/ControlConnections.h"
#include "control/ControlSession.h"
#include "control/NetworkThread.h"

#include <memory>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

using Raw = std::expected<RawReply, ControlError>;

QString outcome(const Raw &r)
{
    return r ? QStringLiteral("%1 %2").arg(r->status).arg(QString::fromUtf8(r->body)) : r.error().message();
}

qsizetype stateRequests(const LiveCore &core)
{
    qsizetype n = 0;
    for (const QJsonObject &sent : core.requests())
        n += sent.value("path").toString() == QLatin1String("/state") ? 1 : 0;
    return n;
}

} // namespace

class NetworkThreadCalls : public LiveCoreTest
{};

TEST_F(NetworkThreadCalls, EndAsTheCallsOfAPoolOnTheCallingThreadDo)
{
    const TimerScale fast(0.05); // the state's timeout becomes a fraction of a second
    const std::unique_ptr<ControlConnections> here(ControlSession::newPool(nullptr));
    const QJsonObject cases[] = {
        {{"status", 200}, {"body", "{\"ok\": true}"}},
        {{"status", 503}, {"json", QJsonObject{{"detail", "busy"}}}},
        {{"close", true}},
        {{"delay", 3}},
    };
    for (const QJsonObject &c : cases) {
        SCOPED_TRACE(QJsonDocument(c).toJson(QJsonDocument::Compact).toStdString());
        core().script({{"GET /state", c}});
        auto request = client().makeRequest(ControlOperation::stateGet);
        ASSERT_TRUE(request);
        const Raw local = await(ControlSession::perform(*request, here.get()));
        const Raw away = await(ControlSession::perform(*request));
        EXPECT_EQ(outcome(away), outcome(local));
        EXPECT_EQ(away.has_value(), local.has_value());
        if (!away && !local) {
            ASSERT_TRUE(away.error().platform() && local.error().platform());
            EXPECT_EQ(away.error().platform()->kind, local.error().platform()->kind);
        }
    }
}

TEST_F(NetworkThreadCalls, StoppingTheThreadUnderACallEndsItAsCancelledAndTheNextCallStartsItAgain)
{
    for (const bool sentFirst : {true, false}) {
        SCOPED_TRACE(sentFirst ? "the core has the request" : "stopped before the thread ran the call");
        core().script({{"GET /state", QJsonObject{{"delay", 3}}}});
        const qsizetype before = stateRequests(core());
        auto request = client().makeRequest(ControlOperation::stateGet);
        ASSERT_TRUE(request);
        auto call = ControlSession::perform(*request);
        if (sentFirst) {
            ASSERT_TRUE(test::eventually([&] { return stateRequests(core()) > before; }));
        }
        NetworkThread::stop();
        const Raw r = await(std::move(call));
        ASSERT_FALSE(r) << "the reply was not waited for";
        EXPECT_TRUE(r.error().isCancellation()) << r.error().message().toStdString();

        core().clearScript();
        const Raw again = await(ControlSession::perform(*client().makeRequest(ControlOperation::stateGet)));
        ASSERT_TRUE(again) << again.error().message().toStdString();
        EXPECT_EQ(again->status, 200);
    }
}
