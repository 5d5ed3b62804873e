#pragma once

// The state with a running fake core and a client for it, without the ready sequence: the state's own
// supervisor launches the core and the test hands its token and port to the state. Faults are scripted per
// path through the fake core's scenario file; what was sent is read back from its request log.

#include "StateFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <ostream>

// Texts in failure messages as text, not as bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace quorvanta::test {

class LiveStateFixture : public StateFixture
{
protected:
    // Makes the state (with `timing` as it stands), starts the core and sets the client.
    AppState &liveState()
    {
        AppState &s = makeState();
        s.supervisor().start();
        const bool ready = QTest::qWaitFor([&] { return s.supervisor().connection().has_value(); }, 20000);
        EXPECT_TRUE(ready) << "the fake core did not start";
        if (ready) {
            const CoreSupervisor::Connection c = *s.supervisor().connection();
            s.setClientForTesting(BridgeClient(c.token, static_cast<int>(c.port)));
        }
        return s;
    }

    // Replaces the scripted replies: keys "METHOD /path", values as the fake core's control routes read them.
    void script(const QJsonObject &control) const { core.setScenario({{"control", control}}); }

    // The requests sent to "METHOD /path", oldest first.
    QList<QJsonObject> requestsTo(const QString &line) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject &r : core.requests())
            if (r.value(QStringLiteral("method")).toString() + QLatin1Char(' ') + r.value(QStringLiteral("path")).toString()
                == line)
                out << r;
        return out;
    }

    qsizetype countOf(const QString &line) const { return requestsTo(line).size(); }

    bool waitForRequests(const QString &line, qsizetype count, int ms = 10000) const
    {
        return QTest::qWaitFor([&] { return countOf(line) >= count; }, ms);
    }

    static QJsonObject bodyOf(const QJsonObject &request)
    {
        return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8()).object();
    }

    static QJsonObject queryOf(const QJsonObject &request) { return request.value(QStringLiteral("query")).toObject(); }

    // A scripted reply.
    static QJsonObject reply(const QJsonValue &json, int status = 200, double delay = 0)
    {
        QJsonObject r{{"status", status}, {"json", json}};
        if (delay > 0)
            r.insert(QStringLiteral("delay"), delay);
        return r;
    }
    static QJsonObject status(int code, double delay = 0)
    {
        QJsonObject r{{"status", code}, {"body", ""}};
        if (delay > 0)
            r.insert(QStringLiteral("delay"), delay);
        return r;
    }
    static QJsonObject sequence(const QJsonArray &steps) { return {{"sequence", steps}}; }
    static QJsonObject repeated(const QJsonObject &step, int times)
    {
        QJsonArray steps;
        for (int i = 0; i < times; ++i)
            steps.append(step);
        return {{"sequence", steps}};
    }

    // Counts the notifications of one field.
    struct Notifications
    {
        int count = 0;
    };
    std::shared_ptr<Notifications> watch(AppState::Field field)
    {
        auto n = std::make_shared<Notifications>();
        QObject::connect(state.get(), &AppState::changed, state.get(), [n, field](AppState::Field f) {
            if (f == field)
                ++n->count;
        });
        return n;
    }
};

} // namespace quorvanta::test
