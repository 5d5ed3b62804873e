// One-shot research operations of the research pages: the listing search, opening a dossier, the decision
// brief, redo and restart, the PDF report and the cross-stage audit.

#include "state/AppState.h"
#include "state/AppStateShared.h"

namespace quorvanta {

namespace {

using stateshared::kCoreStarting;

// A missing "ok" counts as a refusal: nullopt and false both give false, and only an explicit true
// passes.
bool answeredOk(const std::optional<bool> &ok)
{
    return ok.value_or(false);
}

// True when the call succeeded and the core said "ok"; otherwise the banner shows the failure (never a
// cancellation) or the core's refusal, with `refused` when it gave no detail.
template<class Reply>
bool acceptedOrShown(const std::expected<Reply, ControlError> &reply, const QString &refused, AppState &state)
{
    // The failure must be ruled out first, because reading `reply->ok` is only valid when the
    // expected holds a value.
    if (!reply) {
        if (!reply.error().isCancellation())
            state.setLastError(reply.error().message());
        return false;
    }
    if (!answeredOk(reply->ok)) {
        state.setLastError(reply->detail.value_or(refused));
        return false;
    }
    return true;
}

} // namespace

// The dossier's own subject wins over the one on the enclosing reply, and an empty string counts
// as absent in both. Callers read nullopt as "no subject is on the page", which lets a reload for
// any subject be displayed.
std::optional<QString> AppState::viewedDossierSubject() const
{
    const auto &detail = m_research.researchDetail;
    if (!detail)
        return std::nullopt;
    if (detail->dossier && !detail->dossier->subject.isEmpty())
        return detail->dossier->subject;
    if (detail->subject && !detail->subject->isEmpty())
        return detail->subject;
    return std::nullopt;
}

// The id goes back to the caller even when the page is left alone, which is how a run learns its
// dossier id while the user looks at another subject. The subject is taken by value because the
// coroutine still needs it after suspending.
QCoro::Task<std::optional<qint64>> AppState::reloadDossier(QString subject)
{
    if (!m_client || subject.isEmpty())
        co_return std::nullopt;
    QPointer<AppState> self(this);
    // The copy lives in the coroutine frame, so it outlasts a reset of `m_client` or the
    // destruction of this object during the wait.
    const BridgeClient client = *m_client;
    const std::optional<QString> query = subject;
    // The number is drawn before the request goes out, so it ranks reloads by when they were
    // asked, not by when they were answered.
    const quint64 asked = ++m_researchDetailAsked;
    auto call = client.researchState(query);
    auto reply = co_await std::move(call);
    if (!self)
        co_return std::nullopt;
    if (!reply) {
        if (!reply.error().isCancellation())
            setLastError(reply.error().message());
        co_return std::nullopt;
    }
    assign(Field::researchListError, m_research.researchListError, std::nullopt);
    // The page keeps showing the dossier the user chose; a reload for another subject only feeds its caller.
    const std::optional<QString> viewed = viewedDossierSubject();
    // The id has to be read before the reply is moved into the page below. A dossier without a
    // subject is taken as the one asked for; one that names another subject yields no id.
    std::optional<qint64> dossierId;
    if (reply->dossier && (reply->dossier->subject.isEmpty() || reply->dossier->subject == subject))
        dossierId = reply->dossier->id;
    if (!viewed || *viewed == subject)
        showResearchDetail(subject, asked, std::move(*reply));
    co_return dossierId;
}

// Replies may arrive out of order, so each subject remembers the highest request number shown. If
// requests 4 and 5 are both out and 5 answers first, 5 is stored, and the late 4 is dropped
// because 4 <= 5.
void AppState::showResearchDetail(const QString &subject, quint64 asked, std::optional<ResearchListResponse> detail)
{
    quint64 &shown = m_researchDetailShown[subject];
    if (asked <= shown)
        return;
    shown = asked;
    assignAlways(Field::researchDetail, m_research.researchDetail, std::move(detail));
}

// Searches may overlap while the user types; the generation counter lets only the latest one write
// its outcome. The length is checked after trimming, so " a " counts as one character and clears
// the results.
QCoro::Task<> AppState::searchSymbols(QString query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.size() < 2) {
        // Moving the generation makes a search still in flight fail its check on return; otherwise
        // it would refill the list just cleared.
        ++m_symbolSearchGeneration;
        assign(Field::symbolResults, m_research.symbolResults, QList<SymbolMatch>());
        assign(Field::symbolSearchError, m_research.symbolSearchError, std::nullopt);
        // The overtaken search leaves without touching the busy flag, so it has to be lowered
        // here.
        assign(Field::symbolSearchBusy, m_research.symbolSearchBusy, false);
        assign(Field::symbolSearchedQuery, m_research.symbolSearchedQuery, QString());
        co_return;
    }
    if (!m_client) {
        assign(Field::symbolSearchError, m_research.symbolSearchError, kCoreStarting);
        co_return;
    }
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    const quint64 generation = ++m_symbolSearchGeneration;
    assign(Field::symbolSearchBusy, m_research.symbolSearchBusy, true);
    auto call = client.searchSymbols(trimmed);
    auto reply = co_await std::move(call);
    if (!self)
        co_return;
    // A newer search (or a cleared query) has taken over: its results and its busy flag are the ones shown.
    if (generation != m_symbolSearchGeneration)
        co_return;
    if (reply) {
        // A refused reply also replaces the results, with an empty list if it carries none.
        assign(Field::symbolResults, m_research.symbolResults, reply->results.value_or(QList<SymbolMatch>()));
        assign(Field::symbolSearchError, m_research.symbolSearchError,
               answeredOk(reply->ok) ? std::nullopt
                                     : std::optional(reply->detail.value_or(
                                           QStringLiteral("The listing search is unreachable."))));
        assign(Field::symbolSearchedQuery, m_research.symbolSearchedQuery, trimmed);
    } else if (!reply.error().isCancellation()) {
        // Dropping the old matches keeps them from standing under the new query. A cancelled
        // search skips this branch and keeps the previous results, error and query.
        assign(Field::symbolResults, m_research.symbolResults, QList<SymbolMatch>());
        assign(Field::symbolSearchError, m_research.symbolSearchError, reply.error().message());
        assign(Field::symbolSearchedQuery, m_research.symbolSearchedQuery, trimmed);
    }
    // Success, failure and cancellation all pass here, so the latest search cannot leave the busy
    // flag raised.
    assign(Field::symbolSearchBusy, m_research.symbolSearchBusy, false);
}

