// Voice mode's side of the application state: what is on screen for each turn, the actions the voice router
// runs, and opening and closing the voice panel.

#include "state/AppState.h"

#include "control/ControlVoiceBridge.h"
#include "voice/VoiceActionCatalog.h"

#include <QTimeZone>

#include <algorithm>

namespace quorvanta {

namespace {

QString normalised(const QString &text)
{
    return text.trimmed().toUpper();
}

} // namespace

QString AppState::voiceFocusedEntity() const
{
    if (m_research.researchRunSubject)
        return *m_research.researchRunSubject;
    const auto &list = m_research.researchResponse;
    if (list && list->dossiers && !list->dossiers->isEmpty())
        return list->dossiers->first().subject;
    return {};
}

VoiceContextSnapshot AppState::voiceSnapshot() const
{
    VoiceContextSnapshot snapshot;
    snapshot.schemaVersion = 1;
    snapshot.generatedAt =
        m_clock->now().toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    snapshot.client = QStringLiteral("macos");
    snapshot.appVersion = m_appVersion;
    snapshot.currentSurface = NavItems::rawValue(m_shell.selection);
    snapshot.focusedEntity = voiceFocusedEntity();
    const qint64 holdings = m_portfolio.portfolioOverview ? m_portfolio.portfolioOverview->holdings.size() : 0;
    snapshot.portfolioSummary.insert(QStringLiteral("holding_count"), holdings);
    if (m_research.researchRunSubject)
        snapshot.activeJobs.append(*m_research.researchRunSubject);
    for (const auto &row : VoiceActionCatalog::all())
        snapshot.allowedActionIds.append(row.id);
    return snapshot;
}

QStringList AppState::voiceRecognitionHints() const
{
    QStringList symbols;
    if (m_portfolio.portfolioOverview) {
        for (const EnrichedHolding &holding : m_portfolio.portfolioOverview->holdings)
            symbols.append(holding.symbol);
    }
    std::sort(symbols.begin(), symbols.end());
    symbols.erase(std::unique(symbols.begin(), symbols.end()), symbols.end());
    return symbols;
}

void AppState::voiceNavigate(NavItem page)
{
    setSelection(page);
}

void AppState::voiceShowSettings(SettingsPane pane)
{
    setSettingsPane(pane);
}

bool AppState::voiceOpenHolding(const QString &symbol)
{
    if (normalised(symbol).isEmpty())
        return false;
    setSelection(NavItem::portfolio);
    return true;
}

bool AppState::voiceOpenResearchResult()
{
    setSelection(NavItem::research);
    return true;
}

QCoro::Task<bool> AppState::voiceOpenResearchPage(QString subject)
{
    QPointer<AppState> self(this);
    auto opening = openDossier(subject, QString());
    const bool opened = co_await std::move(opening);
    if (!self)
        co_return false;
    setSelection(NavItem::research);
    // Judged by the core's answer to this open, not by the subject on screen (which may be the same one from
    // before): the banner says why when the core refused, and the receipt must not claim the dossier opened.
    co_return opened;
}

QCoro::Task<VoiceActionResult> AppState::voiceOpenDossier(QString subject)
{
    const QString name = normalised(subject);
    if (name.isEmpty())
        co_return VoiceActionResult{false, QStringLiteral("I need a company name.")};
    auto opening = voiceOpenResearchPage(name);
    if (!co_await std::move(opening))
        co_return VoiceActionResult{false, QStringLiteral("I couldn't open the dossier for ") + name + QLatin1Char('.')};
    co_return VoiceActionResult{true, QStringLiteral("Opened the dossier for ") + name};
}

QCoro::Task<VoiceActionResult> AppState::voiceStartResearch(QString subject)
{
    const QString name = normalised(subject);
    if (name.isEmpty())
        co_return VoiceActionResult{false, QStringLiteral("I need a company name to start research.")};
    auto opening = voiceOpenResearchPage(name);
    if (!co_await std::move(opening))
        co_return VoiceActionResult{false, QStringLiteral("I couldn't open the research brief for ") + name + QLatin1Char('.')};
    co_return VoiceActionResult{true, QStringLiteral("Research brief for ") + name
                                          + QStringLiteral(" is on screen. Review it to start.")};
}

QCoro::Task<VoiceActionResult> AppState::voiceRestartResearch(QString subject)
{
    const QString name = normalised(subject);
    auto restarting = restartDossier(name);
    const bool restarted = co_await std::move(restarting);
    if (restarted)
        co_return VoiceActionResult{true, QStringLiteral("Research restarted for ") + name};
    co_return VoiceActionResult{false, QStringLiteral("I couldn't restart that research.")};
}

QCoro::Task<bool> AppState::voiceRecheckProviders()
{
    if (!m_client)
        co_return false;
    QPointer<AppState> self(this);
    auto loading = loadCapability(true);
    co_await std::move(loading);
    co_return self && !m_providers.capabilityError;
}

QCoro::Task<bool> AppState::voiceReloadPortfolio()
{
    if (!m_client)
        co_return false;
    QPointer<AppState> self(this);
    // Reloaded when the core answered: a snapshot the same as the one shown (a poll fetched it a moment ago) is
    // the portfolio as it is, not a failure.
    auto loading = fetchPortfolioState(CancelToken());
    const bool answered = co_await std::move(loading);
    co_return self && answered;
}

QCoro::Task<bool> AppState::voiceClearChat()
{
    if (!m_client)
        co_return false;
    QPointer<AppState> self(this);
    auto clearing = clearChat();
    co_await std::move(clearing);
    co_return self && m_chat.transcript.isEmpty();
}

void AppState::setVoiceServices(std::function<VoiceSessionController::Services()> services)
{
    m_voiceServices = std::move(services);
}

QCoro::Task<> AppState::openVoice()
{
    if (m_conn.connection != Conn::connected || m_shell.voiceOpen || !m_voiceServices)
        co_return;
    if (!m_voiceController) {
        VoiceSessionController::Services services = m_voiceServices();
        // The voice calls of the client in use when the session opens: a relaunched core has a new port and
        // token.
        QPointer<AppState> state(this);
        services.bridge = [state]() -> std::shared_ptr<VoiceBridge> {
            if (!state || !state->m_client)
                return nullptr;
            return std::make_shared<ControlVoiceBridge>(*state->m_client);
        };
        services.clock = m_clock;
        services.appVersion = m_appVersion;
        m_voiceController = std::make_unique<VoiceSessionController>(std::move(services), this, this, this, this);
        Q_EMIT changed(Field::voiceController);
    }
    m_voiceController->router().setExecutor(this, this);
    setVoiceOpen(true);
    QPointer<VoiceSessionController> controller(m_voiceController.get());
    auto opening = controller->open();
    co_await std::move(opening);
}

QCoro::Task<> AppState::closeVoicePanel()
{
    QPointer<AppState> self(this);
    if (QPointer<VoiceSessionController> controller = m_voiceController.get()) {
        auto closing = controller->close();
        co_await std::move(closing);
        if (!self)
            co_return;
    }
    setVoiceOpen(false);
}

QCoro::Task<> AppState::closeVoice()
{
    QPointer<AppState> self(this);
    if (m_voiceController) {
        // Taken out first: nothing reaches the controller once sign-out has begun.
        std::unique_ptr<VoiceSessionController> controller = std::move(m_voiceController);
        Q_EMIT changed(Field::voiceController);
        auto stopping = controller->shutdown();
        co_await std::move(stopping);
        if (!self)
            co_return;
    }
    setVoiceOpen(false);
}

} // namespace quorvanta
