// The state poll: one refresh every poll period while a core is ready, the slower batch of loads on every n-th
// refresh, the loaders themselves and the copy of the core's standard-error text.

#include "state/AppState.h"

#include "state/ChangedReply.h"

#include "accounts/ConnectionsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <vector>

namespace quorvanta {

namespace {

const QString kCodexMarker = QStringLiteral("codex_auth.json");
const QString kPendingStatus = QStringLiteral("pending");
const QString kIPOListFallback = QStringLiteral("The IPO registry could not be loaded.");

// Applies a changed polled reply: the poll keeps its fingerprint, and the write is not taken for another load's
// (which would make the poll forget the fingerprint again).
template<class Apply>
void applyPolled(bool &applyingPolled, QByteArray &fingerprint, QByteArray latest, Apply apply)
{
    fingerprint = std::move(latest);
    applyingPolled = true;
    apply();
    applyingPolled = false;
}

} // namespace

std::optional<BridgeClient> AppState::clientWith(const CancelToken &cancel) const
{
    if (!m_client)
        return std::nullopt;
    return cancel ? m_client->withCancel(cancel) : *m_client;
}

// ---- the loop -------------------------------------------------------------------------------------------

void AppState::startPolling()
{
    cancelTask(m_conn.pollTask);
    TaskHandle handle{++m_nextTaskId, CancelSource()};
    const CancelToken token = handle.cancel.token();
    assign(Field::pollTask, m_conn.pollTask, std::optional<TaskHandle>(std::move(handle)));
    auto loop = pollLoop(QPointer<AppState>(this), token);
    Q_UNUSED(loop); // runs until its token fires
}

QCoro::Task<> AppState::pollLoop(QPointer<AppState> self, CancelToken cancel)
{
    while (!cancel.isCancelled()) {
        // Nobody can cancel a loop whose state is gone, so it ends with it.
        if (!self)
            co_return;
        {
            auto tick = self->refreshWith(cancel);
            co_await std::move(tick);
        }
        if (cancel.isCancelled() || !self)
            co_return;

        // The next tick comes one period after this one ended; a cancel wakes the sleep at once.
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(self->m_timing.pollInterval);
        QObject::connect(cancel.signal(), &CancelSignal::cancelled, &timer, [&timer] { timer.start(0); });
        co_await timer;
    }
}

QCoro::Task<> AppState::refresh()
{
    return refreshWith(CancelToken());
}

QCoro::Task<> AppState::refreshWith(CancelToken cancel)
{
    QPointer<AppState> self(this);
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return; // no core: nothing changes and the batch counter stays

    auto reading = readState(*client);
    co_await std::move(reading);
    if (!self)
        co_return;

    std::vector<QCoro::Task<>> children;
    children.push_back(pollGatewayState(client));
    assign(Field::portfolioResearchPollTicks, m_conn.portfolioResearchPollTicks,
           m_conn.portfolioResearchPollTicks + 1);
    if (m_conn.portfolioResearchPollTicks >= m_timing.batchEvery) {
        assign(Field::portfolioResearchPollTicks, m_conn.portfolioResearchPollTicks, 0);
        children.push_back(loadPortfolioStateWith(cancel));
        children.push_back(pollResearchList(cancel));
        children.push_back(loadProfileWith(cancel));
        children.push_back(pollPendingInputs(cancel));
        children.push_back(loadCapabilityWith(false, cancel));
        children.push_back(loadIPOListInIPOMode(cancel));
    }
    // The children run concurrently; the refresh ends when all of them have.
    for (QCoro::Task<> &child : children)
        co_await std::move(child);
}

QCoro::Task<> AppState::readState(BridgeClient client)
{
    QPointer<AppState> self(this);
    const quint64 asked = ++m_stateReadsAsked;
    // An idle core answers the same state tick after tick: it is decoded only when its bytes changed.
    auto request = fetchIfChanged<StatePayload>(client, ControlOperation::stateGet,
                                                m_conn.state ? m_polled.state : QByteArray());
    auto reply = co_await std::move(request);
    if (!self || asked < m_stateReadApplied)
        co_return;
    m_stateReadApplied = asked;

    if (reply && reply->value) {
        applyPolled(m_applyingPolled, m_polled.state, std::move(reply->digest),
                    [&] { applyStateReply(std::move(*reply->value)); });
    } else if (reply && m_conn.state) {
        applyStateReply(*m_conn.state); // the same state: only the time of the last good one moves
    } else {
        applyStateFailure(); // never shown, cancellation included
    }
    syncLLMConnection();
}

void AppState::applyStateReply(StatePayload fresh)
{
    // Concern: the newest one while the core's supervisor is active. Read from the fresh reply.
    std::optional<QString> concern;
    if (fresh.supervisor && fresh.supervisor->active && !fresh.supervisor->concerns.isEmpty())
        concern = fresh.supervisor->concerns.constLast().text;

    if (stateDiffers(fresh))
        assignAlways(Field::state, m_conn.state, std::optional<StatePayload>(std::move(fresh)));

    if (concern != m_conn.researchConcern) {
        assign(Field::researchConcern, m_conn.researchConcern, concern);
        if (concern && !m_conn.concernHistory.contains(*concern)) {
            QStringList history = m_conn.concernHistory;
            history.append(*concern);
            assign(Field::concernHistory, m_conn.concernHistory, std::move(history));
        }
    }

    assign(Field::codexSignedIn, m_codex.codexSignedIn, QFileInfo::exists(QDir(m_dataDir).filePath(kCodexMarker)));
    assign(Field::lastError, m_conn.lastError, std::optional<QString>());
    assign(Field::lastStateOK, m_conn.lastStateOK, std::optional<QDateTime>(m_clock->now()));
    assign(Field::bridgeStale, m_conn.bridgeStale, false);
}

void AppState::applyStateFailure()
{
    bool stale = false;
    if (m_conn.connection == Conn::connected && m_conn.lastStateOK) {
        const qint64 ageMs = m_conn.lastStateOK->msecsTo(m_clock->now());
        stale = ageMs > m_timing.staleAfter.count();
    }
    assign(Field::bridgeStale, m_conn.bridgeStale, stale);
}

bool AppState::stateDiffers(const StatePayload &fresh) const
{
    // Every part of the state is read by some page (uptime, the supervisor's activity, the context report,
    // the counters), so any difference replaces it; an idle core that answers the same state does not.
    return !m_conn.state || !(*m_conn.state == fresh);
}

void AppState::syncLLMConnection()
{
    if (!m_conn.state)
        return;
    const StatePayload::LLMInfo &llm = m_conn.state->llm;
    const LLMConnection mirrored{llm.provider, llm.model, llm.key_set};
    if (!(m_connections->llm() == mirrored))
        m_connections->setLlm(mirrored);
}

QCoro::Task<> AppState::syncCoreStderrTail()
{
    // The supervisor's text is read under its locks, which it holds only for a copy; the drain's ring is at
    // most 32 KB.
    QPointer<AppState> self(this);
    const QString text = m_supervisor->currentStderrText();
    if (self)
        assign(Field::coreStderrTail, m_conn.coreStderrTail, text);
    co_return;
}

QCoro::Task<> AppState::pollGatewayState(std::optional<BridgeClient> client)
{
    if (!client)
        co_return;
    QPointer<AppState> self(this);
    auto request = fetchIfChanged<GatewayStatePayload>(*client, ControlOperation::gatewayState,
                                                       m_providers.gateway ? m_polled.gateway : QByteArray());
    auto reply = co_await std::move(request);
    if (!self || !reply || !reply->value)
        co_return;
    applyPolled(m_applyingPolled, m_polled.gateway, std::move(reply->digest), [&] {
        assignAlways(Field::gateway, m_providers.gateway, std::optional<GatewayStatePayload>(std::move(*reply->value)));
    });
}

QCoro::Task<> AppState::pollResearchList(CancelToken cancel)
{
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return;
    QPointer<AppState> self(this);
    auto request = fetchIfChanged<ResearchListResponse>(
        *client, ControlOperation::researchState, m_research.researchResponse ? m_polled.researchList : QByteArray());
    auto reply = co_await std::move(request);
    if (!self)
        co_return;
    if (!reply) {
        if (!reply.error().isCancellation())
            assign(Field::researchListError, m_research.researchListError,
                   std::optional<QString>(reply.error().message()));
        co_return;
    }
    assign(Field::researchListError, m_research.researchListError, std::optional<QString>());
    if (!reply->value)
        co_return;
    applyPolled(m_applyingPolled, m_polled.researchList, std::move(reply->digest), [&] {
        assignAlways(Field::researchResponse, m_research.researchResponse,
                     std::optional<ResearchListResponse>(std::move(*reply->value)));
    });
}

QCoro::Task<> AppState::pollPendingInputs(CancelToken cancel)
{
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return;
    QPointer<AppState> self(this);
    auto request = fetchIfChanged<ResearchInputsResponse>(*client, ControlOperation::researchInputs,
                                                          m_polled.pendingInputs,
                                                          {{QStringLiteral("status"), kPendingStatus}});
    auto reply = co_await std::move(request);
    if (!self || !reply || !reply->value)
        co_return;
    applyPolled(m_applyingPolled, m_polled.pendingInputs, std::move(reply->digest), [&] {
        assignAlways(Field::pendingInputs, m_research.pendingInputs, std::move(reply->value->inputs));
    });
}

void AppState::forgetPolledFingerprint(Field field)
{
    if (m_applyingPolled)
        return;
    switch (field) {
    case Field::state: m_polled.state.clear(); break;
    case Field::gateway: m_polled.gateway.clear(); break;
    case Field::researchResponse: m_polled.researchList.clear(); break;
    case Field::pendingInputs: m_polled.pendingInputs.clear(); break;
    case Field::ipoList: m_polled.ipoList.clear(); break;
    default: break;
    }
}

// ---- loaders --------------------------------------------------------------------------------------------

QCoro::Task<> AppState::loadGatewayState(std::optional<BridgeClient> client)
{
    if (!client)
        co_return;
    QPointer<AppState> self(this);
    auto request = client->gatewayState();
    auto reply = co_await std::move(request);
    if (self && reply)
        assignAlways(Field::gateway, m_providers.gateway, std::optional<GatewayStatePayload>(std::move(*reply)));
}

QCoro::Task<> AppState::loadPortfolioState()
{
    return loadPortfolioStateWith(CancelToken());
}

QCoro::Task<> AppState::loadPortfolioStateWith(CancelToken cancel)
{
    auto fetching = fetchPortfolioState(std::move(cancel));
    co_await std::move(fetching);
}

QCoro::Task<bool> AppState::fetchPortfolioState(CancelToken cancel)
{
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return false;
    QPointer<AppState> self(this);
    // Loaded by every batch: an unchanged reply is not decoded or applied again.
    const QByteArray last = m_portfolio.portfolioSnapshot ? m_portfolio.snapshotDigest : QByteArray();
    auto request = fetchIfChanged<PortfolioSnapshot>(*client, ControlOperation::portfolioState, last);
    auto reply = co_await std::move(request);
    if (!self || !reply)
        co_return false;
    if (reply->value) {
        m_portfolio.snapshotDigest = std::move(reply->digest);
        assignAlways(Field::portfolioSnapshot, m_portfolio.portfolioSnapshot,
                     std::optional<PortfolioSnapshot>(std::move(*reply->value)));
    }
    co_return true;
}

QCoro::Task<> AppState::loadResearch(std::optional<QString> subject)
{
    return loadResearchWith(std::move(subject), CancelToken());
}

QCoro::Task<> AppState::loadResearchWith(std::optional<QString> subject, CancelToken cancel)
{
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return;
    QPointer<AppState> self(this);
    const bool dossier = subject && !subject->isEmpty();
    const quint64 asked = dossier ? ++m_researchDetailAsked : 0;
    auto request = client->researchState(subject);
    auto reply = co_await std::move(request);
    if (!self)
        co_return;

    if (reply) {
        assign(Field::researchListError, m_research.researchListError, std::optional<QString>());
        if (dossier)
            showResearchDetail(*subject, asked, std::move(*reply));
        else
            assignAlways(Field::researchResponse, m_research.researchResponse,
                         std::optional<ResearchListResponse>(std::move(*reply)));
        co_return;
    }
    if (reply.error().isCancellation() || (subject && subject->isEmpty()))
        co_return;
    if (dossier)
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(reply.error().message()));
    else
        assign(Field::researchListError, m_research.researchListError,
               std::optional<QString>(reply.error().message()));
}