// True means the core accepted the opening, even if this object is gone before the list has
// reloaded.
QCoro::Task<bool> AppState::openDossier(QString subject, QString exchange)
{
    if (!m_client) {
        setLastError(kCoreStarting);
        co_return false;
    }
    // " abc " becomes "ABC", and this form is used for the request, the brief prompt and the
    // opened subject.
    const QString normalised = subject.trimmed().toUpper();
    if (normalised.isEmpty())
        co_return false;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    auto call = client.openResearch(normalised, exchange);
    auto reply = co_await std::move(call);
    if (!self)
        co_return false;
    if (!acceptedOrShown(reply, QStringLiteral("The dossier could not be opened."), *this))
        co_return false;
    // A reply without a warning also clears the one left by an earlier opening.
    assign(Field::researchOpenWarning, m_research.researchOpenWarning, reply->subject_warning);
    if (reply->created.value_or(false))
        setBriefPromptSubject(normalised);
    auto list = loadResearch(std::nullopt);
    co_await std::move(list);
    if (!self)
        co_return true;
    setResearchOpenSubject(normalised);
    setLastError(std::nullopt);
    co_return true;
}

void AppState::setResearchOpenWarning(std::optional<QString> warning)
{
    assign(Field::researchOpenWarning, m_research.researchOpenWarning, std::move(warning));
}

// No guard on this object is needed, since only locals are used after the wait. Failures stay off
// the banner and look the same to the caller as having no candidates.
QCoro::Task<QList<FalsifierCandidate>> AppState::suggestFalsifiers(QString subject)
{
    if (!m_client)
        co_return {};
    const BridgeClient client = *m_client;
    auto call = client.suggestFalsifiers(subject);
    auto reply = co_await std::move(call);
    if (!reply)
        co_return {};
    co_return reply->candidates.value_or(QList<FalsifierCandidate>());
}

// The result has three states: nullopt when no acceptance was received, false when the brief was
// filed but is not complete, true when it is complete.
QCoro::Task<std::optional<bool>> AppState::fileBrief(QString subject, QString edgeSentence, QStringList falsifiers,
                                                     bool overrideBrief)
{
    if (!m_client) {
        setLastError(kCoreStarting);
        co_return std::nullopt;
    }
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    const BridgeClient::Brief brief{QString(), edgeSentence, falsifiers};
    auto call = client.setBrief(subject, brief, overrideBrief);
    auto reply = co_await std::move(call);
    if (!self)
        co_return std::nullopt;
    if (!acceptedOrShown(reply, QStringLiteral("The brief could not be filed."), *this))
        co_return std::nullopt;
    // The banner is cleared before the list reload, so nothing after that last wait touches this
    // object and no further check is needed.
    setLastError(std::nullopt);
    const bool complete = reply->complete.value_or(false);
    auto list = loadResearch(std::nullopt);
    co_await std::move(list);
    co_return complete;
}

