#pragma once

// The one observable object of the application: it owns the core supervisor and the control client of the
// running core, holds everything the pages show and offers every operation they call. It lives on the main
// thread for the whole process.
//
// Fields are grouped by concern (ConnectionFields, ChatFields, ...) and read through the group accessors;
// each operation concern has its own source file (AppStateLifecycle.cpp, AppStateChat.cpp, ...).
//
// Observation: every tracked field has an entry in AppState::Field, and an assignment emits changed(field).
// Fields compared by value notify only when the value really changes (assign()); the fields that hold decoded
// replies, the transcript, the pending inputs and the client notify on every assignment (assignAlways()).
//
// Asynchronous operations are coroutines on the main thread. Each holds a QPointer to the state and checks it
// after every co_await; late results are dropped by the counters (chat generation, run tickets).

#include "accounts/BrokerConnection.h"
#include "accounts/BrokerKeyring.h"
#include "accounts/KiteLogin.h"
#include "control/BridgeClient.h"
#include "control/CancelToken.h"
#include "core/AppEventLog.h"
#include "core/CoreSupervisor.h"
#include "core/EnvFile.h"
#include "core/KeychainVault.h"
#include "ipo/IPOCandidate.h"
#include "ipo/IPODiscoveryResponse.h"
#include "ipo/IPOListResponse.h"
#include "ipo/IPOStateResponse.h"
#include "ipo/ResearchMode.h"
#include "model/ActivityResponse.h"
#include "model/FinancialProfile.h"
#include "model/GatewayStatePayload.h"
#include "model/NewsStatePayload.h"
#include "model/PortfolioOverview.h"
#include "model/ResearchAdvanceResponse.h"
#include "model/ResearchInputsResponse.h"
#include "model/ResearchListResponse.h"
#include "model/StatePayload.h"
#include "model/StatementsIngestResult.h"
#include "platform/Clock.h"
#include "state/ChatFields.h"
#include "state/ChatTurn.h"
#include "state/CodexFields.h"
#include "state/ConnectionFields.h"
#include "state/IPOFields.h"
#include "state/NavItem.h"
#include "state/NewsFields.h"
#include "state/PortfolioFields.h"
#include "state/ProviderFields.h"
#include "state/ProviderOption.h"
#include "state/ResearchFields.h"
#include "state/SettingsPane.h"
#include "state/ShellFields.h"
#include "state/StateField.h"
#include "state/TaskHandle.h"
#include "voice/VoiceActionExecuting.h"
#include "voice/VoiceSessionController.h"

