// IPO operations of the research page's IPO side: current issues, registry search, opening, loading,
// re-fetching and restarting one IPO dossier. Every message goes to `ipoError`.

#include "state/AppState.h"
#include "state/AppStateShared.h"

namespace quorvanta {

namespace {

using stateshared::kCoreStarting;

// The offering a dossier state belongs to.
std::optional<QString> offeringOf(const IPOStateResponse &state)
{
    // An empty id counts as no id, so the dossier's own offering id is tried next; if that is
    // missing or empty too, the state belongs to no known offering.
    if (state.offering && !state.offering->id.isEmpty())
        return state.offering->id;
    if (state.dossier && state.dossier->offeringID && !state.dossier->offeringID->isEmpty())
        return state.dossier->offeringID;
    return std::nullopt;
}

} // namespace

void AppState::clearIpoDiscovery()
{
    assign(Field::ipoDiscovery, m_ipo.ipoDiscovery, std::nullopt);
}

void AppState::clearIpoDetail()
{
    // With no dossier on screen the assignment is skipped altogether.
    if (m_ipo.ipoDetail)
        assignAlways(Field::ipoDetail, m_ipo.ipoDetail, std::nullopt);
}

// Without a core this returns silently, unlike the search, which reports it. A failed load keeps
// the earlier list, and a successful one leaves ipoError as it was.
QCoro::Task<> AppState::loadCurrentIPOs()
{
    if (!m_client)
        co_return;
    // Every co_await below may outlast this object, so the pointer is checked before members are
    // used again.
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    assign(Field::ipoCurrentBusy, m_ipo.ipoCurrentBusy, true);
    auto call = client.currentIPOs();
    auto reply = co_await std::move(call);
    if (!self)
        co_return;
    // A cancellation leaves no message, yet the busy flag below is still lowered.
    if (reply)
        assignAlways(Field::ipoCurrent, m_ipo.ipoCurrent, std::move(*reply));
    else if (!reply.error().isCancellation())
        assign(Field::ipoError, m_ipo.ipoError, reply.error().message());
    assign(Field::ipoCurrentBusy, m_ipo.ipoCurrentBusy, false);
}

QCoro::Task<> AppState::searchIPOs(QString query)
{
    // Checked before the query, so with no core even an empty query reports the starting core.
    // Both early exits come before the busy flag is raised and so need not lower it.
    if (!m_client) {
        assign(Field::ipoError, m_ipo.ipoError, kCoreStarting);
        co_return;
    }
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty()) {
        assign(Field::ipoError, m_ipo.ipoError, QStringLiteral("Enter an issuer or IPO name."));
        co_return;
    }
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    assign(Field::ipoSearchBusy, m_ipo.ipoSearchBusy, true);
    assign(Field::ipoError, m_ipo.ipoError, std::nullopt);
    auto call = client.discoverIPO(trimmed);
    auto reply = co_await std::move(call);
    if (!self)
        co_return;
    if (reply) {
        // Both values are copied out because the reply is moved into the state on the next step.
        const bool ok = reply->ok;
        const std::optional<QString> detail = reply->detail;
        assignAlways(Field::ipoDiscovery, m_ipo.ipoDiscovery, std::move(*reply));
        // The discovery is stored even when the core says no, so the page has the result as well
        // as the message.
        if (!ok)
            assign(Field::ipoError, m_ipo.ipoError,
                   detail.value_or(QStringLiteral("No IPO registry could answer this search.")));
    } else if (!reply.error().isCancellation()) {
        assign(Field::ipoError, m_ipo.ipoError, reply.error().message());
    }
    assign(Field::ipoSearchBusy, m_ipo.ipoSearchBusy, false);
}

QCoro::Task<> AppState::openIPO(QString query, std::optional<IPOCandidate> candidate)
{
    if (!m_client) {
        assign(Field::ipoError, m_ipo.ipoError, kCoreStarting);
        co_return;
    }
    const QString trimmed = query.trimmed();
    // An empty query ends quietly here: no message is set, and an earlier error stays.
    if (trimmed.isEmpty())
        co_return;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    assign(Field::ipoMutationBusy, m_ipo.ipoMutationBusy, true);
    assign(Field::ipoError, m_ipo.ipoError, std::nullopt);
    auto call = client.openIPO(trimmed, candidate);
    auto reply = co_await std::move(call);
    if (!self)
        co_return;
    if (!reply) {
        if (!reply.error().isCancellation())
            assign(Field::ipoError, m_ipo.ipoError, reply.error().message());
    } else if (!reply->ok) {
        assign(Field::ipoError, m_ipo.ipoError, reply->detail.value_or(QStringLiteral("The IPO could not be opened.")));
    } else {
        // First found wins, even when it is empty.
        std::optional<QString> offeringId;
        if (reply->offering)
            offeringId = reply->offering->id;
        else if (candidate && candidate->offeringID)
            offeringId = candidate->offeringID;
        else if (candidate && candidate->offeringKey)
            offeringId = candidate->offeringKey;
        // If the reply's offering has an empty id and the candidate carries "X", the empty one has
        // already been chosen, so this reports an error and does not fall back to "X".
        if (!offeringId || offeringId->isEmpty()) {
            assign(Field::ipoError, m_ipo.ipoError,
                   QStringLiteral("The core opened the IPO without returning an offering_id."));
        } else {
            // The id was copied out above, so the reply can be moved now. Dossier, open id and
            // discovery change together before the first wait, so the page shows the opened IPO
            // while the lists still load.
            assignAlways(Field::ipoDetail, m_ipo.ipoDetail, std::move(*reply));
            setIpoOpenOfferingID(offeringId);
            assignAlways(Field::ipoDiscovery, m_ipo.ipoDiscovery, std::nullopt);
            // The two lists load one after the other under the same busy flag, which falls only
            // after both. Each nested load is a wait of its own, hence the check after each.
            auto list = loadIPOList();
            co_await std::move(list);
            if (!self)
                co_return;
            auto current = loadCurrentIPOs();
            co_await std::move(current);
            if (!self)
                co_return;
        }
    }
    assign(Field::ipoMutationBusy, m_ipo.ipoMutationBusy, false);
}

