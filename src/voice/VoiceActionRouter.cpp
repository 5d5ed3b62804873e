/*
 * Decides what becomes of each action the core requests in a voice turn and reports the outcome as
 * receipts. route() passes the actions one by one to handle(), which checks the catalogue, repeats
 * and the screen's revision, then runs the action through execute() or parks it as the single
 * pending card. confirm() runs the parked action later, while cancel() and withdraw() turn it into
 * a denied receipt. setExecutor() must come first, or execute() reports failure. The router or the
 * executor may be destroyed during an await, so guarded pointers are checked afterwards.
 */
#include "voice/VoiceActionRouter.h"

#include "platform/Clock.h"
#include "voice/VoiceActionCatalog.h"

#include <QTimeZone>

namespace quorvanta {

namespace {

const QString unknownAction = QStringLiteral("Unknown action");
const QString alreadyHandled = QStringLiteral("Already handled");
const QString staleAction =
    QStringLiteral("That would change something that has since moved on screen. Ask me again.");
const QString executorGone = QStringLiteral("The app could not act on that.");

VoiceActionResult done(QString summary)
{
    return {true, std::move(summary)};
}

VoiceActionResult failed(QString summary)
{
    return {false, std::move(summary)};
}

} // namespace

VoiceActionRouter::VoiceActionRouter(const Clock *clock, QObject *parent)
    : QObject(parent), m_clock(clock ? clock : &Clock::system())
{
}

void VoiceActionRouter::setExecutor(VoiceActionExecuting *executor, QObject *lifetime)
{
    // The executor interface is no QObject, so a plain pointer to it cannot show that it was
    // destroyed. `lifetime` has to be an object that goes away with the executor; execute() checks
    // it in its place.
    m_executor = executor;
    m_executorLifetime = lifetime;
}

QString VoiceActionRouter::surfaceLabel(const QString &target)
{
    // "keys" is the settings pane that execute() opens for this target, so it gets its own label.
    // A target that is no page either comes back unchanged.
    if (target == QLatin1StringView("keys"))
        return QStringLiteral("Keys");
    if (const auto page = NavItems::fromRaw(target))
        return NavItems::title(*page);
    return target;
}

ActionReceipt VoiceActionRouter::receipt(const QString &callId, const QString &actionId, ActionReceipt::Status status,
                                         const QString &summary) const
{
    // The conversion to UTC has to come first: the Z in the format is copied as a letter, not
    // derived from the time's zone.
    const QDateTime now = m_clock->now().toTimeZone(QTimeZone::utc());
    return {callId, actionId, status, summary, now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))};
}

QCoro::Task<QList<ActionReceipt>> VoiceActionRouter::route(QList<VoiceClientAction> actions, QString currentRevision)
{
    // This guard lives in the coroutine's frame, so it can still be read after the router itself
    // is gone.
    QPointer<VoiceActionRouter> self(this);
    QList<ActionReceipt> receipts;
    for (VoiceClientAction &action : actions) {
        std::optional<ActionReceipt> settled = co_await handle(std::move(action), currentRevision);
        // With the router gone its members must not be touched, but the receipts gathered so far
        // are still handed back.
        if (!self)
            co_return receipts;
        // handle() can return only one receipt, so that of a card it displaced travels through
        // m_replaced. It goes in ahead of the new action's own.
        receipts.append(m_replaced);
        m_replaced.clear();
        // No receipt here usually means that the action waits for confirmation; its receipt comes
        // from confirm(), cancel(), withdraw() or a later replacement.
        if (settled)
            receipts.append(std::move(*settled));
    }
    co_return receipts;
}