QCoro::Task<> AppState::loadProfile()
{
    return loadProfileWith(CancelToken());
}

QCoro::Task<> AppState::loadProfileWith(CancelToken cancel)
{
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return;
    QPointer<AppState> self(this);
    auto request = client->profile();
    auto reply = co_await std::move(request);
    if (self && reply)
        assign(Field::financialProfile, m_providers.financialProfile, std::move(reply->profile));
}

QCoro::Task<QList<ResearchInput>> AppState::loadPendingInputs(std::optional<QString> subject)
{
    return loadPendingInputsWith(std::move(subject), CancelToken());
}

QCoro::Task<QList<ResearchInput>> AppState::loadPendingInputsWith(std::optional<QString> subject,
                                                                  CancelToken cancel)
{
    const bool forSubject = subject && !subject->isEmpty();
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return forSubject ? QList<ResearchInput>() : m_research.pendingInputs;
    QPointer<AppState> self(this);
    auto request = client->researchInputs(forSubject ? subject : std::nullopt, std::optional<QString>(kPendingStatus));
    auto reply = co_await std::move(request);
    if (!self)
        co_return QList<ResearchInput>();
    if (!reply)
        co_return forSubject ? QList<ResearchInput>() : m_research.pendingInputs;
    if (!forSubject)
        assignAlways(Field::pendingInputs, m_research.pendingInputs, reply->inputs);
    co_return std::move(reply->inputs);
}

