/*
 * Shows the market-data keys and the broker connection with their live state, and runs the
 * operations a user starts on them. The constructor builds the cards once with empty rows; after
 * that the refresh methods write each row's config from AppState, its ConnectionsStore and the
 * answers of KeyringReads. Row callbacks start coroutines, which change the state and tell their
 * outcome as a settings note held by AppState, and the state's signals bring the news back to the
 * widgets. The pane can be deleted while such a coroutine waits, so after a wait the pane is
 * reached only through a QPointer.
 */
#include "pages/settings/keys/KeysPane.h"

#include "pages/settings/KeyringReads.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/SettingsPanes.h"
#include "pages/settings/keys/KeysRules.h"
#include "pages/settings/keys/VenueCredentialSheet.h"

#include "accounts/ConnectionsStore.h"
#include "accounts/KeyringThread.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SecretRow.h"
#include "app/kit/SheetDialog.h"
#include "app/kit/ThemedWidgets.h"
#include "app/kit/TickClock.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvanta {

using namespace keys;
using DataProvider = KeychainVault::DataProvider;

namespace {

const QString kMarketDataNote =
    QStringLiteral("Read-only fundamentals and price history. A key that is off makes the stage abstain, not fail.");
const QString kMarketDataInfo = QStringLiteral(
    "These keys reach the local core over the authenticated loopback socket and live in its memory only \u2014 they "
    "are never written to .env and never put in the process environment. Connection is not entitlement: a key does "
    "not announce its plan, so each row's \u24D8 shows the live per-capability result of an actual probe rather "
    "than a claim.");
// The wording describes two separate paths: the switch goes to setBrokerSync, while only the
// remove action goes to revokeBroker. A change to either path has to keep this text true.
const QString kBrokersNote =
    QStringLiteral("Holdings sync only. Off pauses the sync and leaves the credentials in your keyring.");
const QString kBrokersInfo = QStringLiteral(
    "Broker credentials are stored as device-only system keyring items \u2014 excluded from keyring sync and from "
    "encrypted backups. Verification is a read-only round-trip: the keys are handed to the local core and a "
    "holdings sync is attempted. There is no order endpoint in this product, so there is nothing here that could "
    "place a trade.");
const QString kReadOnlyBanner = QStringLiteral(
    "Every connection here is read-only. Quorvanta syncs holdings and never places, stages or queues an order "
    "\u2014 there is no order endpoint in the app to do it with.");

// The provider's identifier in the form that m_busyID holds; refreshProviders compares the two to
// find the row to mark busy.
QString rawID(DataProvider provider)
{
    return KeychainVault::id(provider);
}

// A line indented under the broker row, in the text face at 11.
QLabel *underRowLine(ThemeColor color, QWidget *parent)
{
    QLabel *line = Themed::label(QString(), Theme::ui(11, QFont::Medium), color, parent, true);
    line->setContentsMargins(UiScale::scaled(20), 0, 0, 0);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

// An outcome of this pane, held by the state (see AppState::setSettingsNote).
void tellKeys(AppState &app, const QString &text, bool ok)
{
    app.setSettingsNote({SettingsPane::keys, text, ok});
}

// The failure an operation of the state left in the connections store's last error is that operation's outcome:
// told in the pane's note, where it was asked, and taken out of the store, so that the line under the broker row
// does not tell it a second time.
QString takeFailure(ConnectionsStore &store, const QString &fallback)
{
    // The error is copied out before the store is cleared, and the fallback is used only when the
    // store holds none. With "timeout" in the store the note says "timeout", and the line under
    // the broker row empties.
    const std::optional<QString> error = store.lastError();
    store.setLastError(std::nullopt);
    return error.value_or(fallback);
}

// The row's own buttons read the same in every row ("Save", "Cancel", "Copy", "Hide"); a screen reader hears
// which key each one acts on.
void nameKeyRowButtons(SecretRow *row)
{
    // Depends on the row's title being set already, so callers run this after setConfig. With the
    // title "A", the Copy button is named "Copy A key".
    const QString key = row->config().title + QStringLiteral(" key");
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("Save"), QStringLiteral("Save ") + key},
        {QStringLiteral("Cancel"), QStringLiteral("Cancel editing the ") + key},
        {QStringLiteral("Copy"), QStringLiteral("Copy ") + key},
        {QStringLiteral("Hide"), QStringLiteral("Hide ") + key},
    };
    // Buttons are found by their visible text, at any depth in the row. A button with another
    // text, such as Verify, keeps its own name, and a label changed in the row has to be changed
    // in the table above too.
    for (QPushButton *button : row->findChildren<QPushButton *>()) {
        for (const auto &[text, name] : names) {
            if (button->text() == text)
                QuietSet::accessibleName(button, name);
        }
    }
}

} // namespace