QCoro::Task<std::optional<ActionReceipt>> VoiceActionRouter::handle(VoiceClientAction action, QString currentRevision)
{
    const auto entry = VoiceActionCatalog::descriptor(action.actionId);
    if (!entry)
        co_return receipt(action.callId, action.actionId, ActionReceipt::Status::denied, unknownAction);
    // Checked before the revision, so a repeated call id is answered as a duplicate even if its
    // screen is also outdated.
    if (m_executed.contains(action.callId))
        co_return receipt(action.callId, action.actionId, ActionReceipt::Status::duplicate, alreadyHandled);
    // Spent from here on, whether the action turns out stale, waits for confirmation or runs.
    m_executed.insert(action.callId);

    // A missing revision counts as an empty one. If research_start carries revision "7" while the
    // screen is at "8", it is stale and its call id is already spent, so asking again takes a new
    // call id.
    if (entry->risk != VoiceRiskClass::none && action.contextRevision.value_or(QString()) != currentRevision)
        co_return receipt(action.callId, action.actionId, ActionReceipt::Status::stale, staleAction);

    // Only one card can wait. If portfolio_sync is waiting and chat_clear_history arrives, the
    // first is denied as replaced and the second takes its place, with no receipt yet.
    if (entry->requiresConfirmation) {
        const QMap<QString, QString> arguments = action.arguments.value_or(QMap<QString, QString>());
        if (auto replaced = dropPending(QStringLiteral("Replaced by a newer request before you confirmed.")))
            m_replaced.append(std::move(*replaced));
        m_pending = VoiceConfirmationCard{action.callId, action.actionId, arguments,
                                          VoiceActionCatalog::consequences(action.actionId, arguments), false};
        Q_EMIT pendingConfirmationChanged();
        co_return std::nullopt;
    }

    QPointer<VoiceActionRouter> self(this);
    // Copied now because `action` is moved into execute() while the receipt still needs both ids.
    const QString callId = action.callId;
    const QString actionId = action.actionId;
    const VoiceActionResult result = co_await execute(std::move(action));
    if (!self)
        co_return std::nullopt;
    co_return receipt(callId, actionId, result.ok ? ActionReceipt::Status::executed : ActionReceipt::Status::failed,
                      result.summary);
}

QCoro::Task<std::optional<ActionReceipt>> VoiceActionRouter::confirm()
{
    if (!m_pending)
        co_return std::nullopt;
    // The card is copied and cleared before the await, so a second confirm() or a cancel() during
    // the run finds nothing pending and cannot run or deny the same action again.
    const VoiceConfirmationCard card = *m_pending;
    m_pending.reset();
    Q_EMIT pendingConfirmationChanged();

    VoiceClientAction action;
    action.actionId = card.actionID;
    action.callId = card.id;
    action.arguments = card.arguments;
    QPointer<VoiceActionRouter> self(this);
    const VoiceActionResult result = co_await execute(std::move(action));
    if (!self)
        co_return std::nullopt;
    co_return receipt(card.id, card.actionID, result.ok ? ActionReceipt::Status::confirmed : ActionReceipt::Status::failed,
                      result.summary);
}

std::optional<ActionReceipt> VoiceActionRouter::cancel()
{
    return dropPending(QStringLiteral("Cancelled"));
}

std::optional<ActionReceipt> VoiceActionRouter::withdraw()
{
    return dropPending(QStringLiteral("Voice mode closed before you confirmed."));
}

std::optional<ActionReceipt> VoiceActionRouter::dropPending(const QString &summary)
{
    if (!m_pending)
        return std::nullopt;
    // The copy outlives the reset, since the receipt needs the card's ids. The signal follows the
    // reset, so listeners already see that no card is pending.
    const VoiceConfirmationCard card = *m_pending;
    m_pending.reset();
    Q_EMIT pendingConfirmationChanged();
    return receipt(card.id, card.actionID, ActionReceipt::Status::denied, summary);
}