// Returns the loaded state to the caller whether or not it goes on screen. A run asks with both
// flags false, so it can follow its own offering while the page shows another; an empty result
// means that nothing was loaded.
QCoro::Task<std::optional<IPOStateResponse>> AppState::fetchIPOState(QString offeringId, bool showBusy,
                                                                     bool replaceShown)
{
    if (!m_client)
        co_return std::nullopt;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    // A quiet load neither raises nor lowers the flag, so it cannot end the busy display of a
    // visible load running beside it.
    if (showBusy)
        assign(Field::ipoDetailBusy, m_ipo.ipoDetailBusy, true);
    auto call = client.ipoState(offeringId);
    auto reply = co_await std::move(call);
    if (!self)
        co_return std::nullopt;
    std::optional<IPOStateResponse> loaded;
    if (!reply) {
        if (!reply.error().isCancellation())
            assign(Field::ipoError, m_ipo.ipoError, reply.error().message());
    } else if (!reply->ok) {
        assign(Field::ipoError, m_ipo.ipoError,
               reply->detail.value_or(QStringLiteral("The IPO state could not be loaded.")));
    } else {
        // Copied and not moved, because the reply may go into ipoDetail below while the caller
        // still needs its own state.
        loaded = *reply;
        const std::optional<QString> shown = m_ipo.ipoDetail ? offeringOf(*m_ipo.ipoDetail) : std::nullopt;
        // With "A" on screen and "B" fetched, replaceShown false keeps "A" there and only returns
        // "B". An empty page, or a shown state without a usable id, is filled either way.
        if (replaceShown || !shown || *shown == offeringId)
            assignAlways(Field::ipoDetail, m_ipo.ipoDetail, std::move(*reply));
        assign(Field::ipoError, m_ipo.ipoError, std::nullopt);
    }
    if (showBusy)
        assign(Field::ipoDetailBusy, m_ipo.ipoDetailBusy, false);
    co_return loaded;
}

QCoro::Task<> AppState::loadIPOState(QString offeringId, bool showBusy)
{
    // The last argument lets this load replace whatever offering is shown. The returned state can
    // be dropped, since fetchIPOState has already stored it or the error.
    auto load = fetchIPOState(offeringId, showBusy, true);
    co_await std::move(load);
}

QCoro::Task<bool> AppState::refreshIPOSources(QString offeringId)
{
    if (!m_client)
        co_return false;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    assign(Field::ipoMutationBusy, m_ipo.ipoMutationBusy, true);
    auto call = client.refreshIPO(offeringId);
    auto reply = co_await std::move(call);
    if (!self)
        co_return false;
    bool refreshed = false;
    if (!reply) {
        if (!reply.error().isCancellation())
            assign(Field::ipoError, m_ipo.ipoError, reply.error().message());
    } else if (!reply->ok) {
        assign(Field::ipoError, m_ipo.ipoError,
               reply->detail.value_or(QStringLiteral("The IPO sources could not be refreshed.")));
    } else {
        assignAlways(Field::ipoDetail, m_ipo.ipoDetail, std::move(*reply));
        auto list = loadIPOList();
        co_await std::move(list);
        // The core has already refreshed by this point, so the answer is true even though the
        // object is gone; at the check before it, the outcome was not yet looked at and the answer
        // is false.
        if (!self)
            co_return true;
        // Cleared only after the list has loaded, so an error set during that wait goes as well.
        assign(Field::ipoError, m_ipo.ipoError, std::nullopt);
        refreshed = true;
    }
    assign(Field::ipoMutationBusy, m_ipo.ipoMutationBusy, false);
    co_return refreshed;
}

QCoro::Task<bool> AppState::restartIPODossier(QString offeringId)
{
    if (!m_client)
        co_return false;
    // A run on this offering is stopped first, so it does not go on sending turns against the
    // dossier being restarted. Stopping moves the run's ticket, which the run notices after its
    // current wait. A run on another offering is untouched.
    if (m_ipo.ipoRunOfferingID == offeringId)
        stopIPORun();
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    assign(Field::ipoMutationBusy, m_ipo.ipoMutationBusy, true);
    auto call = client.restartIPO(offeringId);
    auto reply = co_await std::move(call);
    if (!self)
        co_return false;
    bool restarted = false;
    if (!reply) {
        if (!reply.error().isCancellation())
            assign(Field::ipoError, m_ipo.ipoError, reply.error().message());
    } else if (!reply->ok) {
        assign(Field::ipoError, m_ipo.ipoError,
               reply->detail.value_or(QStringLiteral("The IPO dossier could not be restarted.")));
    } else {
        assignAlways(Field::ipoDetail, m_ipo.ipoDetail, std::move(*reply));
        // The run's message belonged to the dossier that has just been replaced. ipoError is not
        // cleared on this path.
        assign(Field::ipoRunError, m_ipo.ipoRunError, std::nullopt);
        auto list = loadIPOList();
        co_await std::move(list);
        if (!self)
            co_return true;
        restarted = true;
    }
    assign(Field::ipoMutationBusy, m_ipo.ipoMutationBusy, false);
    co_return restarted;
}

void AppState::setIpoListForTesting(std::optional<IPOListResponse> list)
{
    // An empty optional is accepted and puts the state back to having no list.
    assignAlways(Field::ipoList, m_ipo.ipoList, std::move(list));
}

} // namespace quorvanta
