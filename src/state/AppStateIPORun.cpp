// The IPO run: each turn sends the run prompt as a chat turn, then reloads the offering's dossier and goes on
// while the dossier is open and its stage cursor moves.
//
// The run has a ticket of its own, so stopping (or starting) a research run never ends it, and it judges
// progress from its own offering's state, never from another offering the page may show meanwhile.

#include "state/AppState.h"
#include "state/AppStateShared.h"

#include "ipo/IPORunPrompt.h"

#include <qcoro/qcorotimer.h>

namespace quorvanta {

namespace {

// A turn gives up after this many busy replies in a row (about 30 minutes with the 20 s pause).
using stateshared::kMaxBusyReplies;

bool sameOffering(const IPOStateResponse &state, const QString &offeringId)
{
    if (state.offering)
        return state.offering->id == offeringId;
    return state.dossier && state.dossier->offeringID == offeringId;
}

// A reply that names another offering tells nothing about this one; one that names none is taken as asked.
bool namesAnotherOffering(const IPOStateResponse &state, const QString &offeringId)
{
    if (state.offering)
        return state.offering->id != offeringId;
    return state.dossier && state.dossier->offeringID && *state.dossier->offeringID != offeringId;
}

} // namespace

void AppState::stopIPORun()
{
    nextIPORunTicket();
    assign(Field::ipoRunOfferingID, m_ipo.ipoRunOfferingID, std::nullopt);
    assign(Field::ipoRunWaiting, m_ipo.ipoRunWaiting, false);
}

QCoro::Task<> AppState::runIPOAnalysis(QString offeringId, QString displayName, int turnLimit)
{
    if (m_ipo.ipoRunOfferingID || m_research.researchRunSubject)
        co_return;
    QPointer<AppState> self(this);
    const qint64 ticket = nextIPORunTicket();
    assign(Field::ipoRunOfferingID, m_ipo.ipoRunOfferingID, offeringId);
    assign(Field::ipoRunTurns, m_ipo.ipoRunTurns, 0);
    assign(Field::ipoRunError, m_ipo.ipoRunError, std::nullopt);

    // The last known dossier of this run's offering: the one on screen when it is this offering's.
    std::optional<IPODossier> dossier;
    if (m_ipo.ipoDetail && sameOffering(*m_ipo.ipoDetail, offeringId))
        dossier = m_ipo.ipoDetail->dossier;

    const auto current = [&] { return m_ipo.ipoRunTicket == ticket; };
    while (m_ipo.ipoRunTurns < turnLimit) {
        const std::optional<QString> before = dossier ? dossier->stageCursor : std::nullopt;
        assign(Field::ipoRunTurns, m_ipo.ipoRunTurns, m_ipo.ipoRunTurns + 1);
        auto turn = sendIPORunTurn(offeringId, displayName, ticket);
        const bool answered = co_await std::move(turn);
        if (!self)
            co_return;
        // Reloaded after every turn, answered or not. A failed reload keeps what the run knew.
        auto reload = fetchIPOState(offeringId, false, false);
        const std::optional<IPOStateResponse> state = co_await std::move(reload);
        if (!self)
            co_return;
        if (state)
            dossier = namesAnotherOffering(*state, offeringId) ? std::nullopt : state->dossier;
        if (!answered || !current() || !dossier)
            break;
        if (dossier->status.value_or(QStringLiteral("open")) != QStringLiteral("open"))
            break;
        if (dossier->stageCursor == before)
            break;
    }
    // Whatever ended the run, its marker goes with it (a mover of the ticket has cleared it already).
    if (current())
        assign(Field::ipoRunOfferingID, m_ipo.ipoRunOfferingID, std::nullopt);
}

QCoro::Task<bool> AppState::sendIPORunTurn(QString offeringId, QString displayName, qint64 ticket)
{
    const auto current = [&] { return m_ipo.ipoRunTicket == ticket; };
    if (!m_client) {
        if (current())
            assign(Field::ipoRunError, m_ipo.ipoRunError, QStringLiteral("The local core is still starting."));
        co_return false;
    }
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    int busyReplies = 0;
    for (;;) {
        const ChatRequest request{ipoRunPrompt(displayName, offeringId), QStringLiteral("default")};
        auto call = client.sendChat(request);
        auto reply = co_await std::move(call);
        if (!self)
            co_return false;
        if (reply) {
            if (current()) {
                assign(Field::ipoRunError, m_ipo.ipoRunError, std::nullopt);
                assign(Field::ipoRunWaiting, m_ipo.ipoRunWaiting, false);
            }
            co_return true;
        }
        const ControlError &error = reply.error();
        const BridgeError *bridge = error.bridge();
        if (bridge && bridge->kind() == BridgeError::Kind::busy && current()) {
            ++busyReplies;
            m_ipoWaitingTicket = ticket;
            assign(Field::ipoRunWaiting, m_ipo.ipoRunWaiting, true);
            assign(Field::ipoRunError, m_ipo.ipoRunError, std::nullopt);
            auto pause = QCoro::sleepFor(m_timing.runBusyPause);
            co_await std::move(pause);
            if (!self)
                co_return false;
            if (!current()) {
                // Whatever moved the ticket, this run no longer waits; a later run's wait is its own.
                if (m_ipoWaitingTicket == ticket)
                    assign(Field::ipoRunWaiting, m_ipo.ipoRunWaiting, false);
                co_return false;
            }
            if (busyReplies >= kMaxBusyReplies) {
                assign(Field::ipoRunError, m_ipo.ipoRunError,
                       QStringLiteral("The core is still busy with another turn. Press Run Analysis again shortly."));
                assign(Field::ipoRunWaiting, m_ipo.ipoRunWaiting, false);
                co_return false;
            }
            continue;
        }
        if (current()) {
            if (!error.isCancellation())
                assign(Field::ipoRunError, m_ipo.ipoRunError, error.message());
            assign(Field::ipoRunWaiting, m_ipo.ipoRunWaiting, false);
        }
        co_return false;
    }
}

} // namespace quorvanta