QCoro::Task<> AppState::loadCapability(bool force)
{
    return loadCapabilityWith(force, CancelToken());
}

QCoro::Task<> AppState::loadCapabilityWith(bool force, CancelToken cancel)
{
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return;
    // Unforced, it asks only until the first good report; later ones come from forced loads.
    if (!force && m_providers.capability)
        co_return;
    QPointer<AppState> self(this);
    assign(Field::capabilityBusy, m_providers.capabilityBusy, true);
    auto request = client->providerCapability(force);
    auto reply = co_await std::move(request);
    if (!self)
        co_return;
    if (reply) {
        assignAlways(Field::capability, m_providers.capability, std::optional<CapabilityResponse>(std::move(*reply)));
        assign(Field::capabilityError, m_providers.capabilityError, std::optional<QString>());
    } else {
        // Shown whatever it is, a cancellation included.
        assign(Field::capabilityError, m_providers.capabilityError, std::optional<QString>(reply.error().message()));
    }
    assign(Field::capabilityBusy, m_providers.capabilityBusy, false);
}

QCoro::Task<> AppState::loadIPOList()
{
    return loadIPOListWith(CancelToken());
}

QCoro::Task<> AppState::loadIPOListInIPOMode(CancelToken cancel)
{
    // The mode is read when the step runs, not when the batch was planned.
    if (m_research.researchMode != ResearchMode::ipos)
        co_return;
    auto load = loadIPOListWith(cancel);
    co_await std::move(load);
}