// The order matters: the cards must exist before refresh and showNote write into them, and the
// broker row before the tick clock follows it.
KeysPane::KeysPane(AppState &app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("keys.pane"));
    m_keyring = new KeyringReads(app, this);
    // Rows are drawn before the keyring has answered, with a provider row marked busy meanwhile.
    // This second pass puts in the real masks.
    connect(m_keyring, &KeyringReads::answered, this, [this] {
        refreshProviders();
        refreshBroker();
    });
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_surface = new SettingsSurface(this);
    outer->addWidget(m_surface);
    buildMarketData();
    buildBrokers();
    buildBanner();

    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::capability:
        case AppState::Field::capabilityBusy:
        case AppState::Field::connection:
            refresh();
            break;
        // The signal covers the notes of all panes, so the last one told is checked for this pane
        // first. A note not marked as announced is shown but not spoken.
        case AppState::Field::settingsNote:
            if (const auto &told = m_app.lastSettingsNote(); told && told->pane == SettingsPane::keys) {
                showNote();
                if (told->announced)
                    announce(m_noteLabel, told->text);
            }
            break;
        default:
            break;
        }
    });
    // The broker row has no busy mark or error of its own in the pane. It follows these four
    // signals, so an operation started elsewhere, such as in the credential sheet, shows here as
    // well.
    ConnectionsStore &store = m_app.connections();
    connect(&store, &ConnectionsStore::brokersChanged, this, &KeysPane::refreshBroker);
    connect(&store, &ConnectionsStore::lastErrorChanged, this, &KeysPane::refreshBroker);
    connect(&store, &ConnectionsStore::verificationNoticeChanged, this, &KeysPane::refreshBroker);
    connect(&store, &ConnectionsStore::busyVenueChanged, this, &KeysPane::refreshBroker);
    // The broker's "Checked" time reads as a clock on its own India day and as a date from the midnight after it.
    m_ticks = new TickClock(m_app.clock(), this);
    // Without a check so far there is no time on the row that could change, so no moment is given
    // to wait for.
    m_ticks->follow(m_brokerRow, [this](const QDateTime &now) -> std::optional<QDateTime> {
        const std::optional<QDateTime> checked = m_app.connections().kiteConnection().lastChecked;
        return checked ? IndiaTime::clockLabelChangesAt(*checked, now) : std::nullopt;
    }, [this] { refreshBroker(); });
    refresh();
    // A note told before this pane was made is still held by the state and appears now, without
    // being announced again.
    showNote();
}

KeysPane::~KeysPane()
{
    // The sheet is a window of its own; it goes with the pane, while a login it started runs on in the state.
    if (m_sheet)
        delete m_sheet.data();
}