QCoro::Task<VoiceActionResult> VoiceActionRouter::execute(VoiceClientAction action)
{
    if (!m_executor || !m_executorLifetime)
        co_return failed(executorGone);
    VoiceActionExecuting &executor = *m_executor;
    QPointer<QObject> lifetime = m_executorLifetime;
    // Refers into `action`, which the coroutine holds by value, so it stays valid across the
    // awaits below.
    const QString &id = action.actionId;

    if (id == QLatin1StringView("app_navigate")) {
        const QString target = action.argument(QStringLiteral("target"));
        if (const auto page = NavItems::fromRaw(target)) {
            executor.voiceNavigate(*page);
        } else if (target == QLatin1StringView("keys")) {
            executor.voiceNavigate(NavItem::settings);
            executor.voiceShowSettings(SettingsPane::keys);
        } else {
            co_return failed(QStringLiteral("I don't know that screen."));
        }
        co_return done(QStringLiteral("Opened ") + surfaceLabel(target));
    }
    if (id == QLatin1StringView("app_open_holding")) {
        // Whether a symbol was given is tested apart from its value, so that the summary can say
        // "the holding" when there was none.
        const bool hasSymbol = action.arguments && action.arguments->contains(QStringLiteral("symbol"));
        const QString symbol = action.argument(QStringLiteral("symbol"));
        if (!executor.voiceOpenHolding(symbol))
            co_return failed(QStringLiteral("I couldn't find that holding."));
        co_return done(QStringLiteral("Opened ") + (hasSymbol ? symbol : QStringLiteral("the holding")));
    }
    if (id == QLatin1StringView("app_open_dossier") || id == QLatin1StringView("research_start")
        || id == QLatin1StringView("research_restart")) {
        const QString subject = action.argument(QStringLiteral("subject"));
        VoiceActionResult result;
        if (id == QLatin1StringView("app_open_dossier"))
            result = co_await executor.voiceOpenDossier(subject);
        else if (id == QLatin1StringView("research_start"))
            result = co_await executor.voiceStartResearch(subject);
        else
            result = co_await executor.voiceRestartResearch(subject);
        // The executor may have gone while its task ran. Its answer is then replaced by a failure,
        // even if it reported success.
        if (!lifetime)
            result = failed(executorGone);
        co_return result;
    }
    if (id == QLatin1StringView("app_apply_filter"))
        co_return failed(QStringLiteral("That filter isn't available."));
    if (id == QLatin1StringView("research_open_result")) {
        if (!executor.voiceOpenResearchResult())
            co_return failed(QStringLiteral("I couldn't open that result."));
        co_return done(QStringLiteral("Opened the research result"));
    }
    if (id == QLatin1StringView("provider_recheck")) {
        // `lifetime` is read after the await, so a success counts only while the executor still
        // exists. The two actions below follow the same rule.
        const bool ok = co_await executor.voiceRecheckProviders() && lifetime;
        co_return VoiceActionResult{ok, ok ? QStringLiteral("Provider capability refreshed") : QStringLiteral("Provider capability couldn't be refreshed.")};
    }
    if (id == QLatin1StringView("portfolio_sync")) {
        const bool ok = co_await executor.voiceReloadPortfolio() && lifetime;
        co_return VoiceActionResult{ok, ok ? QStringLiteral("Portfolio synced") : QStringLiteral("The portfolio couldn't be reloaded.")};
    }
    if (id == QLatin1StringView("chat_clear_history")) {
        const bool ok = co_await executor.voiceClearChat() && lifetime;
        co_return VoiceActionResult{ok, ok ? QStringLiteral("Chat history cleared") : QStringLiteral("The chat history couldn't be cleared.")};
    }
    // This action and the next three only bring up the Research page; the user does the rest
    // there. Their summaries therefore say where to continue, not that the work is done.
    if (id == QLatin1StringView("research_submit_brief")) {
        executor.voiceNavigate(NavItem::research);
        co_return done(QStringLiteral("The brief form is on screen."));
    }
    if (id == QLatin1StringView("research_submit_input")) {
        executor.voiceNavigate(NavItem::research);
        co_return done(QStringLiteral("The input form is on screen."));
    }
    if (id == QLatin1StringView("research_redo_stage")) {
        executor.voiceNavigate(NavItem::research);
        co_return done(QStringLiteral("Open the dossier to re-run stage ") + action.argument(QStringLiteral("stage"))
                       + QLatin1Char('.'));
    }
    if (id == QLatin1StringView("report_export")) {
        executor.voiceNavigate(NavItem::research);
        co_return done(QStringLiteral("Export runs from the dossier's report page."));
    }
    // Each catalogue id has a branch above, so this answers only a row added there without one
    // here.
    co_return failed(QStringLiteral("That action is not permitted."));
}

} // namespace quorvanta

#include "moc_VoiceActionRouter.cpp"
