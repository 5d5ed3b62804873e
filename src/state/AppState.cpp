// The state object itself: creation, the restored preferences, the fields the pages write, zoom, run tickets
// and the process-wide values.

#include "state/AppState.h"

#include "state/AppStateShared.h"

#include "accounts/KeyringThread.h"

#include "accounts/ConnectionsStore.h"
#include "control/ControlShutdown.h"
#include "core/SettingsStore.h"
#include "platform/MachineInfo.h"
#include "platform/PolkitOwnerAuthenticator.h"
#include "platform/UrlOpener.h"
#include "state/UiScale.h"
#include "state/VaultBrokerKeyring.h"
#include "state/ZoomSteps.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUuid>

namespace quorvanta {

namespace {

// A function-local static, so the slot exists from its first use whatever the order of static
// initialisation. Being a QPointer, it reads as null once the state it names is destroyed.
QPointer<AppState> &currentStateSlot()
{
    static QPointer<AppState> current;
    return current;
}

using stateshared::kSetupVersionKey;
constexpr auto kSelectionKey = "quorvanta.selection";
constexpr auto kSettingsPaneKey = "quorvanta.settingsPane";

QString settingsKey(const char *key)
{
    return QString::fromLatin1(key);
}

} // namespace

AppState *currentAppState()
{
    return currentStateSlot().data();
}

void setCurrentAppState(AppState *state)
{
    currentStateSlot() = state;
}

QString appLaunchID()
{
    // Initialised once for the process, so each AppState made in it gives its supervisor the same
    // identifier.
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    return id;
}

QString appVersion()
{
    // The first call fixes the answer for the whole process: the application's version must be set
    // before it, or "dev" stays even if a version is set later.
    static const QString version = [] {
        const QString v = QCoreApplication::applicationVersion();
        return v.isEmpty() ? QStringLiteral("dev") : v;
    }();
    return version;
}

CoreSupervisor::Timing AppState::defaultSupervisorTiming()
{
    // Times here are in seconds, unlike the milliseconds of AppState::Timing: a tick of 0.05 is 50
    // ms, so 20 ticks pass in one crashPollSeconds. The two max values are counts.
    CoreSupervisor::Timing t;
    t.handshakeWatchdogSeconds = 10;
    t.checkpointTimeoutSeconds = 4;
    t.shutdownGraceSeconds = 8;
    t.stableRunSeconds = 10;
    t.backoffBaseSeconds = 2;
    t.maxLaunchAttempts = 3;
    t.maxUnstableRuns = 3;
    t.tickSeconds = 0.05;
    t.crashPollSeconds = 1;
    return t;
}

// The order of the body matters. The vault comes before the log and the broker keyring, which both
// use it; the log comes before followSettingsWrites() and restoreDefaults(), which may write to
// it; the connections store comes after the keyring, thread and network it is given.
AppState::AppState(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_clock(dependencies.clock ? dependencies.clock : &Clock::system())
    , m_dataDir(dependencies.dataDir)
    , m_appVersion(dependencies.appVersion.isEmpty() ? appVersion() : dependencies.appVersion)
    , m_timing(dependencies.timing)
    , m_env(EnvFile::inDataDir(QDir(dependencies.dataDir)))
{
    Q_ASSERT(m_defaults);
    // A manager passed in stays the caller's; otherwise m_ownNetwork owns a private one. Code
    // below uses m_network alone and need not know which case holds.
    if (dependencies.network) {
        m_network = dependencies.network;
    } else {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }

    // The daily broker login.
    if (dependencies.urlOpener) {
        m_urlOpener = dependencies.urlOpener;
    } else {
        m_ownUrlOpener = std::make_unique<DesktopUrlOpener>();
        m_urlOpener = m_ownUrlOpener.get();
    }
    m_kiteRedirectPort = dependencies.kiteRedirectPort;
    m_kiteRedirectDeadline = dependencies.kiteRedirectDeadline;
    m_ownerAuthenticator = dependencies.ownerAuthenticator;
    m_voiceServices = std::move(dependencies.voiceServices);

    // Written straight to the field, without a notification: nothing can be connected to a state
    // still being constructed.
    m_shell.uiZoom = UiScale::storedUIZoom(*m_defaults);
    m_vault = std::make_shared<KeychainVault>(dependencies.secrets);
    m_log = std::make_unique<AppEventLog>(QDir(m_dataDir), *m_clock, m_appVersion, MachineInfo::osName());
    // The vault outlives the log (declared before it).
    m_log->setSecretSource([vault = m_vault.get()] { return vault->cachedSecrets(); });

    m_brokerKeyring = std::make_shared<VaultBrokerKeyring>(m_vault);
    m_keyringThread = std::make_shared<KeyringThread>();
    ConnectionsStore::Dependencies stores;
    stores.keyring = m_brokerKeyring;
    stores.keyringThread = m_keyringThread;
    stores.defaults = m_defaults;
    stores.clock = m_clock;
    stores.network = m_network;
    stores.endpoints = KiteEndpoints::fromSettings(*m_defaults); // the logout goes where the login went
    // Looked up at each call, not captured, so the store gets null until a state is made current
    // and again after that state is gone. The cast is needed because the lambda must return the
    // interface type; a null pointer stays null through it.
    stores.core = [] { return static_cast<BrokerCoreCalls *>(currentAppState()); };
    stores.loadAtOnce = !dependencies.connectionsLater;
    m_connections = std::make_unique<ConnectionsStore>(stores);

    // The relay holds no reference to the state: each event becomes one queued call on the main thread, in
    // the order emitted, handed to whichever state last started the core.
    auto relay = [](const CoreSupervisor::Event &event) {
        // The application object is the context, not the state, so an event still queued when a
        // state is destroyed is delivered without touching it. The event is captured by value
        // because the reference ends with this call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [event] {
                if (AppState *state = currentAppState())
                    state->handleSupervisorEvent(event);
            },
            Qt::QueuedConnection);
    };
    m_supervisor = std::make_unique<CoreSupervisor>(dependencies.supervisorTiming, appLaunchID(),
                                                     dependencies.spawnTarget, relay, *m_clock);
    ControlShutdown::install(*m_supervisor);