#include <QDateTime>
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace quorvanta {

class ConnectionsStore;
class SettingsStore;
class KeyringThread;
class OwnerAuthenticator;
class SecretStore;
class UrlOpener;

class AppState final : public QObject, public BrokerCoreCalls, public VoiceSnapshotProviding, public VoiceActionExecuting
{
    Q_OBJECT

public:
    // The enums live in state/StateField.h, so that code naming a field needs not the whole state.
    using Conn = StateConn;
    using Field = StateField;

    // Every period and pause of the state's loops; tests run them in milliseconds.
    struct Timing
    {
        std::chrono::milliseconds pollInterval{2000};      // the state poll
        std::chrono::milliseconds staleAfter{6000};        // no good state for longer: stale
        int batchEvery = 5;                                // every n-th refresh loads the batch
        std::chrono::milliseconds newsInterval{30000};     // the news auto-refresh
        std::chrono::milliseconds runBusyPause{20000};     // a run waits this long after a busy core
        std::chrono::milliseconds keyringAtQuit{2000};     // keyring changes still queued at quit, beside the core's stop
    };

    // What the state is made with. Pointers must outlive the state.
    struct Dependencies
    {
        SettingsStore *defaults = nullptr;          // the user defaults ("quorvanta.*" keys)
        std::shared_ptr<SecretStore> secrets;       // the keyring behind the vault
        QString dataDir;                            // .env, logs, the ChatGPT sign-in marker
        const Clock *clock = &Clock::system();
        QNetworkAccessManager *network = nullptr;   // outside calls (the broker); none: a private one
        CoreSupervisor::Timing supervisorTiming = defaultSupervisorTiming();
        CoreSupervisor::SpawnTarget spawnTarget;    // none: the core found by the core locations
        Timing timing;
        QString appVersion;                         // empty: appVersion()

        // ---- the daily broker login ----
        UrlOpener *urlOpener = nullptr;             // opens the broker's login page; none: the desktop's
        quint16 kiteRedirectPort = KiteLogin::redirectPort; // where the browser's redirect is caught
        std::chrono::milliseconds kiteRedirectDeadline{180000};

        // ---- stored keys ----
        OwnerAuthenticator *ownerAuthenticator = nullptr; // asked before a stored key is shown; none: polkit

        // ---- voice mode ----
        // Makes the speech, capture, output and permission services of a new voice session controller (the
        // state adds the voice calls of its current control client); none: voice mode cannot open.
        std::function<VoiceSessionController::Services()> voiceServices;
        // True: the broker connections are read from the keyring only at connections().reload(), so making the
        // state never waits for the keyring (the application reloads them once its first frame is painted).
        bool connectionsLater = false;
    };

    // The supervisor timing the running application uses.
    static CoreSupervisor::Timing defaultSupervisorTiming();

    // The field groups live in headers of their own (state/ConnectionFields.h, ...).
    using TaskHandle = quorvanta::TaskHandle;
    using ConnectionFields = quorvanta::ConnectionFields;
    using ShellFields = quorvanta::ShellFields;
    using CodexFields = quorvanta::CodexFields;
    using ChatFields = quorvanta::ChatFields;
    using NewsFields = quorvanta::NewsFields;
    using PortfolioFields = quorvanta::PortfolioFields;
    using ResearchFields = quorvanta::ResearchFields;
    using IPOFields = quorvanta::IPOFields;
    using ProviderFields = quorvanta::ProviderFields;

    explicit AppState(Dependencies dependencies, QObject *parent = nullptr);
    ~AppState() override;

    // ---- reading ----------------------------------------------------------------------------------------
    const ConnectionFields &conn() const { return m_conn; }
    const ShellFields &shell() const { return m_shell; }
    const CodexFields &codex() const { return m_codex; }
    const ChatFields &chat() const { return m_chat; }
    const NewsFields &news() const { return m_news; }
    const PortfolioFields &portfolio() const { return m_portfolio; }
    const ResearchFields &research() const { return m_research; }
    const IPOFields &ipo() const { return m_ipo; }
    const ProviderFields &providers() const { return m_providers; }

    // The client of the ready core; none whenever the core is not ready.
    const std::optional<BridgeClient> &client() const { return m_client; }
    // Why nothing can be loaded when no core runs and none will come up by itself (the supervisor gave up
    // restarting it, or its launch failed for good) until the user starts or restarts it; nothing while a core
    // runs, starts or restarts. A page shows it as its load's error (a change of `connection` tells it).
    std::optional<QString> coreDown() const;
    CoreSupervisor &supervisor() const { return *m_supervisor; }
    ConnectionsStore &connections() const { return *m_connections; }
    KeychainVault &vault() const { return *m_vault; }
    // The vault for a keyring call, which holds it for as long as it runs.
    const std::shared_ptr<KeychainVault> &sharedVault() const { return m_vault; }
    // Where the UI's keyring reads and writes run (the vault is safe to call from it).
    KeyringThread &keyringThread() const { return *m_keyringThread; }
    // The same thread for the other owners of keyring calls (the account session): one thread for every call.
    const std::shared_ptr<KeyringThread> &sharedKeyringThread() const { return m_keyringThread; }
    // Opens outside links (the desktop's handler unless the dependencies gave another).
    UrlOpener &urlOpener() const { return *m_urlOpener; }
    AppEventLog &eventLog() const { return *m_log; }
    // The owner check before a stored key is shown (polkit unless the dependencies gave another).
    OwnerAuthenticator &ownerAuthenticator() const;
    const EnvFile &envFile() const { return m_env; }
    const Timing &timing() const { return m_timing; }
    QString dataDir() const { return m_dataDir; }
    // The user defaults the state was made with, and its clock.
    SettingsStore &defaults() const { return *m_defaults; }
    const Clock &clock() const { return *m_clock; }

    // ---- fields the pages write -------------------------------------------------------------------------
    void setSelection(NavItem item);
    void setSettingsPane(SettingsPane pane);
    // The outcome of a settings pane's last action (a save, a removal, a switch): a sentence, and whether it is
    // good news. The state holds it, not the pane that asked: an action runs on when its pane goes (the user
    // switched panes while the keyring's prompt was up), and its outcome is told wherever the user is when it
    // ends, and by the pane when the user comes back to it. Every outcome notifies (settingsNote), a repeated
    // one included, so that it is told again.
    struct SettingsNote
    {
        SettingsPane pane = SettingsPane::account;
        QString text;
        bool ok = false;
        bool announced = true; // false: shown, not spoken (a first part the next outcome completes)
        bool operator==(const SettingsNote &) const = default;
    };
    void setSettingsNote(SettingsNote note);
    std::optional<SettingsNote> settingsNote(SettingsPane pane) const;
    // The outcome told last, of whichever pane.
    const std::optional<SettingsNote> &lastSettingsNote() const { return m_lastSettingsNote; }
    // Re-running setup from the settings page shows first-run setup again; the stored setup version is kept.
    void setNeedsSetup(bool needsSetup);
    void setUiZoom(double zoom);
    void setShowPalette(bool show);
    void setShowProfileOnboarding(bool show);
    void setVoiceOpen(bool open);
    void setLastError(std::optional<QString> error); // the banner's Dismiss sets none
    void setResearchMode(ResearchMode mode);
    void setResearchOpenSubject(std::optional<QString> subject);
    void setBriefPromptSubject(std::optional<QString> subject);
    // The dossier page takes the open warning over (and clears it here) when it opens that dossier.
    void setResearchOpenWarning(std::optional<QString> warning);
    void setIpoOpenOfferingID(std::optional<QString> offering);
    // The IPO list's clear button drops the discovery reply; the IPO dossier page drops any held state
    // before it loads its own.
    void clearIpoDiscovery();
    void clearIpoDetail();
    void setCodexSignInError(std::optional<QString> error);

    // ---- the object (creation, defaults, zoom) ----------------------------------------------------------
    void restoreDefaults();
    // Takes the user defaults' last write outcome: a failure or its end is logged once and shown where settings
    // are changed (settingsWriteFailure).
    void followSettingsWrites();
    void zoomIn();
    void zoomOut();
    // Adds one to the research run ticket and gives the new value.
    qint64 nextRunTicket();
    // The same for the IPO run's ticket.
    qint64 nextIPORunTicket();
    // The stopping contracts of the two runs.
    void stopResearchRun();
    void stopIPORun();

    // ---- core connection lifecycle ----------------------------------------------------------------------
    QCoro::Task<> startCore();
    void handleSupervisorEvent(const CoreSupervisor::Event &event);
    QCoro::Task<> afterCoreReady();
    QCoro::Task<bool> signOutDrain();
    QCoro::Task<> shutdown();
    QCoro::Task<> restartCore();

    // ---- state poll and loaders -------------------------------------------------------------------------
    void startPolling();
    QCoro::Task<> refresh();
    bool stateDiffers(const StatePayload &fresh) const;
    void syncLLMConnection();
    QCoro::Task<> syncCoreStderrTail();
    QCoro::Task<> loadGatewayState(std::optional<BridgeClient> client);
    QCoro::Task<> loadPortfolioState();
    QCoro::Task<> loadResearch(std::optional<QString> subject);
    QCoro::Task<> loadProfile();
    QCoro::Task<QList<ResearchInput>> loadPendingInputs(std::optional<QString> subject);
    QCoro::Task<> loadCapability(bool force);
    QCoro::Task<> loadIPOList();

    // ---- chat -------------------------------------------------------------------------------------------
    QCoro::Task<> sendChat(QString text);
    void cancelChat();
    QCoro::Task<> clearChat();
    QCoro::Task<> hydrateChatHistory();
    QCoro::Task<> loadOlderHistory();
    // A message without a usable time stamp is dated by the clock.
    static QList<ChatTurn> chatTurnsFromHistory(const QList<ChatHistoryMessage> &messages, const Clock &clock);
    static QString chatTurnKey(const ChatTurn &turn);

    // ---- news -------------------------------------------------------------------------------------------
    QCoro::Task<> refreshNews(QString market, bool background);
    QCoro::Task<> loadNewsState();
    std::optional<NewsGatherResult> newsResult(const QString &market) const;
    QCoro::Task<> selectNewsMarket(QString market);
    void startNewsAutoRefresh();
    // The news page leaving the screen: the loop stops and no next gather is announced.
    void stopNewsAutoRefresh();
    // The market the automatic gather serves from now on.
    void setActiveNewsMarket(QString market);
    QCoro::Task<bool> setNewsFeedEnabled(QString url, bool enabled);

    // ---- research ---------------------------------------------------------------------------------------
    QCoro::Task<> searchSymbols(QString query);
    // True when the core accepted this open.
    QCoro::Task<bool> openDossier(QString subject, QString exchange);
    QCoro::Task<QList<FalsifierCandidate>> suggestFalsifiers(QString subject);
    QCoro::Task<std::optional<bool>> fileBrief(QString subject, QString edgeSentence, QStringList falsifiers,
                                               bool overrideBrief);
    QCoro::Task<bool> redoStage(QString subject, QString stageKey);
    QCoro::Task<bool> restartDossier(QString subject);
    QCoro::Task<std::optional<ResearchReportResponse>> buildReport(QString subject, bool deliver);
    QCoro::Task<std::optional<ResearchAuditResponse>> runAudit(QString subject);
    QCoro::Task<> runResearch(QString subject, int turnLimit);
    QCoro::Task<std::optional<ResearchAdvanceResponse>> advanceResearchTurn(QString subject, qint64 ticket);

    // ---- research uploads and planning (these fail with the error; the sheets show it) --------------------
    QCoro::Task<std::expected<ResearchInputResolution, ControlError>> submitResearchInput(ResearchInputSubmit input);
    QCoro::Task<std::expected<StatementsIngestResult, ControlError>> ingestStatements(StatementsIngestRequest request);
    QCoro::Task<std::expected<MacroSheetResult, ControlError>> submitMacroSheet(MacroSheetRequest request);
    QCoro::Task<std::expected<PlanningResult, ControlError>> computePlanning(QString op, QJsonObject fields);

    // ---- IPOs -------------------------------------------------------------------------------------------
    QCoro::Task<> loadCurrentIPOs();
    QCoro::Task<> searchIPOs(QString query);
    QCoro::Task<> openIPO(QString query, std::optional<IPOCandidate> candidate);
    QCoro::Task<> loadIPOState(QString offeringId, bool showBusy);
    QCoro::Task<bool> refreshIPOSources(QString offeringId);
    QCoro::Task<bool> restartIPODossier(QString offeringId);
    QCoro::Task<> runIPOAnalysis(QString offeringId, QString displayName, int turnLimit);
    QCoro::Task<bool> sendIPORunTurn(QString offeringId, QString displayName, qint64 ticket);

    // ---- LLM provider and model keys ----------------------------------------------------------------------
    using LLMHandOver = quorvanta::LLMHandOver;
    LLMHandOver lastLLMHandOver() const { return m_lastLLMHandOver; }
    // Why the keyring did not keep the key the last saveLLMSettings was given (the settings are saved without
    // it, the key only in `.env`); none when it kept it, or when that save had no key to store.
    const std::optional<SecretStoreError> &lastLLMKeyringFailure() const { return m_lastLLMKeyringFailure; }
    // The base URL for the provider: the one `.env` holds when `.env` names this provider (a custom address
    // stays), else the catalogue's.
    QString llmBaseUrl(const QString &providerId) const;
    QCoro::Task<bool> activateModel(QString providerId, std::optional<QString> model);
    QCoro::Task<bool> saveLLMSettings(QString providerId, QString model, std::optional<QString> key);
    QCoro::Task<> hydrateRuntime(QString providerId, QString model, std::optional<QString> key);
    // Removes a provider's key from the keyring (and from .env when it holds it); false with the error shown.
    QCoro::Task<bool> forgetModelKey(QString providerId);
    QString modelForProvider(const QString &providerId) const;
    void rememberModel(const QString &model, const QString &providerId);
    QCoro::Task<> migrateVaultFromEnv();
    QCoro::Task<> startCodexLogin();
    QCoro::Task<bool> completeSetup(QString providerId, QString model, std::optional<QString> key);
    // The same with a catalogue entry, whose base URL the caller may have replaced.
    QCoro::Task<bool> saveLLMSettings(ProviderOption provider, QString model, std::optional<QString> key);
    QCoro::Task<> hydrateRuntime(ProviderOption provider, QString model, std::optional<QString> key);
    QCoro::Task<bool> completeSetup(ProviderOption provider, QString model, std::optional<QString> key);

    // ---- key hand-over and data-provider keys -------------------------------------------------------------
    // True when the core took what it was handed (or no core runs); a drop (a paused market-data key) is
    // judged by its own confirmation alone. On false the connections store's last error says why.
    QCoro::Task<bool> pushKeysToCore();
    QCoro::Task<bool> resendKeys(QStringList dropFromFundamentals);
    QCoro::Task<bool> setFundamentalsKeyEnabled(bool enabled, KeychainVault::DataProvider provider);
    QCoro::Task<bool> setVenueEnabled(bool enabled);
    QCoro::Task<bool> saveFundamentalsKey(QString key, KeychainVault::DataProvider provider);
    QCoro::Task<bool> removeFundamentalsKey(KeychainVault::DataProvider provider);

    // ---- gateway and profile ------------------------------------------------------------------------------
    QCoro::Task<bool> reloadGateway();
    QCoro::Task<bool> saveGatewaySettings(QMap<QString, QString> values);
    QCoro::Task<bool> saveProfile(FinancialProfile profile);
    QCoro::Task<bool> deleteProfile();

    // ---- portfolio and markets ----------------------------------------------------------------------------
    QCoro::Task<> loadPortfolioOverview(bool background);
    // Work a page derives from every new overview (its lists, totals, row changes), done where a polled overview
    // is decoded, off the main thread: `derive` gets the new overview and the holdings of the one it replaces,
    // and must touch no widget and no state. Its result is `portfolio().overviewDerived` while the new overview
    // is announced. One owner at a time; it ends when its owner goes, or is cleared by it (another's clear does
    // nothing).
    using OverviewDerivation =
        std::function<std::any(const PortfolioOverview &next, const QList<EnrichedHolding> &previous)>;
    void setOverviewDerivation(const QObject *owner, OverviewDerivation derive);
    void clearOverviewDerivation(const QObject *owner);
    QCoro::Task<std::optional<ChartPayload>> loadMarketChart(ChartSubject subject, int rangeDays);
    QCoro::Task<std::optional<PriceLevels>> loadPriceLevels(EnrichedHolding holding, int recentDays);
    QCoro::Task<std::optional<ActivityResponse>> loadActivityPage(int limit, int offset);
    QCoro::Task<> syncActivity();
    // True only when this import was sent and the core accepted it.
    QCoro::Task<bool> importHoldingsCSV(QString csv, QString label);
    QCoro::Task<bool> dropRuntimeKeys(QStringList keys) override;

    // ---- broker login and verification --------------------------------------------------------------------
    QCoro::Task<> beginKiteLogin();
    QCoro::Task<> submitKiteRequestToken(QString requestToken);
    // The start of a login: the app's key and secret, read on the keyring's thread with the login busy
    // meanwhile. With both, the login stays busy and its error is cleared; with either missing, none, with the
    // login error set and the login no longer busy.
    QCoro::Task<std::optional<std::pair<QString, QString>>> readKiteAppCredentials();
    QCoro::Task<std::expected<void, QString>> bindKiteToken(QString requestToken, QString apiKey, QString apiSecret);
    QCoro::Task<> revokeKite();
    // Disconnects the broker: the connections store's logout and local cleanup, then, only when the local
    // credentials are gone, the core's copy. True when every step succeeded; otherwise the connections store's
    // last error says what failed. Runs to its end whatever happens to the view that started it.
    QCoro::Task<bool> revokeBroker();
    QCoro::Task<> saveKiteCredentials();
    // When the current broker token was issued, and the state's clock: the credential sheet's status line.
    std::optional<QDateTime> kiteTokenIssuedAt() const;
    QDateTime clockNow() const;
    // The credential sheet opens without an error an earlier login left.
    void clearKiteLoginError();
    QCoro::Task<BrokerVerification> resyncKiteCredentials() override;

    // ---- tests only -----------------------------------------------------------------------------------
    // Sets the client as the ready sequence would, without the supervisor's events.
    void setClientForTesting(std::optional<BridgeClient> client);
    // A transcript, and a market's gathered news, as a history load or a gather would leave them (benchmarks).
    void setTranscriptForTesting(QList<ChatTurn> transcript);
    void setNewsResultForTesting(const QString &market, NewsGatherResult result);
    // Holds an overview as a poll would have applied it (benchmarks drive the page with large ones).
    void setPortfolioOverviewForTesting(std::optional<PortfolioOverview> overview);
    // Holds the saved IPO list as a refresh would have applied it (benchmarks drive the list with large ones).
    void setIpoListForTesting(std::optional<IPOListResponse> list);

Q_SIGNALS:
    void changed(quorvanta::AppState::Field field);

private:
    // Stores `value` and notifies when it differs from what is stored.
    template<class T, class U>
    void assign(Field field, T &slot, U &&value)
    {
        if (slot == value)
            return;
        slot = std::forward<U>(value);
        Q_EMIT changed(field);
    }
    // Stores `value` and notifies, equal or not.
    template<class T, class U>
    void assignAlways(Field field, T &slot, U &&value)
    {
        slot = std::forward<U>(value);
        Q_EMIT changed(field);
    }

    void log(AppLogCategory category, const QString &event, const QString &detail = {});

    // ---- research and IPO runs: what belongs to one run, not to the page ----------------------------------
    // The subject of the dossier `researchDetail` shows, when it names one.
    std::optional<QString> viewedDossierSubject() const;
    // Loads one dossier's state. It replaces `researchDetail` only when no other subject's dossier is shown,
    // and gives the dossier id the reply names.
    QCoro::Task<std::optional<qint64>> reloadDossier(QString subject);
    // The dossier id a turn of the research run with this ticket sends.
    std::optional<qint64> researchRunDossierId(const QString &subject, qint64 ticket);
    void rememberResearchRunDossier(qint64 ticket, std::optional<qint64> dossierId);
    // Loads one IPO dossier's state; `replaceShown` false keeps another offering's dossier on screen.
    QCoro::Task<std::optional<IPOStateResponse>> fetchIPOState(QString offeringId, bool showBusy,
                                                               bool replaceShown);

    struct ResearchRunDossier
    {
        qint64 ticket = 0;
        std::optional<qint64> dossierId;
    };
    std::optional<ResearchRunDossier> m_researchRunDossier;
    // The ticket of the run that last raised `researchRunWaiting` / `ipoRunWaiting`. A run whose ticket moved
    // during its busy pause lowers the flag when the pause ends, unless a later run has raised it since.
    qint64 m_researchWaitingTicket = 0;
    qint64 m_ipoWaitingTicket = 0;
    quint64 m_symbolSearchGeneration = 0;
    // Two reads of one dossier can be in flight at once (the run's reload after a turn, the page's own) and answer
    // in either order. Each read takes a number as it is asked; a reply asked before the last one shown of the
    // same subject is older than it and is dropped, so the stages never step back. Clearing a dossier counts as
    // its newest read.
    quint64 m_researchDetailAsked = 0;
    QHash<QString, quint64> m_researchDetailShown;
    void showResearchDetail(const QString &subject, quint64 asked, std::optional<ResearchListResponse> detail);

    // ---- chat and news helpers (AppStateChat.cpp, AppStateNews.cpp) ---------------------------------------
    // One gather; a fired token calls off its request, which then changes nothing but the busy flags.
    QCoro::Task<> gatherNews(QString market, bool background, CancelToken cancel);
    // The auto-refresh loop behind newsAutoTask; ends when the token fires or the state is gone.
    QCoro::Task<> runNewsAutoRefresh(CancelToken cancel);
    // Transcript turns loaded from history that came without a time stamp: their identity ignores the time
    // they were given here, so a later load recognises them.
    QSet<QUuid> m_untimedHistoryTurns;
    QString shownTurnKey(const ChatTurn &turn) const;

    // ---- voice mode (AppStateVoice.cpp) ---------------------------------------------------------------------
public:
    // The controller of voice mode, made at the first open and kept while the panel is closed; none until
    // then and after sign-out.
    VoiceSessionController *voiceController() const { return m_voiceController.get(); }
    // Opens the voice panel and its session (only while the core is connected and the panel is closed).
    QCoro::Task<> openVoice();
    // Closes the panel and ends the session with the core; the controller is kept for the next open.
    QCoro::Task<> closeVoicePanel();
    // Stops voice mode without ending the session with the core and drops the controller (sign-out).
    QCoro::Task<> closeVoice();
    // How each new voice session controller gets its speech, capture, output and permission services (the
    // application gives the desktop's); none: voice mode cannot open. A controller already made keeps its own.
    void setVoiceServices(std::function<VoiceSessionController::Services()> services);

    VoiceContextSnapshot voiceSnapshot() const override;
    QStringList voiceRecognitionHints() const override;
    // The subject voice mode treats as the one in focus: the running research, else the first dossier listed.
    QString voiceFocusedEntity() const;

    void voiceNavigate(NavItem page) override;
    void voiceShowSettings(SettingsPane pane) override;
    bool voiceOpenHolding(const QString &symbol) override;
    bool voiceOpenResearchResult() override;
    QCoro::Task<VoiceActionResult> voiceOpenDossier(QString subject) override;
    QCoro::Task<VoiceActionResult> voiceStartResearch(QString subject) override;
    QCoro::Task<VoiceActionResult> voiceRestartResearch(QString subject) override;
    QCoro::Task<bool> voiceRecheckProviders() override;
    QCoro::Task<bool> voiceReloadPortfolio() override;
    QCoro::Task<bool> voiceClearChat() override;

private:
    // Opens the dossier of a subject on the Research page; whether it opened.
    QCoro::Task<bool> voiceOpenResearchPage(QString subject);
    std::function<VoiceSessionController::Services()> m_voiceServices;
    std::unique_ptr<VoiceSessionController> m_voiceController;

    // ---- core lifecycle and poll internals (AppStateLifecycle.cpp, AppStatePoll.cpp) ----------------------
public:
    // The success path of one refresh: applies a good state reply (replace when it differs, concern, ChatGPT
    // sign-in marker, banner cleared, last good time, not stale).
    void applyStateReply(StatePayload fresh);

private:
    // One poll tick; every request of it, the loads it starts included, is called off when `cancel` fires.
    QCoro::Task<> refreshWith(CancelToken cancel);
    // One state read of the refresh, without its batch of loads: the state, and the LLM connection copied from it.
    QCoro::Task<> readState(BridgeClient client);
    static QCoro::Task<> pollLoop(QPointer<AppState> self, CancelToken cancel);
    void applyStateFailure();
    void cancelTask(const std::optional<TaskHandle> &task);
    std::optional<BridgeClient> clientWith(const CancelToken &cancel) const;
    QCoro::Task<> loadPortfolioStateWith(CancelToken cancel);
    // Whether the core answered (a reply the same as the snapshot shown is an answer too: it is not applied again).
    QCoro::Task<bool> fetchPortfolioState(CancelToken cancel);
    QCoro::Task<> loadResearchWith(std::optional<QString> subject, CancelToken cancel);
    QCoro::Task<> loadProfileWith(CancelToken cancel);
    QCoro::Task<QList<ResearchInput>> loadPendingInputsWith(std::optional<QString> subject, CancelToken cancel);
    QCoro::Task<> loadCapabilityWith(bool force, CancelToken cancel);
    QCoro::Task<> loadIPOListWith(CancelToken cancel);
    QCoro::Task<> loadIPOListInIPOMode(CancelToken cancel);
    // The poll's own reads of the gateway, the research list and the pending inputs: a reply whose bytes equal
    // the last one the poll applied is neither decoded nor applied again (no notification).
    QCoro::Task<> pollGatewayState(std::optional<BridgeClient> client);
    QCoro::Task<> pollResearchList(CancelToken cancel);
    QCoro::Task<> pollPendingInputs(CancelToken cancel);
    // Forgets the poll's fingerprint of a field that another path has replaced.
    void forgetPolledFingerprint(Field field);
    // Waits, at most `limitSeconds`, for the supervision loop to end; true when it ended.
    QCoro::Task<bool> waitForSupervisorLoop(double limitSeconds);
    void setClient(std::optional<BridgeClient> client);
    void clearConnection(Conn connection);

    // Moves on every sign-out drain and shutdown, so that a restart waiting on the old core does not start a
    // new one after them.
    quint64 m_stopEpoch = 0;

    ConnectionFields m_conn;
    ShellFields m_shell;
    CodexFields m_codex;
    ChatFields m_chat;
    NewsFields m_news;
    PortfolioFields m_portfolio;
    const QObject *m_overviewDeriver = nullptr;
    QMetaObject::Connection m_overviewDeriverGone;
    OverviewDerivation m_overviewDerivation;
    ResearchFields m_research;
    IPOFields m_ipo;
    ProviderFields m_providers;

    std::optional<BridgeClient> m_client;
    SettingsStore *m_defaults = nullptr;
    const Clock *m_clock = nullptr;
    QString m_dataDir;
    QString m_appVersion;
    Timing m_timing;
    // Fingerprints of the last replies the poll applied (see ChangedReply.h), each valid while its field holds
    // what the poll put there.
    struct PolledFingerprints
    {
        QByteArray state, gateway, researchList, pendingInputs, ipoList;
    } m_polled;
    // State reads are numbered as they are asked; a reply asked before the last one applied is dropped, so the
    // poll's read answering after the one a model switch asked never brings the former model back.
    quint64 m_stateReadsAsked = 0;
    quint64 m_stateReadApplied = 0;
    bool m_applyingPolled = false;
    EnvFile m_env;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QNetworkAccessManager *m_network = nullptr;
    QMap<SettingsPane, SettingsNote> m_settingsNotes;
    std::optional<SettingsNote> m_lastSettingsNote;
    std::shared_ptr<KeychainVault> m_vault; // shared with each keyring call, which may outlive the state
    std::unique_ptr<AppEventLog> m_log;
    std::shared_ptr<BrokerKeyring> m_brokerKeyring; // shared with the connections store's keyring calls
    // The keyring's one worker. It never waits for a call as it ends; each call holds what it uses.
    std::shared_ptr<KeyringThread> m_keyringThread;
    std::unique_ptr<ConnectionsStore> m_connections;
    std::unique_ptr<CoreSupervisor> m_supervisor;
    quint64 m_nextTaskId = 0;

    // ---- the daily broker login ----
    std::unique_ptr<UrlOpener> m_ownUrlOpener;
    UrlOpener *m_urlOpener = nullptr;
    quint16 m_kiteRedirectPort = KiteLogin::redirectPort;
    std::chrono::milliseconds m_kiteRedirectDeadline{180000};

    // ---- stored keys ----
    OwnerAuthenticator *m_ownerAuthenticator = nullptr;
    mutable std::unique_ptr<OwnerAuthenticator> m_ownOwnerAuthenticator; // made on first use
    LLMHandOver m_lastLLMHandOver = LLMHandOver::noCore;
    std::optional<SecretStoreError> m_lastLLMKeyringFailure;
};

// The state object that last started the core; none until then. The supervisor's event relay, the
// termination handler and the connections store reach the state through it.
AppState *currentAppState();
void setCurrentAppState(AppState *state);

// The launch identifier of this process: a random UUID in lower case, made once on first use.
QString appLaunchID();

// The running version: the build's version, else "dev".
QString appVersion();

} // namespace quorvanta