// Both rows start with an empty config; refreshProviders fills in titles, masks and callbacks.
// Warnings and the outcome note sit below the rows in the same card, so broker outcomes are told
// here too.
void KeysPane::buildMarketData()
{
    m_recheck = settingsButton(QStringLiteral("Re-check"), SettingsButtonStyle::bordered);
    m_recheck->setObjectName(QStringLiteral("keys.recheck"));
    connect(m_recheck, &QPushButton::clicked, this, [this] { runDetached(recheckProviders()); });
    m_marketData = new SettingsCard(QStringLiteral("Market data"), kMarketDataNote, kMarketDataInfo, m_recheck,
                                    m_surface->columnWidget());
    m_marketData->setObjectName(QStringLiteral("keys.marketData"));
    m_indianAPI = new SecretRow({}, SecretRow::Services::of(m_app), m_marketData);
    m_indianAPI->setObjectName(QStringLiteral("keys.row.indianAPI"));
    m_marketData->addWidget(m_indianAPI);
    m_marketData->addWidget(new CardRule(m_marketData));
    m_genka = new SecretRow({}, SecretRow::Services::of(m_app), m_marketData);
    m_genka->setObjectName(QStringLiteral("keys.row.genka"));
    m_marketData->addWidget(m_genka);

    m_warnings = new QWidget(m_marketData);
    m_warningColumn = new QVBoxLayout(m_warnings);
    m_warningColumn->setContentsMargins(0, 0, 0, 0);
    m_warningColumn->setSpacing(UiScale::scaled(6));
    m_marketData->addWidget(m_warnings);

    m_noteLabel = Themed::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::up, m_marketData, true);
    m_noteLabel->setObjectName(QStringLiteral("keys.note"));
    m_noteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_noteLabel->hide();
    m_marketData->addWidget(m_noteLabel);
    m_surface->addCard(m_marketData);
}