    connect(m_defaults, &SettingsStore::writeFailureChanged, this, &AppState::followSettingsWrites);
    // Called once by hand after connecting, so a write failure that came before the connection is
    // taken over too.
    followSettingsWrites();
    restoreDefaults();
    // The poll skips a reply equal to the last one it applied only while its field still holds that one.
    connect(this, &AppState::changed, this, &AppState::forgetPolledFingerprint);
}

OwnerAuthenticator &AppState::ownerAuthenticator() const
{
    // One passed in wins. Otherwise the polkit one is made at the first request and kept, so later
    // calls return the same object; the member is mutable because this accessor is const.
    if (m_ownerAuthenticator)
        return *m_ownerAuthenticator;
    if (!m_ownOwnerAuthenticator)
        m_ownOwnerAuthenticator = std::make_unique<PolkitOwnerAuthenticator>();
    return *m_ownOwnerAuthenticator;
}

AppState::~AppState()
{
    // Loops and calls still running for this state end now: their requests are aborted instead of holding a
    // connection (and their coroutine) until the core answers or the call times out.
    cancelTask(m_conn.pollTask);
    cancelTask(m_conn.newsAutoTask);
    cancelTask(m_chat.chatTask);
    // The QPointer would clear itself only in ~QObject, after the members are gone; clearing it
    // here makes currentAppState() give null while they are torn down. A different state that has
    // since become current is left in place.
    if (currentStateSlot() == this)
        currentStateSlot() = nullptr;
}

void AppState::log(AppLogCategory category, const QString &event, const QString &detail)
{
    m_log->log(category, event, detail);
}

void AppState::restoreDefaults()
{
    const QVariant setupVersion = m_defaults->value(settingsKey(kSetupVersionKey));
    // A missing version key is what marks setup as not done; the value itself is not judged.
    assign(Field::needsSetup, m_shell.needsSetup, !setupVersion.isValid());
    // Setup is asked for again while its completion cannot be stored: the folder is tried, so setup can say why.
    if (m_shell.needsSetup)
        m_defaults->checkWritable();
    // After a version change the new one is stored without asking for setup: with "1.2" stored and
    // "1.3" running, "1.3" is written. A missing key is not filled in here, since that would count
    // as a finished setup.
    if (setupVersion.isValid() && setupVersion.toString() != m_appVersion)
        m_defaults->setValue(settingsKey(kSetupVersionKey), m_appVersion);

    // Two stored names are mapped by hand before the general lookup: "connections" opens settings
    // and "home" opens chat. A value that matches nothing leaves the selection as it was.
    const QString selection = m_defaults->value(settingsKey(kSelectionKey)).toString();
    if (selection == QLatin1String("connections"))
        assign(Field::selection, m_shell.selection, NavItem::settings);
    else if (selection == QLatin1String("home"))
        assign(Field::selection, m_shell.selection, NavItem::chat);
    else if (const auto item = NavItems::fromRaw(selection))
        assign(Field::selection, m_shell.selection, *item);

    // Going through the setter means a restored pane that differs from the current one is also
    // written back and logged as navigation; an equal one does neither.
    if (const auto pane = SettingsPanes::fromRaw(m_defaults->value(settingsKey(kSettingsPaneKey)).toString()))
        setSettingsPane(*pane);
}

void AppState::followSettingsWrites()
{
    std::optional<SettingsWriteFailure> failure = m_defaults->writeFailure();
    // Compared with the failure last taken over: a repeat of failure A stops here, a change from A
    // to B is logged as a new failure, and a change from A to none is logged as the recovery.
    if (failure == m_shell.settingsWriteFailure)
        return; // told already (the store's notices come queued, the last may have been read with an earlier one)
    if (failure)
        log(AppLogCategory::error, QStringLiteral("settings.write.failed"), failure->folder + QStringLiteral(": ") + failure->reason);
    else
        log(AppLogCategory::action, QStringLiteral("settings.write.ok"), m_shell.settingsWriteFailure->folder);
    // Must follow the logging: the recovery line reads its folder from the old failure, which this
    // replaces. That failure is present there, because two empty values would have returned above.
    assign(Field::settingsWriteFailure, m_shell.settingsWriteFailure, std::move(failure));
}

