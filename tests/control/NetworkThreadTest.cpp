// Calls sent from the network thread's pool against the fake core: they end as the main thread's calls do
// (replies, statuses, dropped connections, timeouts), and stopping the thread under a call ends it as cancelled.
#include "LiveCore.h"

#include "control/ControlSession.h"
#include "control/NetworkThread.h"

#include <QNetworkReply>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

using Raw = std::expected<RawReply, ControlError>;

Raw stopped()
{
    return std::unexpected(ControlError(PlatformError{PlatformError::Kind::cancelled, QNetworkReply::OperationCanceledError,
                                                      QStringLiteral("stopped before it started")}));
}

QCoro::Task<Raw> performThere(ControlRequest request)
{
    return NetworkThread::run([request]() { return ControlSession::perform(request, NetworkThread::pool()); }, stopped());
}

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

TEST_F(NetworkThreadCalls, EndAsTheMainThreadsCallsDo)
{
    const TimerScale fast(0.05); // the state's timeout becomes a fraction of a second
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
        const Raw here = await(ControlSession::perform(*request));
        const Raw there = await(performThere(*request));
        EXPECT_EQ(outcome(there), outcome(here));
        EXPECT_EQ(there.has_value(), here.has_value());
        if (!there && !here) {
            ASSERT_TRUE(there.error().platform() && here.error().platform());
            EXPECT_EQ(there.error().platform()->kind, here.error().platform()->kind);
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
        auto call = performThere(*request);
        if (sentFirst) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return stateRequests(core()) > before; }, 5000));
        }
        NetworkThread::stop();
        const Raw r = await(std::move(call));
        ASSERT_FALSE(r) << "the reply was not waited for";
        EXPECT_TRUE(r.error().isCancellation()) << r.error().message().toStdString();

        core().clearScript();
        const Raw again = await(performThere(*client().makeRequest(ControlOperation::stateGet)));
        ASSERT_TRUE(again) << again.error().message().toStdString();
        EXPECT_EQ(again->status, 200);
    }
}