QCoro::Task<> AppState::loadIPOListWith(CancelToken cancel)
{
    const std::optional<BridgeClient> client = clientWith(cancel);
    if (!client)
        co_return;
    QPointer<AppState> self(this);
    // The indicator shows for the first load only.
    assign(Field::ipoListBusy, m_ipo.ipoListBusy, !m_ipo.ipoList.has_value());
    // The list is asked for on every fifth refresh while it shows: the same bytes as the list shown are neither
    // decoded nor applied again.
    auto request = fetchIfChanged<IPOListResponse>(*client, ControlOperation::ipoList,
                                                   m_ipo.ipoList ? m_polled.ipoList : QByteArray());
    auto reply = co_await std::move(request);
    if (!self)
        co_return;
    if (reply) {
        if (!reply->value) {
            // The list shown, which was a good one: only an earlier failure goes.
            assign(Field::ipoError, m_ipo.ipoError, std::optional<QString>());
        } else if (reply->value->ok) {
            applyPolled(m_applyingPolled, m_polled.ipoList, std::move(reply->digest), [&] {
                assignAlways(Field::ipoList, m_ipo.ipoList, std::optional<IPOListResponse>(std::move(*reply->value)));
            });
            assign(Field::ipoError, m_ipo.ipoError, std::optional<QString>());
        } else {
            // A refusal is never the list shown: the next reply is judged afresh.
            m_polled.ipoList.clear();
            assign(Field::ipoError, m_ipo.ipoError,
                   std::optional<QString>(reply->value->detail.value_or(kIPOListFallback)));
        }
    } else if (!reply.error().isCancellation()) {
        assign(Field::ipoError, m_ipo.ipoError, std::optional<QString>(reply.error().message()));
    }
    assign(Field::ipoListBusy, m_ipo.ipoListBusy, false);
}

} // namespace quorvanta
