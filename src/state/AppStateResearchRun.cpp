// The research run: repeats "research.advance" for one subject, turn after turn, until the core reports the
// dossier done, needs the operator, fails, the turn limit is reached, or someone stops the run.
//
// A run owns its subject, its ticket and its dossier id for its whole life. Whatever the page shows in
// `researchDetail` only feeds the dossier id while it is this subject's dossier. A run whose ticket has moved
// writes none of the run fields again: they belong to whoever moved it, or to the run that came next.

#include "state/AppState.h"
#include "state/AppStateShared.h"

#include <qcoro/qcorotimer.h>

namespace quorvanta {

namespace {

// A turn gives up after this many busy replies in a row (about 30 minutes with the 20 s pause).
using stateshared::kMaxBusyReplies;

} // namespace

void AppState::stopResearchRun()
{
    nextRunTicket();
    assign(Field::researchRunSubject, m_research.researchRunSubject, std::nullopt);
    // The stopped run no longer waits for anything; it ends quietly when its pause or request is over.
    assign(Field::researchRunWaiting, m_research.researchRunWaiting, false);
}

void AppState::rememberResearchRunDossier(qint64 ticket, std::optional<qint64> dossierId)
{
    if (dossierId && m_researchRunDossier && m_researchRunDossier->ticket == ticket)
        m_researchRunDossier->dossierId = dossierId;
}

std::optional<qint64> AppState::researchRunDossierId(const QString &subject, qint64 ticket)
{
    const auto &detail = m_research.researchDetail;
    if (detail && detail->dossier && detail->dossier->subject == subject) {
        rememberResearchRunDossier(ticket, detail->dossier->id);
        return detail->dossier->id;
    }
    if (m_researchRunDossier && m_researchRunDossier->ticket == ticket)
        return m_researchRunDossier->dossierId;
    return std::nullopt;
}

QCoro::Task<> AppState::runResearch(QString subject, int turnLimit)
{
    if (m_research.researchRunSubject)
        co_return;
    QPointer<AppState> self(this);
    const qint64 ticket = nextRunTicket();
    m_researchRunDossier = ResearchRunDossier{ticket, std::nullopt};
    assign(Field::researchRunSubject, m_research.researchRunSubject, subject);
    assign(Field::researchRunTurns, m_research.researchRunTurns, 0);
    assign(Field::researchRunError, m_research.researchRunError, std::nullopt);
    // The dossier the page shows is this run's only when it is this subject's.
    researchRunDossierId(subject, ticket);

    const auto current = [&] { return m_research.runTicket == ticket; };
    for (;;) {
        // A stopped run asks for no further turn, and writes nothing of the run that replaced it.
        if (!current())
            break;
        if (m_research.researchRunTurns >= turnLimit) {
            assign(Field::researchRunError, m_research.researchRunError,
                   QStringLiteral("The research run reached its safety limit before the final audit completed."));
            break;
        }
        assign(Field::researchRunTurns, m_research.researchRunTurns, m_research.researchRunTurns + 1);
        auto turn = advanceResearchTurn(subject, ticket);
        const std::optional<ResearchAdvanceResponse> reply = co_await std::move(turn);
        if (!self)
            co_return;
        if (!reply || !current())
            break;
        const bool ok = reply->ok.value_or(false);
        const std::optional<QString> &next = reply->next_action;
        // The audit starts as soon as the last stage is answered.
        if (ok && next == QStringLiteral("audit"))
            continue;
        auto reload = reloadDossier(subject);
        const std::optional<qint64> reloadedId = co_await std::move(reload);
        if (!self)
            co_return;
        if (!current())
            break;
        rememberResearchRunDossier(ticket, reloadedId);
        if (!ok) {
            assign(Field::researchRunError, m_research.researchRunError,
                   reply->detail.value_or(
                       reply->error_code.value_or(QStringLiteral("The isolated research worker failed."))));
            break;
        }
        if (next == QStringLiteral("stage"))
            continue;
        if (next == QStringLiteral("wait_for_input")) {
            assign(Field::researchRunError, m_research.researchRunError,
                   QStringLiteral("This stage needs operator-supplied evidence before it can continue."));
            auto inputs = loadPendingInputs(std::nullopt);
            co_await std::move(inputs);
            if (!self)
                co_return;
        } else if (next == QStringLiteral("done")) {
            assign(Field::researchRunError, m_research.researchRunError, std::nullopt);
        } else {
            assign(Field::researchRunError, m_research.researchRunError,
                   QStringLiteral("The core returned no valid next step for this research run."));
        }
        break;
    }
    if (current()) {
        assign(Field::researchRunSubject, m_research.researchRunSubject, std::nullopt);
        m_researchRunDossier.reset();
    }
}

QCoro::Task<std::optional<ResearchAdvanceResponse>> AppState::advanceResearchTurn(QString subject, qint64 ticket)
{
    const auto current = [&] { return m_research.runTicket == ticket; };
    if (!m_client) {
        if (current())
            assign(Field::researchRunError, m_research.researchRunError,
                   QStringLiteral("The local core is still starting."));
        co_return std::nullopt;
    }
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    int busyReplies = 0;
    for (;;) {
        if (!current())
            co_return std::nullopt;
        const std::optional<qint64> dossierId = researchRunDossierId(subject, ticket);
        auto call = client.advanceResearch(subject, dossierId);
        auto reply = co_await std::move(call);
        if (!self)
            co_return std::nullopt;
        if (reply) {
            if (current()) {
                rememberResearchRunDossier(ticket, reply->dossier_id);
                if (reply->ok.value_or(false))
                    assign(Field::researchRunError, m_research.researchRunError, std::nullopt);
                assign(Field::researchRunWaiting, m_research.researchRunWaiting, false);
            }
            co_return std::move(*reply);
        }
        const ControlError &error = reply.error();
        const BridgeError *bridge = error.bridge();
        if (bridge && bridge->kind() == BridgeError::Kind::busy && current()) {
            ++busyReplies;
            m_researchWaitingTicket = ticket;
            assign(Field::researchRunWaiting, m_research.researchRunWaiting, true);
            assign(Field::researchRunError, m_research.researchRunError, std::nullopt);
            auto pause = QCoro::sleepFor(m_timing.runBusyPause);
            co_await std::move(pause);
            if (!self)
                co_return std::nullopt;
            if (!current()) {
                // Whatever moved the ticket, this run no longer waits; a later run's wait is its own.
                if (m_researchWaitingTicket == ticket)
                    assign(Field::researchRunWaiting, m_research.researchRunWaiting, false);
                co_return std::nullopt;
            }
            if (busyReplies >= kMaxBusyReplies) {
                assign(Field::researchRunError, m_research.researchRunError,
                       QStringLiteral("The core is still busy with another turn. Press Start again once it finishes."));
                assign(Field::researchRunWaiting, m_research.researchRunWaiting, false);
                co_return std::nullopt;
            }
            continue;
        }
        if (current()) {
            if (!error.isCancellation())
                assign(Field::researchRunError, m_research.researchRunError, error.message());
            assign(Field::researchRunWaiting, m_research.researchRunWaiting, false);
        }
        co_return std::nullopt;
    }
}

} // namespace quorvanta