void KeysPane::buildBrokers()
{
    auto *card = new SettingsCard(QStringLiteral("Brokers"), kBrokersNote, kBrokersInfo, nullptr, m_surface->columnWidget());
    card->setObjectName(QStringLiteral("keys.brokers"));
    auto *entry = new QWidget(card);
    auto *stack = new QVBoxLayout(entry);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(UiScale::scaled(4));

    m_brokerRow = new SecretRow({}, SecretRow::Services::of(m_app), entry);
    m_brokerRow->setObjectName(QStringLiteral("keys.row.zerodhaKite"));
    stack->addWidget(m_brokerRow);

    m_scopeRow = new QWidget(entry);
    m_scopeRow->setObjectName(QStringLiteral("keys.scopeRow"));
    auto *scope = new QHBoxLayout(m_scopeRow);
    scope->setContentsMargins(UiScale::scaled(20), 0, 0, UiScale::scaled(8));
    scope->setSpacing(UiScale::scaled(8));
    QFont captionFont = Theme::ui(9, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    scope->addWidget(Themed::label(QStringLiteral("SCOPE"), captionFont, ThemeColor::inkMuted, m_scopeRow), 0,
                     Qt::AlignVCenter);
    auto *segments = new QWidget(m_scopeRow);
    segments->setFixedWidth(180);
    auto *segmentLine = new QHBoxLayout(segments);
    segmentLine->setContentsMargins(0, 0, 0, 0);
    segmentLine->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    // Exclusive, so checking one segment in refreshBroker unchecks the one before it.
    group->setExclusive(true);
    for (ConnectionScope value : allConnectionScopes()) {
        QPushButton *segment = settingsButton(caption(value), SettingsButtonStyle::bordered, segments);
        // The raw value at the end of the object name is how refreshBroker finds the segment to
        // check, so both places must build the name the same way.
        segment->setObjectName(QStringLiteral("keys.scope.") + rawValue(value));
        segment->setCheckable(true);
        segment->setToolTip(description(value));
        segment->setAccessibleName(QStringLiteral("Connection scope for ") + displayName(Venue::zerodhaKite));
        segment->setAccessibleDescription(caption(value));
        group->addButton(segment);
        segmentLine->addWidget(segment, 1);
        // The scope is set in the store first and then persisted, since persistScopes takes no
        // value and saves what the store holds.
        connect(segment, &QPushButton::clicked, this, [this, value] {
            m_app.connections().setScope(value, Venue::zerodhaKite);
            m_app.connections().persistScopes();
        });
    }
    m_scopeGroup = group;
    scope->addWidget(segments, 0, Qt::AlignVCenter);
    scope->addStretch(1);
    stack->addWidget(m_scopeRow);

    m_verificationNotice = underRowLine(ThemeColor::caution, entry);
    m_verificationNotice->setObjectName(QStringLiteral("keys.verificationNotice"));
    stack->addWidget(m_verificationNotice);
    m_lastError = underRowLine(ThemeColor::down, entry);
    m_lastError->setObjectName(QStringLiteral("keys.lastError"));
    stack->addWidget(m_lastError);
    card->addWidget(entry);
    m_surface->addCard(card);
}

void KeysPane::buildBanner()
{
    auto *banner = new QWidget(m_surface->columnWidget());
    banner->setObjectName(QStringLiteral("keys.readOnlyBanner"));
    auto *line = new QHBoxLayout(banner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(UiScale::scaled(8));
    auto *symbol = new QLabel(banner);
    Themed::setSymbol(symbol, QStringLiteral("lock.shield"), UiScale::scaled(12), ThemeColor::inkSecondary);
    line->addWidget(symbol, 0, Qt::AlignTop);
    QLabel *text = Themed::label(kReadOnlyBanner, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, banner, true);
    line->addWidget(text, 1, Qt::AlignTop);
    m_surface->addCard(banner);
}

// Every provider other than indianAPI gets the second row. A new entry in dataProviders() needs a
// row and a case here, or it would overwrite that one in the refreshProviders loop.
SecretRow *KeysPane::providerRow(DataProvider provider) const
{
    return provider == DataProvider::indianAPI ? m_indianAPI : m_genka;
}

// The full pass, for changes that can touch every card. Re-check can be pressed only while the
// core is connected and no check is running: connected and busy gives a disabled button reading
// "Re-checking…".
void KeysPane::refresh()
{
    const bool connected = m_app.conn().connection == AppState::Conn::connected;
    const bool checking = m_app.providers().capabilityBusy;
    // Its label is its name: a screen reader hears the new label once, as it changes.
    m_recheck->setText(checking ? QStringLiteral("Re-checking\u2026") : QStringLiteral("Re-check"));
    FocusPlace::setEnabled(m_recheck, connected && !checking);
    refreshProviders();
    refreshWarnings();
    refreshBroker();
}

// Builds a complete new config for each provider instead of patching the old one, so a field not
// set here falls back to its default. The stored value has three cases: no answer yet, answered
// without a key, and answered with a key. Only the last gives a new mask.
void KeysPane::refreshProviders()
{
    const bool connected = m_app.conn().connection == AppState::Conn::connected;
    for (const DataProviderInfo &info : dataProviders()) {
        const DataProvider provider = info.provider;
        SecretRow *target = providerRow(provider);
        // Until the keyring answers the row keeps what it showed, busy.
        const auto stored = m_keyring->value(KeychainVault::providerAccount(provider));
        const auto report = capabilityRow(m_app.providers().capability, info.reportID);
        SecretRow::Config row;
        row.title = info.displayName;
        row.subtitle = info.unlocks;
        row.storage = kStorage;
        if (!stored)
            row.fingerprint = target->config().fingerprint;
        else if (*stored)
            row.fingerprint = KeychainVault::mask(**stored);
        row.portalURL = info.portal.toString();
        for (const auto &[label, value] : providerFacts(info, report))
            row.facts.append({label, value});
        if (report) {
            for (const auto &[name, available] : capabilityFlags(*report))
                row.capability.append({name, available});
        }
        row.enablementID = KeychainVault::enablementId(provider);
        // An empty m_busyID equals no identifier, so with no operation running a row is busy only
        // while its keyring answer is awaited.
        row.busy = m_busyID == rawID(provider) || !stored;
        row.disabled = !connected;
        row.addPrompt = kAddPrompt;
        if (row.fingerprint) {
            // Reveal and remove are offered only with a fingerprint, which includes one kept from
            // the previous config while the keyring has yet to answer. Reveal captures the state
            // and not the pane, and reads the key through the keyring thread when it is asked for;
            // the config itself carries just the mask.
            AppState *app = &m_app;
            row.reveal = [app, provider] {
                return app->keyringThread().read(
                    app->sharedVault(),
                    [](const KeychainVault &vault, DataProvider which) { return vault.providerKey(which); }, provider);
            };
            row.onRemove = [this, provider] { runDetached(removeKey(provider)); };
        }
        row.onToggle = [this, provider](bool enabled) { runDetached(toggleProvider(provider, enabled)); };
        // The callback gets the key by reference, but submitKey takes it by value, so the
        // coroutine has its own copy when it goes on after a wait.
        row.onSubmit = [this, provider](const QString &key) { runDetached(submitKey(provider, key)); };
        target->loadEnablement(); // the paused-key list as the last operation left it
        target->setConfig(std::move(row));
        nameKeyRowButtons(target);
    }
}

// Compares the report's texts with those shown last, in order, and also whether the block is
// visible as it should be. A report that repeats the same warnings therefore leaves the lines, and
// any text selected in them, alone.
void KeysPane::refreshWarnings()
{
    const auto &report = m_app.providers().capability;
    QStringList warnings;
    if (report) {
        for (const CapabilityWarning &warning : report->warnings)
            warnings << warning.warning;
    }
    // Made again only when the report says something else: lines made anew at every report would each be told
    // to a screen reader again.
    if (warnings == m_warningsShown && m_warnings->isVisibleTo(this) == !warnings.isEmpty())
        return;
    m_warningsShown = warnings;
    // Held in an optional so that its end can be chosen: the empty branch ends it by hand before
    // hiding, and otherwise it lasts until the method returns, when the new lines are in place.
    std::optional<KeptPlace::Remaking> remaking(std::in_place, m_warningColumn->parentWidget());
    remaking->empty(m_warningColumn);
    if (warnings.isEmpty()) {
        remaking.reset(); // a focus in them goes beside before they hide
        m_warnings->hide();
        return;
    }
    m_warnings->show();
    for (const CapabilityWarning &warning : report->warnings) {
        auto *line = new QWidget(m_warnings);
        line->setObjectName(QStringLiteral("keys.warning"));
        line->setAccessibleName(QStringLiteral("Warning: ") + warning.warning);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(UiScale::scaled(6));
        auto *symbol = new QLabel(line);
        Themed::setSymbol(symbol, QStringLiteral("exclamationmark.triangle.fill"), UiScale::scaled(11),
                          ThemeColor::caution);
        row->addWidget(symbol, 0, Qt::AlignTop);
        QLabel *text = Themed::label(warning.warning, Theme::ui(11, QFont::Medium), ThemeColor::ink, line, true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(text, 1, Qt::AlignTop);
        m_warningColumn->addWidget(line);
    }
}

// Rewrites the broker row and the lines under it from the store. Credentials decide most of it:
// without them there is no fingerprint, reveal, remove or Verify button, and the scope row is
// hidden, while the edit action stays so that a connection can be made.
void KeysPane::refreshBroker()
{
    ConnectionsStore &store = m_app.connections();
    const BrokerConnection connection = store.kiteConnection();
    const bool credentials = hasCredentials(connection);
    const bool busy = store.busyVenue().has_value();

    SecretRow::Config row;
    row.title = displayName(Venue::zerodhaKite);
    row.subtitle = statusText(connection.status);
    row.storage = kStorage;
    // The stored API key's mask; dots without one, and until the keyring answers.
    if (credentials) {
        // The inner test tells an answer without a key from no answer at all; both end in the
        // dots, since the connection already says that credentials exist.
        const auto apiKey = m_keyring->value(KeychainVault::kiteAccount(QStringLiteral("api_key")));
        row.fingerprint = apiKey && *apiKey ? KeychainVault::mask(**apiKey) : QStringLiteral("\u2022\u2022\u2022\u2022");
    }
    row.badge = QStringLiteral("KITE");
    row.badgeTint = ThemeColor::inkMuted;
    row.portalURL = developerConsoleURL(Venue::zerodhaKite).toString();
    for (const auto &[label, value] : brokerFacts(connection, m_app.clockNow()))
        row.facts.append({label, value});
    row.enablementID = kKiteEnablementID;
    row.busy = busy;
    row.disabled = m_app.conn().connection != AppState::Conn::connected;
    row.addPrompt = kAddPrompt;
    if (credentials) {
        AppState *app = &m_app;
        row.reveal = [app] {
            return app->keyringThread().read(app->sharedVault(),
                                             [](const KeychainVault &vault) -> std::optional<QString> {
                                                 return vault.kiteRevealText();
                                             });
        };
        row.onRemove = [this] { runDetached(revokeBroker()); };
        // Called only in this branch, so no Verify button is made before there is something to
        // verify.
        row.accessory = verifyButton();
    }
    row.onToggle = [this](bool enabled) { runDetached(setBrokerSync(enabled)); };
    row.onEdit = [this] { editBroker(); };
    if (m_verify)
        FocusPlace::setEnabled(m_verify, !busy);
    m_brokerRow->loadEnablement();
    m_brokerRow->setConfig(std::move(row)); // without credentials the row lets the Verify button go
    if (m_ticks)
        m_ticks->reaim(); // a new check moves the day its time turns into a date
    nameKeyRowButtons(m_brokerRow);

    m_scopeRow->setVisible(credentials);
    // Checking a segment from code does not emit clicked, so showing the stored scope does not
    // write it back to the store.
    for (QAbstractButton *segment : m_scopeGroup->buttons())
        segment->setChecked(segment->objectName() == QStringLiteral("keys.scope.") + rawValue(connection.scope));
    const auto &notice = store.verificationNotice();
    m_verificationNotice->setText(notice.value_or(QString()));
    m_verificationNotice->setVisible(notice.has_value());
    const auto &error = store.lastError();
    m_lastError->setText(error.value_or(QString()));
    m_lastError->setVisible(error.has_value());
}

// Made on first need and then handed out again for as long as m_verify holds it. A new button at
// each refresh would lose the focus and the connection to verifyBroker.
QPushButton *KeysPane::verifyButton()
{
    if (!m_verify) {
        m_verify = settingsButton(QStringLiteral("Verify"), SettingsButtonStyle::bordered, m_brokerRow);
        m_verify->setObjectName(QStringLiteral("keys.verify"));
        m_verify->setAccessibleName(QStringLiteral("Verify Zerodha Kite"));
        connect(m_verify, &QPushButton::clicked, this, [this] { runDetached(verifyBroker()); });
    }
    return m_verify;
}

// Redraws only the provider rows; the broker row takes its busy state from the store's busyVenue.
void KeysPane::setBusyID(std::optional<QString> id)
{
    m_busyID = std::move(id);
    refreshProviders();
}

void KeysPane::setNote(const QString &text, bool ok)
{
    tellKeys(m_app, text, ok);
}

std::optional<QString> KeysPane::note() const
{
    const auto held = m_app.settingsNote(SettingsPane::keys);
    return held ? std::optional(held->text) : std::nullopt;
}

bool KeysPane::noteOK() const
{
    const auto held = m_app.settingsNote(SettingsPane::keys);
    return held && held->ok;
}

// Shows what the state holds for this pane, or hides the label when it holds nothing. The colour
// follows the note's ok flag, and the one set for an absent note is never seen.
void KeysPane::showNote()
{
    const auto note = m_app.settingsNote(SettingsPane::keys);
    m_noteLabel->setText(note ? note->text : QString());
    Themed::setTextColor(m_noteLabel, note && note->ok ? ThemeColor::up : ThemeColor::down);
    m_noteLabel->setVisible(note.has_value());
}

// Each operation tells its outcome to the state, and then, when this pane is still there, ends its busy mark: one
// whose pane went (the user switched panes while the keyring's prompt was up) runs on to its end all the same.
QCoro::Task<> KeysPane::submitKey(DataProvider provider, QString key)
{
    // Both pointers are taken before the first wait, because the pane and the state can each be
    // gone when the coroutine goes on. From then on members are out of reach except through them.
    QPointer<KeysPane> self(this);
    QPointer<AppState> app(&m_app);
    const DataProviderInfo &info = dataProvider(provider);
    // A QCoro task starts running at the call, so the row turns busy at once, before the save is
    // awaited.
    setBusyID(rawID(provider));
    auto saving = app->saveFundamentalsKey(std::move(key), provider);
    const bool saved = co_await std::move(saving);
    // Without the state there is nowhere to tell the outcome, and nothing after this may run. The
    // pane is tested separately and later, so the note is told even when only the pane has gone.
    if (!app)
        co_return;
    if (saved)
        tellKeys(*app, savedNote(info.displayName), true);
    else
        tellKeys(*app, takeFailure(app->connections(), QStringLiteral("Could not save that key.")), false);
    if (self)
        setBusyID(std::nullopt);
}

QCoro::Task<> KeysPane::removeKey(DataProvider provider)
{
    QPointer<KeysPane> self(this);
    QPointer<AppState> app(&m_app);
    const DataProviderInfo &info = dataProvider(provider);
    setBusyID(rawID(provider));
    auto removing = app->removeFundamentalsKey(provider);
    const bool removed = co_await std::move(removing);
    if (!app)
        co_return;
    if (removed)
        tellKeys(*app, removedNote(info.displayName), true);
    else
        tellKeys(*app, takeFailure(app->connections(), QStringLiteral("Could not remove that key.")), false);
    // Ending the busy mark redraws the rows as well, on success and on failure alike, so the row
    // cannot stay locked after a removal that did not work.
    if (self)
        setBusyID(std::nullopt);
}

QCoro::Task<> KeysPane::toggleProvider(DataProvider provider, bool enabled)
{
    QPointer<KeysPane> self(this);
    QPointer<AppState> app(&m_app);
    const DataProviderInfo &info = dataProvider(provider);
    setBusyID(rawID(provider));
    // A pause counts only once the core confirmed it dropped the key; a resume only once it took it again.
    auto toggling = app->setFundamentalsKeyEnabled(enabled, provider);
    const bool done = co_await std::move(toggling);
    if (!app)
        co_return;
    // The sentence depends on the direction as well as the result. With the name "A", a failed
    // pause falls back to "Could not pause A at the local core.", and only if the store holds no
    // error of its own.
    if (done)
        tellKeys(*app, enabled ? resumedNote(info.displayName) : pausedNote(info.displayName), true);
    else
        tellKeys(*app,
             takeFailure(app->connections(),
                         enabled ? QStringLiteral("Could not hand ") + info.displayName + QStringLiteral(" to the local core.")
                                 : QStringLiteral("Could not pause ") + info.displayName
                                       + QStringLiteral(" at the local core.")),
             false);
    // The redraw calls loadEnablement, so the switch goes back to what the paused-key list says
    // when the operation failed.
    if (self)
        setBusyID(std::nullopt);
}

// Tells no note: the new report arrives through the capability signals, which run refresh and with
// it the label, the rows and the warnings.
QCoro::Task<> KeysPane::recheckProviders()
{
    m_app.eventLog().log(AppLogCategory::action, QStringLiteral("keys.recheck"));
    co_await m_app.loadCapability(true);
}

// Needs no pointer to the pane, as it sets no busy mark here and the store's signals redraw the
// row. The store is guarded on its own, because it is used again after the wait.
QCoro::Task<> KeysPane::verifyBroker()
{
    QPointer<AppState> app(&m_app);
    QPointer<ConnectionsStore> store(&app->connections());
    co_await store->verifyKite();
    if (!app || !store)
        co_return;
    const BrokerConnection connection = store->kiteConnection();
    // Success is read from the connection's status after the call, not from a returned value. Any
    // other status counts as failed and is told with the store's notice, or with the status text
    // when there is none.
    const bool verified = connection.status.kind == ConnectionStatus::Kind::verified;
    app->eventLog().log(AppLogCategory::key, QStringLiteral("venue.verify"),
                        QStringLiteral("zerodhaKite ") + (verified ? QStringLiteral("ok") : QStringLiteral("failed")));
    if (verified)
        tellKeys(*app, kVerifiedNote, true);
    else
        tellKeys(*app, store->verificationNotice().value_or(statusText(connection.status)), false);
}

QCoro::Task<> KeysPane::revokeBroker()
{
    QPointer<KeysPane> self(this);
    QPointer<AppState> app(&m_app);
    auto revoking = app->revokeBroker();
    const bool revoked = co_await std::move(revoking);
    if (!app)
        co_return;
    if (revoked)
        tellKeys(*app, kRevokedNote, true);
    else
        tellKeys(*app, takeFailure(app->connections(), QStringLiteral("Could not revoke Zerodha Kite.")), false);
    // A full refresh, since the row, its Verify button and the scope row all depend on whether
    // credentials remain.
    if (self)
        refresh();
}

QCoro::Task<> KeysPane::setBrokerSync(bool enabled)
{
    QPointer<KeysPane> self(this);
    QPointer<AppState> app(&m_app);
    auto toggling = app->setVenueEnabled(enabled);
    const bool done = co_await std::move(toggling);
    if (!app)
        co_return;
    if (done)
        tellKeys(*app, enabled ? kSyncResumedNote : kSyncPausedNote, true);
    else
        tellKeys(*app,
             takeFailure(app->connections(), enabled ? QStringLiteral("Could not hand Zerodha Kite to the local core.")
                                                     : QStringLiteral("Could not pause Zerodha Kite at the local core.")),
             false);
    // Runs after a failure too, so a switch the user has already flipped is set again from the
    // paused-key list.
    if (self)
        refreshBroker();
}

// Keeps at most one sheet open: a second press raises the one that is there. The sheet belongs to
// the window and not to the pane, which is why the destructor deletes it.
void KeysPane::editBroker()
{
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    m_sheet = new VenueCredentialSheet(m_app, Venue::zerodhaKite, window());
    connect(m_sheet, &QDialog::finished, this, [this] {
        if (m_sheet)
            m_sheet->deleteLater();
        // Cleared at once although the deletion is deferred, so a press that comes in between
        // opens a new sheet instead of raising the closed one. The refresh then shows any
        // credentials the sheet changed.
        m_sheet = nullptr;
        refresh();
    });
    // The focus goes back to the row's menu button, whose "Update keys…" or "Connect…" opened the sheet, also when a
    // screen reader's press opened it without moving the focus.
    openSheet(m_sheet, m_brokerRow->findChild<QToolButton *>(QStringLiteral("secretRowMenu")));
}

// The parent owns the pane in the usual Qt way, while the pane keeps a reference to context.app,
// which therefore has to outlive it.
QWidget *makeKeysPane(const SettingsContext &context, QWidget *parent)
{
    return new KeysPane(context.app, parent);
}

} // namespace quorvanta

#include "moc_KeysPane.cpp"