QCoro::Task<bool> AppState::redoStage(QString subject, QString stageKey)
{
    if (!m_client)
        co_return false;
    // Stopping moves the run ticket, so the loop in `runResearch` asks for no further turn while
    // the stage is redone. The run stays stopped even if the core then refuses; a run for another
    // subject goes on.
    if (m_research.researchRunSubject == subject)
        stopResearchRun();
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    auto call = client.redoStage(subject, stageKey);
    auto reply = co_await std::move(call);
    if (!self)
        co_return false;
    if (!acceptedOrShown(reply, QStringLiteral("The core refused to re-run this stage."), *this))
        co_return false;
    assign(Field::researchRunError, m_research.researchRunError, std::nullopt);
    auto dossier = reloadDossier(subject);
    co_await std::move(dossier);
    if (!self)
        co_return true;
    auto list = loadResearch(std::nullopt);
    co_await std::move(list);
    if (!self)
        co_return true;
    setLastError(std::nullopt);
    co_return true;
}

// The order matters: stop the run, restart in the core, blank the page, then fetch the new
// dossier, the list and the pending inputs. A refusal returns before the page is blanked.
QCoro::Task<bool> AppState::restartDossier(QString subject)
{
    if (!m_client)
        co_return false;
    if (m_research.researchRunSubject == subject)
        stopResearchRun();
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    auto call = client.restartResearch(subject);
    auto reply = co_await std::move(call);
    if (!self)
        co_return false;
    if (!acceptedOrShown(reply, QStringLiteral("The core refused to restart this dossier."), *this))
        co_return false;
    assign(Field::researchRunError, m_research.researchRunError, std::nullopt);
    // No stale stages of the old revision stay on screen; another subject's dossier is left alone.
    const std::optional<QString> viewed = viewedDossierSubject();
    // The blank page takes a request number of its own. With an older reload at 7, the blank gets
    // 8 and the reload below 9: a late 7 is dropped, so the old stages cannot return, while 9
    // replaces the blank.
    if (!viewed || *viewed == subject)
        showResearchDetail(subject, ++m_researchDetailAsked, std::nullopt);
    auto dossier = reloadDossier(subject);
    co_await std::move(dossier);
    if (!self)
        co_return true;
    auto list = loadResearch(std::nullopt);
    co_await std::move(list);
    if (!self)
        co_return true;
    auto inputs = loadPendingInputs(std::nullopt);
    co_await std::move(inputs);
    if (!self)
        co_return true;
    setLastError(std::nullopt);
    co_return true;
}

// Only a failed call reaches the banner. A reply in which the core refuses is returned as it came,
// so the caller must check its "ok".
QCoro::Task<std::optional<ResearchReportResponse>> AppState::buildReport(QString subject, bool deliver)
{
    if (!m_client)
        co_return std::nullopt;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    auto call = client.researchReport(subject, deliver);
    auto reply = co_await std::move(call);
    if (!self)
        co_return std::nullopt;
    if (!reply) {
        if (!reply.error().isCancellation())
            setLastError(reply.error().message());
        co_return std::nullopt;
    }
    co_return std::move(*reply);
}

// A failed call comes back as a response with "ok" false and the error text, so the caller handles
// it like a refusal and the banner stays untouched. Nullopt is left for no client, a cancellation
// or a destroyed state.
QCoro::Task<std::optional<ResearchAuditResponse>> AppState::runAudit(QString subject)
{
    if (!m_client)
        co_return std::nullopt;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    auto call = client.auditResearch(subject, true);
    auto reply = co_await std::move(call);
    if (!self)
        co_return std::nullopt;
    if (!reply) {
        if (reply.error().isCancellation())
            co_return std::nullopt;
        ResearchAuditResponse failed;
        failed.ok = false;
        failed.subject = subject;
        failed.error_code = QStringLiteral("request_failed");
        failed.detail = reply.error().message();
        co_return failed;
    }
    ResearchAuditResponse audit = std::move(*reply);
    // The reload is only for the page; its id is ignored. The audit is already held in a local, so
    // it can be returned even if this object goes away meanwhile.
    auto dossier = reloadDossier(subject);
    co_await std::move(dossier);
    co_return audit;
}

} // namespace quorvanta