void AppState::setSelection(NavItem item)
{
    assign(Field::selection, m_shell.selection, item);
}

void AppState::setSettingsNote(SettingsNote note)
{
    // The copy into the map has to come before the move below, which may leave the note's text
    // empty. The map keeps one outcome for each pane, the newest.
    m_settingsNotes.insert(note.pane, note);
    m_lastSettingsNote = std::move(note);
    Q_EMIT changed(Field::settingsNote);
}

std::optional<AppState::SettingsNote> AppState::settingsNote(SettingsPane pane) const
{
    const auto it = m_settingsNotes.constFind(pane);
    return it == m_settingsNotes.constEnd() ? std::nullopt : std::optional(*it);
}

void AppState::setSettingsPane(SettingsPane pane)
{
    // Choosing the pane already shown writes no default and logs nothing. On a real change
    // listeners are notified first, before the default is stored.
    if (m_shell.settingsPane == pane)
        return;
    m_shell.settingsPane = pane;
    Q_EMIT changed(Field::settingsPane);
    const QString raw = SettingsPanes::rawValue(pane);
    m_defaults->setValue(settingsKey(kSettingsPaneKey), raw);
    log(AppLogCategory::nav, QStringLiteral("settings.pane"), raw);
}

void AppState::setNeedsSetup(bool needsSetup)
{
    assign(Field::needsSetup, m_shell.needsSetup, needsSetup);
}

void AppState::setUiZoom(double zoom)
{
    // Also ends zoomIn() and zoomOut() quietly when the step function gives back the same value.
    if (m_shell.uiZoom == zoom)
        return;
    m_shell.uiZoom = zoom;
    // Applied before the signal, so listeners to uiZoom run once applyZoomChange() has finished.
    UiScale::applyZoomChange(zoom, *m_defaults);
    Q_EMIT changed(Field::uiZoom);
}

void AppState::zoomIn()
{
    setUiZoom(ZoomSteps::zoomedIn(m_shell.uiZoom));
}

void AppState::zoomOut()
{
    setUiZoom(ZoomSteps::zoomedOut(m_shell.uiZoom));
}

void AppState::setShowPalette(bool show)
{
    assign(Field::showPalette, m_shell.showPalette, show);
}

void AppState::setShowProfileOnboarding(bool show)
{
    assign(Field::showProfileOnboarding, m_shell.showProfileOnboarding, show);
}

void AppState::setVoiceOpen(bool open)
{
    assign(Field::voiceOpen, m_shell.voiceOpen, open);
}

void AppState::setLastError(std::optional<QString> error)
{
    // None clears the error. The same text set twice in a row notifies once; it notifies again
    // only after the field has held something else.
    assign(Field::lastError, m_conn.lastError, std::move(error));
}

void AppState::setResearchMode(ResearchMode mode)
{
    assign(Field::researchMode, m_research.researchMode, mode);
}

void AppState::setResearchOpenSubject(std::optional<QString> subject)
{
    // Setting the subject already held emits nothing, so a repeated request for it is noticed only
    // if the field was changed or cleared in between.
    assign(Field::researchOpenSubject, m_research.researchOpenSubject, std::move(subject));
}

void AppState::setBriefPromptSubject(std::optional<QString> subject)
{
    assign(Field::briefPromptSubject, m_research.briefPromptSubject, std::move(subject));
}

void AppState::setIpoOpenOfferingID(std::optional<QString> offering)
{
    assign(Field::ipoOpenOfferingID, m_ipo.ipoOpenOfferingID, std::move(offering));
}

void AppState::setCodexSignInError(std::optional<QString> error)
{
    assign(Field::codexSignInError, m_codex.codexSignInError, std::move(error));
}

qint64 AppState::nextRunTicket()
{
    // Raised before the signal, so listeners already read the new number. A run that started with
    // ticket 4 no longer matches once this makes it 5, which is how its late results are
    // recognised.
    ++m_research.runTicket;
    Q_EMIT changed(Field::runTicket);
    return m_research.runTicket;
}

qint64 AppState::nextIPORunTicket()
{
    // Counted apart from the research ticket, so starting an IPO run does not outdate a research
    // run.
    ++m_ipo.ipoRunTicket;
    Q_EMIT changed(Field::ipoRunTicket);
    return m_ipo.ipoRunTicket;
}

// ---- tests only ---------------------------------------------------------------------------------------------

void AppState::setClientForTesting(std::optional<BridgeClient> client)
{
    // Notifies even when a client is replaced by an equal one or none by none.
    assignAlways(Field::client, m_client, std::move(client));
}

} // namespace quorvanta

#include "moc_AppState.cpp"
