/*
 * Builds the settings pane in which the user picks the one model that does the research, changes
 * its base URL, and connects, replaces or removes provider keys. The constructor builds three
 * cards once; the sync methods then refill them from the connections store, the application state
 * and the keyring's answers. A click starts a detached coroutine that marks its provider busy,
 * awaits the state or the keyring's thread, tells the outcome to the state and clears the mark.
 * The outcome returns through the state's change signal, so the note shown is the one the state
 * holds. Rows must be synced before the add form, which offers what they leave over.
 */
#include "pages/settings/models/ModelsPane.h"

#include "accounts/ConnectionsStore.h"
#include "accounts/KeyringThread.h"
#include "app/kit/CodexSignInControl.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/SecretRow.h"
#include "app/kit/StatusDot.h"
#include "app/kit/ThemedWidgets.h"
#include "core/KeychainVault.h"
#include "core/LlmProviderCatalog.h"
#include "pages/settings/KeyringReads.h"
#include "pages/settings/SettingsPanes.h"
#include "pages/settings/models/ModelsRules.h"
#include "platform/UrlOpener.h"
#include "state/AppState.h"
#include "state/ProviderOption.h"
#include "state/UiScale.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

const QString kCodex = QStringLiteral("codex");

// Installs a row layout without margins on `owner`, which then owns it. The default spacing is
// worked out at each call, so it follows the interface scale of that moment.
QHBoxLayout *line(QWidget *owner, int spacing = UiScale::scaled(8))
{
    auto *layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// An outcome of this pane, held by the state (see AppState::setSettingsNote); `announced` false leaves it unspoken.
void tellModels(AppState &app, const ModelsRules::Note &note, bool announced = true)
{
    app.setSettingsNote({SettingsPane::models, note.text, note.ok, announced});
}

// Gives the address only when it parses strictly, uses https and names a host; an empty or http
// address gives nullopt. The add form asks it both to show "Get a key" and to open the page, so
// the button and its click agree.
std::optional<QUrl> keyPage(const ProviderOption &entry)
{
    const QUrl url(entry.keyURL, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

// The order matters: syncSummary and syncRows ask m_keyring for values, and the sync methods use
// the cards' widgets without null checks, so the keyring reader and the three cards must exist
// before the closing sync().
ModelsPane::ModelsPane(AppState &app, QWidget *parent) : SettingsSurface(parent), m_app(app)
{
    setObjectName(QStringLiteral("modelsPane"));
    m_keyring = new KeyringReads(app, this);
    // value() has nothing to give until the keyring answers; this second pass draws what arrived.
    // syncActiveModel is left out on purpose of keeping the model the user has picked but not yet
    // switched to.
    connect(m_keyring, &KeyringReads::answered, this, [this] {
        syncSummary();
        syncRows();
        syncAddForm();
    });
    addCard(researchCard());
    addCard(connectedCard());
    addCard(addProviderCard());

    connect(&m_app.connections(), &ConnectionsStore::llmChanged, this, [this] { sync(); });
    // A change of the Codex sign-in can add or drop a row, and with it an entry in the provider
    // picker, so both are redrawn. A settings note concerns this pane only if it carries
    // SettingsPane::models.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::codexSignedIn) {
            syncRows();
            syncAddForm();
        } else if (field == AppState::Field::settingsNote) {
            const auto &told = m_app.lastSettingsNote();
            if (!told || told->pane != SettingsPane::models)
                return;
            // The label is brought up to date first, then announced. A note told with `announced`
            // false changes the label silently, as the interim note of applyModel does.
            syncSummary();
            if (told->announced)
                announce(m_noteLabel, told->text);
        }
    });
    sync();
}

// Read from the store at each call, never kept, so that it follows a switch of provider made
// elsewhere.
QString ModelsPane::activeId() const
{
    return m_app.connections().llm().providerName;
}

// ---- the research model card ----------------------------------------------------------------------------------

QWidget *ModelsPane::researchCard()
{
    // Only builds and wires the widgets. Their texts, visibility and enabled states come from
    // syncSummary, so a new widget here that depends on the connection needs its line there as
    // well.
    m_research = new SettingsCard(
        QStringLiteral("Research model"), QString(),
        QStringLiteral("One provider at a time, by design: the nine-stage framework is code-enforced and a mid-run "
                       "model swap would make a dossier's stages incomparable. Written to the local .env as "
                       "LLM_PROVIDER / LLM_BASE_URL / LLM_MODEL / LLM_API_KEY and applied when the core restarts."));
    m_research->setObjectName(QStringLiteral("models.research"));

    auto *summary = new QWidget(m_research);
    auto *summaryLine = line(summary, UiScale::scaled(10));
    m_dot = new StatusDot(false, false, summary);
    summaryLine->addWidget(m_dot, 0, Qt::AlignTop);
    auto *texts = new QWidget(summary);
    auto *textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(UiScale::scaled(2));
    m_summaryTitle = Themed::label(QString(), Theme::mono(13), ThemeColor::ink, texts);
    m_summaryTitle->setObjectName(QStringLiteral("models.summaryTitle"));
    m_summaryTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textColumn->addWidget(m_summaryTitle);
    m_summaryDetail = Themed::label(QString(), Theme::ui(11), ThemeColor::inkSecondary, texts);
    m_summaryDetail->setObjectName(QStringLiteral("models.summaryDetail"));
    textColumn->addWidget(m_summaryDetail);
    summaryLine->addWidget(texts, 1);
    m_research->addWidget(summary);

    // The model row.
    m_modelRow = new QWidget(m_research);
    // Side by side from the left; in a narrow pane (the smallest window at a large zoom) the row wraps.
    auto *modelLine = new FlowLayout(m_modelRow, UiScale::scaled(8));
    modelLine->setCentredRows(true);
    auto *modelLabel = Themed::label(QStringLiteral("Model"), Theme::ui(12), ThemeColor::inkSecondary, m_modelRow);
    modelLine->addWidget(modelLabel);
    m_modelPicker = new QComboBox(m_modelRow);
    m_modelPicker->setObjectName(QStringLiteral("models.modelPicker"));
    m_modelPicker->setAccessibleName(QStringLiteral("Model"));
    m_modelPicker->setFont(Theme::ui(12));
    m_modelPicker->setFixedWidth(UiScale::scaled(240));
    modelLine->addWidget(m_modelPicker);
    m_customModel = new QLineEdit(m_modelRow);
    m_customModel->setObjectName(QStringLiteral("models.customModel"));
    m_customModel->setPlaceholderText(QStringLiteral("or type a model id"));
    m_customModel->setAccessibleName(QStringLiteral("Model ID"));
    m_customModel->setFont(Theme::mono(11));
    m_customModel->setFixedWidth(UiScale::scaled(170));
    modelLine->addWidget(m_customModel);
    m_useCatalogModel = settingsButton(QStringLiteral("Use catalog value"), SettingsButtonStyle::bordered, m_modelRow);
    m_useCatalogModel->setObjectName(QStringLiteral("models.useCatalogModel"));
    m_useCatalogModel->setAccessibleName(QStringLiteral("Use catalog model"));
    modelLine->addWidget(m_useCatalogModel);
    m_switch = settingsButton(QStringLiteral("Switch"), SettingsButtonStyle::bordered, m_modelRow);
    m_switch->setObjectName(QStringLiteral("models.switch"));
    m_switch->setAccessibleName(QStringLiteral("Switch model"));
    modelLine->addWidget(m_switch);
    m_research->addWidget(m_modelRow);

    // `activated` comes from the user's choice alone, not from the refills in syncSummary. The
    // choice is only held in m_activeModel; nothing is stored until "Switch" is clicked.
    connect(m_modelPicker, &QComboBox::activated, this, [this](int index) {
        m_activeModel = m_modelPicker->itemData(index).toString();
        syncSummary();
    });
    // Typed text replaces the picked model at once. An empty text is passed over, because the
    // field is also cleared by code, after a save and by "Use catalog value", and that must not
    // wipe m_activeModel.
    connect(m_customModel, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            m_activeModel = text;
        syncSummary();
    });
    // Proposes the catalog's default model without saving it; "Switch" does that. Clearing the
    // field first is harmless to the choice, since the handler above ignores an empty text.
    connect(m_useCatalogModel, &QPushButton::clicked, this, [this] {
        m_customModel->clear();
        m_activeModel = ProviderOption::lookup(activeId()).defaultModel;
        syncSummary();
    });
    // Without an address of its own, applyModel takes the one standing in the base URL field, so
    // "Switch" saves the model and that address together.
    connect(m_switch, &QPushButton::clicked, this, [this] { runDetached(applyModel(std::nullopt)); });

    // The base URL row.
    m_baseUrlRow = new QWidget(m_research);
    auto *urlLine = line(m_baseUrlRow);
    urlLine->addWidget(Themed::label(QStringLiteral("Base URL"), Theme::ui(12), ThemeColor::inkMuted, m_baseUrlRow));
    m_baseUrl = new QLineEdit(m_baseUrlRow);
    m_baseUrl->setObjectName(QStringLiteral("models.baseUrl"));
    m_baseUrl->setPlaceholderText(QStringLiteral("https://api.example.com/v1"));
    m_baseUrl->setAccessibleName(QStringLiteral("Base URL"));
    m_baseUrl->setFont(Theme::mono(11));
    m_baseUrl->setMaximumWidth(UiScale::scaled(320));
    urlLine->addWidget(m_baseUrl, 1);
    m_useCatalogUrl = settingsButton(QStringLiteral("Use catalog value"), SettingsButtonStyle::bordered, m_baseUrlRow);
    m_useCatalogUrl->setObjectName(QStringLiteral("models.useCatalogUrl"));
    m_useCatalogUrl->setAccessibleName(QStringLiteral("Use catalog base URL"));
    urlLine->addWidget(m_useCatalogUrl);
    urlLine->addStretch(1);
    m_research->addWidget(m_baseUrlRow);
    connect(m_baseUrl, &QLineEdit::textChanged, this, [this] { syncSummary(); });
    // Unlike its counterpart for the model, this button saves at once. applyModel also stores
    // m_activeModel, so a model picked but not yet switched to is saved along with the address.
    connect(m_useCatalogUrl, &QPushButton::clicked, this, [this] {
        const QString catalog = ProviderOption::lookup(activeId()).baseUrl;
        m_baseUrl->setText(catalog);
        runDetached(applyModel(catalog));
    });

    m_noteLabel = Themed::label(QString(), Theme::body(11), ThemeColor::ok, m_research, true);
    m_noteLabel->setObjectName(QStringLiteral("models.note"));
    m_noteLabel->hide();
    m_research->addWidget(m_noteLabel);
    return m_research;
}

// Resets the pending choice to what the store says; only sync() calls it, so keystrokes and
// keyring answers leave the choice alone.
void ModelsPane::syncActiveModel()
{
    const LLMConnection &llm = m_app.connections().llm();
    const ProviderOption entry = ProviderOption::lookup(llm.providerName);
    // A running model that the catalog does not list gives way to the default as the pending
    // choice. With models {a, b}, default a and a running x, m_activeModel becomes a, while the
    // summary title still names x. It is set before the URL because setText below can run
    // syncSummary through textChanged.
    m_activeModel = entry.models.contains(llm.model) ? llm.model : entry.defaultModel;
    // The base URL field holds the address of the provider the core runs: a custom one kept in .env stays.
    if (m_baseUrlFor != llm.providerName || m_baseUrlFor.isEmpty()) {
        // Reached for a change of provider, or while no provider is named. A store change under
        // the same provider skips this, so an address the user is typing is not overwritten.
        m_baseUrlFor = llm.providerName;
        m_baseUrl->setText(m_app.llmBaseUrl(llm.providerName));
    }
}

// Redraws the research card from the store and the two pending edits, the chosen model and the URL
// text. It runs on every keystroke in either field, so it must not write to them: that would call
// it again through textChanged and disturb the typing.
void ModelsPane::syncSummary()
{
    const LLMConnection &llm = m_app.connections().llm();
    const ProviderOption entry = ProviderOption::lookup(llm.providerName);
    m_dot->setState(llm.keySet, false);
    m_summaryTitle->setText(ModelsRules::summaryTitle(llm.keySet, llm.model, llm.providerName));
    if (llm.keySet) {
        // Two levels of optional: the outer one is empty until the keyring has answered, the inner
        // one is empty when it answered that there is no key. Only the outer one is tested here;
        // summaryDetail gets the inner one as it is.
        const auto key = m_keyring->value(KeychainVault::llmAccount(llm.providerName));
        m_summaryDetail->setText(key ? ModelsRules::summaryDetail(entry.name, *key)
                                     : entry.name + QStringLiteral(" \u00b7 key \u2026")); // the keyring is asked
    } else {
        m_summaryDetail->setText(QStringLiteral("Connect a provider below"));
    }
    if (QLabel *note = m_research->noteLabel()) {
        note->setText(llm.keySet
                          ? QStringLiteral("Every dossier, audit and chat reply on this computer is produced by this one model.")
                          : QStringLiteral("No model connected \u2014 research will not run until one is."));
    }
    FocusPlace::setVisible(m_modelRow, llm.keySet);
    FocusPlace::setVisible(m_baseUrlRow, llm.keySet);

    {
        // Clearing and refilling move the current index several times; the blocker keeps these
        // steps from being signalled as changes.
        const QSignalBlocker block(m_modelPicker);
        m_modelPicker->clear();
        for (const QString &model : entry.models)
            m_modelPicker->addItem(model, model);
        // indexOf gives -1 for a typed model outside the catalog, which leaves the picker without
        // a selection. With models {a, b} and c typed, nothing is selected and "Use catalog value"
        // appears beside the field.
        m_modelPicker->setCurrentIndex(entry.models.indexOf(m_activeModel));
    }
    // Taken under the focus, the catalog's model leaves it to the picker that now shows it; the same for the URL.
    FocusPlace::setVisible(m_useCatalogModel, !entry.models.contains(m_activeModel), m_modelPicker);
    // "Switch" needs an idle pane and a chosen model other than the running one. With m1 running,
    // picking m2 enables it and picking m1 again disables it.
    FocusPlace::setEnabled(m_switch, !anyBusy() && !m_activeModel.isEmpty() && m_activeModel != llm.model);
    FocusPlace::setVisible(m_useCatalogUrl, m_baseUrl->text() != entry.baseUrl, m_baseUrl);

    // The outcome the state holds for this pane: of an action asked here, or in an earlier pane of this kind.
    const auto note = m_app.settingsNote(SettingsPane::models);
    m_noteLabel->setVisible(note.has_value());
    m_noteLabel->setText(note ? note->text : QString());
    // With no note held the colour falls to danger, which is not seen because the label is hidden
    // then.
    Themed::setTextColor(m_noteLabel, note && note->ok ? ThemeColor::ok : ThemeColor::danger);
}

// Goes to the state rather than to m_noteLabel; the label follows from the settingsNote change
// that the constructor listens for.
void ModelsPane::setNote(const QString &text, bool ok)
{
    tellModels(m_app, {text, ok});
}

std::optional<QString> ModelsPane::note() const
{
    const auto held = m_app.settingsNote(SettingsPane::models);
    return held ? std::optional(held->text) : std::nullopt;
}

// False both for a failure and when no note is held, so a caller that must tell these apart asks
// note() as well.
bool ModelsPane::noteOK() const
{
    const auto held = m_app.settingsNote(SettingsPane::models);
    return held && held->ok;
}

// Counts the actions under way for each provider, since two may overlap: on, on, off, off gives 1,
// 2, 1 and then no entry. An "off" without an entry changes nothing. Each "on" therefore needs
// exactly one "off", which the actions give through finish(). All cards are redrawn because each
// has a button that depends on whether anything is busy.
void ModelsPane::setBusy(const QString &providerId, bool on)
{
    if (on) {
        ++m_busy[providerId];
        m_keyring->forgetFailures(); // the user acts: the keyring may answer now
    } else if (auto it = m_busy.find(providerId); it != m_busy.end() && --*it <= 0) {
        m_busy.erase(it);
    }
    syncSummary();
    syncRows();
    syncAddForm();
}

// The closing step of every action, called only while the pane exists. The signal comes after the
// redraw, so a listener finds the widgets already up to date.
void ModelsPane::finish(const QString &providerId)
{
    setBusy(providerId, false);
    Q_EMIT actionFinished();
}

// Each action tells its outcome to the state, and then, when this pane is still there, ends its busy mark: an
// action whose pane went (the user switched panes while the keyring's prompt was up) runs on to its end all the
// same, and the outcome is told wherever the user is then.
QCoro::Task<> ModelsPane::applyModel(std::optional<QString> baseUrl)
{
    // The pane or the state can be destroyed while the coroutine is suspended. After each co_await
    // these pointers are tested and used in place of `this` and m_app; touching a member without
    // that test could reach a deleted object.
    QPointer<ModelsPane> self(this);
    QPointer<AppState> app(&m_app);
    // Kept for the whole run: the active provider may change during the save, and finish() must
    // clear the mark of the same id that setBusy set.
    const QString providerId = activeId();
    setBusy(providerId, true);
    ProviderOption entry = ProviderOption::lookup(providerId);
    // An address passed in wins over the field, and an empty result leaves the catalog's address
    // in `entry`. So "Switch" with an emptied field saves the catalog's base URL rather than a
    // blank one.
    const QString url = ModelsRules::trimmedBaseUrl(baseUrl.value_or(m_baseUrl->text()));
    if (!url.isEmpty())
        entry.baseUrl = url;
    const QString model = m_activeModel;
    // The nullopt stands where connectProvider passes the typed key: this action changes the model
    // and the address, and brings no new key.
    auto saving = app->saveLLMSettings(entry, model, std::nullopt);
    const bool saved = co_await std::move(saving);
    if (!app)
        co_return;
    if (!saved) {
        tellModels(*app, ModelsRules::failure(app->conn().lastError, QStringLiteral("Could not save that configuration.")));
        if (self)
            finish(providerId);
        co_return;
    }
    // Stored does not yet mean in use. afterSave also weighs the hand-over to the core and the
    // last error, and if its outcome is not ok the probe below is skipped and that outcome is the
    // final note.
    const auto outcome = ModelsRules::afterSave(QStringLiteral("Stored to .env + keyring \u2713 (model: ") + model + u')',
                                                app->lastLLMHandOver(), app->conn().lastError);
    if (self)
        m_customModel->clear();
    if (!outcome.ok) {
        tellModels(*app, outcome);
        if (self)
            finish(providerId);
        co_return;
    }
    tellModels(*app, outcome, false); // told in full once the probe answers
    // A second suspension, so the state is tested again afterwards. The pane is not needed until
    // finish() and is tested there.
    auto loading = app->loadCapability(true);
    co_await std::move(loading);
    if (!app)
        co_return;
    // Replaces the silent interim note with the same text plus the probe's result. The note stays
    // marked ok whatever the probe found, because the save itself succeeded; the suffix carries
    // the finding.
    tellModels(*app, {outcome.text + ModelsRules::probeSuffix(app->providers().capability, providerId), true});
    if (self)
        finish(providerId);
}

// ---- connected providers --------------------------------------------------------------------------------------

QWidget *ModelsPane::connectedCard()
{
    // Leaves m_rowsHost empty; syncRows puts the rows into its layout and chooses between the host
    // and the "Nothing connected yet." label.
    m_connectedCard = new SettingsCard(
        QStringLiteral("Connected providers"), QString(),
        QStringLiteral("A key saved here is written to the system keyring, one item per provider. The active "
                       "provider's key is additionally written to the mode-600 .env, because that is what the local "
                       "Python core reads. Removing a provider deletes its keyring item; the active one cannot be "
                       "removed without switching first."));
    m_connectedCard->setObjectName(QStringLiteral("models.connected"));
    m_nothingConnected =
        Themed::label(QStringLiteral("Nothing connected yet."), Theme::ui(12), ThemeColor::inkMuted, m_connectedCard);
    m_nothingConnected->setObjectName(QStringLiteral("models.nothingConnected"));
    m_connectedCard->addWidget(m_nothingConnected);
    m_rowsHost = new QWidget(m_connectedCard);
    auto *rows = new QVBoxLayout(m_rowsHost);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    m_connectedCard->addWidget(m_rowsHost);
    return m_connectedCard;
}

// Gives the row only its title and its object name. syncRows calls updateRow for every listed id
// straight after, and that sets the rest.
SecretRow *ModelsPane::makeRow(const QString &providerId)
{
    SecretRow::Config config;
    config.title = ProviderOption::lookup(providerId).name;
    auto *row = new SecretRow(config, SecretRow::Services::of(m_app), m_rowsHost);
    row->setObjectName(QStringLiteral("models.row.") + providerId);
    return row;
}

// Builds the row's whole configuration anew on each call. What has to outlast an update is
// therefore fetched back: the fingerprint from the row's present configuration, the "Make active"
// button from m_makeActive.
void ModelsPane::updateRow(const QString &providerId)
{
    SecretRow *row = m_rows.value(providerId);
    if (!row)
        return;
    const ProviderOption entry = ProviderOption::lookup(providerId);
    const LLMConnection &llm = m_app.connections().llm();
    const bool active = providerId == llm.providerName;
    // An empty key hint marks a provider that is connected by signing in instead of by a key. Such
    // a row gets no reveal, replace or remove action; syncAddForm uses the same test.
    const bool signIn = entry.keyHint.isEmpty();
    const QString model = active ? llm.model : m_app.modelForProvider(providerId);

    bool reading = false;
    SecretRow::Config c;
    c.title = entry.name;
    c.subtitle = active ? QString() : QStringLiteral("last used with ") + m_app.modelForProvider(providerId);
    if (signIn) {
        c.storage = QStringLiteral("signed in \u00b7 token beside the .env");
        if (m_app.codex().codexSignedIn)
            c.fingerprint = QStringLiteral("signed in");
        c.addPrompt = QStringLiteral("signed in");
    } else {
        c.storage = QStringLiteral("system keyring \u00b7 this computer only");
        // Until the keyring answers the row keeps what it showed, busy.
        const auto key = m_keyring->value(KeychainVault::llmAccount(providerId));
        // Three cases: no answer yet keeps the old fingerprint, an answer with a key shows it
        // masked, and an answer without a key leaves the fingerprint unset.
        if (!key)
            c.fingerprint = row->config().fingerprint;
        else if (*key)
            c.fingerprint = KeychainVault::mask(**key);
        reading = !key;
        c.addPrompt = entry.keyHint;
        // The callback captures the state and the id, not the pane, and reads the key on the
        // keyring's thread when it is asked for. The configuration itself carries only the masked
        // form.
        AppState *app = &m_app;
        c.reveal = [app, providerId] {
            return app->keyringThread().read(
                app->sharedVault(), [](const KeychainVault &vault, const QString &id) { return vault.llmKey(id); },
                providerId);
        };
        c.onSubmit = [this, providerId](const QString &key) { runDetached(replaceKey(providerId, key)); };
        // The active provider cannot be removed; the ChatGPT sign-in is not a key this pane can remove.
        if (!active)
            c.onRemove = [this, providerId] { runDetached(removeProvider(providerId)); };
    }
    if (active) {
        c.badge = QStringLiteral("ACTIVE");
        c.badgeTint = ThemeColor::accent;
    }
    c.portalURL = entry.keyURL;
    c.facts = {{QStringLiteral("Provider"), entry.name},
               {QStringLiteral("Endpoint"), entry.baseUrl},
               {QStringLiteral("Model"), model},
               {QStringLiteral("Storage"),
                signIn ? QStringLiteral("OAuth token file (mode 600)") : QStringLiteral("system keyring, device-only")},
               {QStringLiteral("Active"), active ? QStringLiteral("yes \u2014 this model does the research") : QStringLiteral("no")}};
    // Waiting for the keyring counts as busy too, so the row is not offered as ready while its
    // fingerprint may be out of date.
    c.busy = busy(providerId) || reading;

    // Creates an empty entry on first use. The QPointer turns null by itself when the button is
    // destroyed, so the test below also catches a button that went with something else. The
    // reference is used to the end, so nothing in between may add to or remove from m_makeActive.
    QPointer<QPushButton> &button = m_makeActive[providerId];
    if (active) {
        button = nullptr; // the row drops it
    } else {
        if (!button) {
            // Made once and reused by later updates: a new button each time would lose the focus
            // and the click in progress, as updates come with every busy change and keyring
            // answer.
            button = settingsButton(QStringLiteral("Make active"), SettingsButtonStyle::bordered);
            button->setObjectName(QStringLiteral("models.makeActive.") + providerId);
            connect(button, &QPushButton::clicked, this, [this, providerId] { runDetached(makeActive(providerId)); });
        }
        // A sign-in provider can be made active only while the sign-in holds; a key provider only
        // needs the pane to be idle.
        FocusPlace::setEnabled(button, !anyBusy() && (!signIn || m_app.codex().codexSignedIn));
        c.accessory = button;
    }
    row->setConfig(std::move(c));
}

// Works out which providers belong in the list, touches the widgets only if the ids or their order
// changed, and then updates every row. From [a, b] to [a, c], row a is kept, b goes and c is made.
// It leaves the result in m_connected, which syncAddForm reads, so callers run it first.
void ModelsPane::syncRows()
{
    // A provider the keyring has not answered for yet keeps its place.
    QStringList withKeys;
    for (const QString &id : LlmProviderCatalog::ids()) {
        const auto key = m_keyring->value(KeychainVault::llmAccount(id));
        if (key ? key->has_value() : m_connected.contains(id))
            withKeys.append(id);
    }
    const QStringList ids = ModelsRules::connectedIDs(withKeys, m_app.codex().codexSignedIn, activeId());
    if (ids != m_connected) {
        // Rows of providers still connected stay (with what the user is doing in them); the rest go, a focus in
        // one going to its neighbour.
        auto *layout = static_cast<QVBoxLayout *>(m_rowsHost->layout());
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            if (!ids.contains(it.key())) {
                KeptPlace::Remaking(it.value()->parentWidget()).put(it.value(), nullptr);
                // Forgets the button along with its row, so that a provider connected again later
                // starts with a new one.
                m_makeActive.remove(it.key());
                it = m_rows.erase(it);
            } else {
                ++it;
            }
        }
        // Empties the layout so the order can be laid anew. Deleting an item does not delete its
        // widget: the rows stay children of the host and are added again below, while the rules
        // between them are discarded. Those are hidden at once because deleteLater waits for the
        // event loop.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget(); w && !qobject_cast<SecretRow *>(w)) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        for (const QString &id : ids) {
            if (!m_rows.contains(id))
                m_rows.insert(id, makeRow(id));
            // A rule goes before every row but the first: three providers give row, rule, row,
            // rule, row.
            if (layout->count() > 0)
                layout->addWidget(new CardRule(m_rowsHost));
            layout->addWidget(m_rows.value(id));
        }
        m_connected = ids;
    }
    // Runs even when the list is unchanged, since the busy mark, fingerprint, model or active
    // badge may have changed.
    for (const QString &id : ids)
        updateRow(id);
    // An empty list proves nothing while the keyring is still being read, so the label waits for
    // the answers and does not flash up when the pane opens.
    m_nothingConnected->setVisible(ids.isEmpty() && !m_keyring->reading());
    m_rowsHost->setVisible(!ids.isEmpty());
    if (QLabel *note = m_connectedCard->noteLabel()) {
        note->setText(ids.size() < 2
                          ? QStringLiteral("Connect more than one and you can switch between them without re-pasting a key.")
                          : QStringLiteral("Keys stay in the keyring when you switch, so moving between these costs one click."));
    }
}

// Switches the research to a provider already in the list. The id is taken by value because the
// coroutine outlives the click, and the button whose handler holds the id is dropped from the row
// once the provider is active.
QCoro::Task<> ModelsPane::makeActive(QString providerId)
{
    QPointer<ModelsPane> self(this);
    QPointer<AppState> app(&m_app);
    setBusy(providerId, true);
    auto activating = app->activateModel(providerId, std::nullopt);
    const bool saved = co_await std::move(activating);
    if (!app)
        co_return;
    const QString name = ProviderOption::lookup(providerId).name;
    tellModels(*app, saved ? ModelsRules::afterSave(name + QStringLiteral(" is now the research model."),
                                              app->lastLLMHandOver(), app->conn().lastError)
                     : ModelsRules::failure(app->conn().lastError, QStringLiteral("Could not switch provider.")));
    if (self)
        finish(providerId);
}

// Stores a new key, and for the active provider also passes it on to the core. Both strings are
// taken by value: setBusy rebuilds this row's configuration, and with it the callback that started
// the coroutine, before the first suspension.
QCoro::Task<> ModelsPane::replaceKey(QString providerId, QString key)
{
    QPointer<ModelsPane> self(this);
    QPointer<AppState> app(&m_app);
    const ProviderOption entry = ProviderOption::lookup(providerId);
    setBusy(providerId, true);
    // Open until the active provider's new key is in `.env` too (activateModel below).
    KeyringChange change = app->keyringThread().change();
    auto saving = change.write(
        app->sharedVault(),
        [](KeychainVault &vault, const QString &typed, const QString &id) { return vault.saveLLMKey(typed, id); }, key,
        entry.id);
    const auto stored = co_await std::move(saving);
    if (!app)
        co_return;
    if (!stored) {
        tellModels(*app, {QStringLiteral("Could not save the key: ") + stored.error().message(), false});
        if (self)
            finish(providerId);
        co_return;
    }
    // Read after the keyring's answer, since the active provider may have changed meanwhile. It is
    // a copy, so the decision and the model below rest on one state of the store. For an inactive
    // provider the keyring item is all there is to change, and the action ends here.
    const LLMConnection llm = app->connections().llm();
    if (providerId != llm.providerName) {
        tellModels(*app, {entry.name + QStringLiteral(" key replaced."), true});
        if (self)
            finish(providerId);
        co_return;
    }
    // The active provider: the new key goes to .env and the running core, with the model the core runs now.
    const std::optional<QString> model = llm.model.isEmpty() ? std::nullopt : std::optional<QString>(llm.model);
    auto activating = app->activateModel(providerId, model);
    const bool saved = co_await std::move(activating);
    if (!app)
        co_return;
    tellModels(*app, ModelsRules::activeKeyReplaced(saved, app->lastLLMHandOver(), app->conn().lastError));
    if (self)
        finish(providerId);
}

// Does not test for the active provider itself: updateRow offers removal only on inactive rows of
// providers with a key, and another caller would have to keep to that.
QCoro::Task<> ModelsPane::removeProvider(QString providerId)
{
    QPointer<ModelsPane> self(this);
    QPointer<AppState> app(&m_app);
    const QString name = ProviderOption::lookup(providerId).name;
    setBusy(providerId, true);
    auto forgetting = app->forgetModelKey(providerId);
    const bool removed = co_await std::move(forgetting);
    if (!app)
        co_return;
    tellModels(*app, removed ? ModelsRules::Note{name + QStringLiteral(" removed from this computer."), true}
                       : ModelsRules::failure(app->conn().lastError, QStringLiteral("Could not remove that provider.")));
    if (self)
        finish(providerId);
}

// ---- connecting another provider ------------------------------------------------------------------------------

QWidget *ModelsPane::addProviderCard()
{
    // Builds both ways of connecting, the key line and the Codex sign-in. syncAddForm shows at
    // most one of them, by the provider chosen in the picker.
    m_addCard = new SettingsCard(QStringLiteral("Connect another provider"), QString());
    m_addCard->setObjectName(QStringLiteral("models.add"));
    m_addForm = new QWidget(m_addCard);
    auto *form = new QVBoxLayout(m_addForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(UiScale::scaled(8));

    auto *pickerLine = new QWidget(m_addForm);
    auto *picker = line(pickerLine);
    picker->addWidget(Themed::label(QStringLiteral("Provider"), Theme::ui(12), ThemeColor::inkSecondary, pickerLine));
    m_providerPicker = new QComboBox(pickerLine);
    m_providerPicker->setObjectName(QStringLiteral("models.providerPicker"));
    m_providerPicker->setAccessibleName(QStringLiteral("Provider"));
    m_providerPicker->setFont(Theme::ui(12));
    m_providerPicker->setMaximumWidth(UiScale::scaled(380));
    picker->addWidget(m_providerPicker, 1);
    picker->addStretch(1);
    form->addWidget(pickerLine);

    m_keyEntry = new QWidget(m_addForm);
    auto *entry = line(m_keyEntry);
    m_addingKey = new QLineEdit(m_keyEntry);
    m_addingKey->setObjectName(QStringLiteral("models.addingKey"));
    m_addingKey->setEchoMode(QLineEdit::Password);
    m_addingKey->setFont(Theme::mono(12));
    m_addingKey->setMaximumWidth(340);
    m_addingKey->setAccessibleName(QStringLiteral("API key"));
    entry->addWidget(m_addingKey, 1);
    m_connect = settingsButton(QStringLiteral("Connect"), SettingsButtonStyle::prominent, m_keyEntry);
    m_connect->setObjectName(QStringLiteral("models.connect"));
    entry->addWidget(m_connect);
    m_getKey = settingsButton(QStringLiteral("Get a key"), SettingsButtonStyle::borderless, m_keyEntry);
    m_getKey->setObjectName(QStringLiteral("models.getKey"));
    entry->addWidget(m_getKey);
    entry->addStretch(1);
    form->addWidget(m_keyEntry);
    m_startingModel = Themed::label(QString(), Theme::ui(11), ThemeColor::inkMuted, m_addForm, true);
    m_startingModel->setObjectName(QStringLiteral("models.startingModel"));
    form->addWidget(m_startingModel);
    m_codexControl = new CodexSignInControl(m_app, &m_app.urlOpener(), m_addForm);
    form->addWidget(m_codexControl);
    m_addCard->addWidget(m_addForm);

    // A key typed for one provider must not be saved under the next one chosen, so the field is
    // emptied. syncAddForm is called explicitly because clearing an already empty field sends no
    // textChanged.
    connect(m_providerPicker, &QComboBox::activated, this, [this] {
        m_addingKey->clear();
        syncAddForm();
    });
    connect(m_addingKey, &QLineEdit::textChanged, this, [this] { syncAddForm(); });
    // Return reaches connectProvider even while the Connect button is disabled, which is why that
    // method checks its input and the busy marks again.
    connect(m_addingKey, &QLineEdit::returnPressed, this, [this] { runDetached(connectProvider()); });
    connect(m_connect, &QPushButton::clicked, this, [this] { runDetached(connectProvider()); });
    connect(m_getKey, &QPushButton::clicked, this, [this] {
        const QString id = m_providerPicker->currentData().toString();
        if (const auto url = keyPage(ProviderOption::lookup(id)); url && !id.isEmpty())
            m_app.urlOpener().open(*url);
    });
    return m_addCard;
}

// Offers the providers that are not in m_connected and shows the form that suits the chosen one.
// It runs on every keystroke in the key field, so it must leave that field's text alone.
void ModelsPane::syncAddForm()
{
    const QList<ProviderOption> open = ModelsRules::unconnected(m_connected);
    // Remembered by id rather than by position, because positions shift when a provider joins or
    // leaves the list.
    const QString chosen = m_providerPicker->currentData().toString();
    {
        const QSignalBlocker block(m_providerPicker);
        m_providerPicker->clear();
        m_providerPicker->addItem(QStringLiteral("Choose\u2026"), QString());
        for (const ProviderOption &entry : open)
            m_providerPicker->addItem(entry.name, entry.id);
        // A choice that is no longer offered, such as a provider just connected, gives -1 and
        // falls back to entry 0, "Choose…".
        const int index = m_providerPicker->findData(chosen);
        m_providerPicker->setCurrentIndex(index < 0 ? 0 : index);
    }
    if (QLabel *note = m_addCard->noteLabel()) {
        note->setText(open.isEmpty() ? QStringLiteral("Every provider in the catalog is connected.")
                                     : QStringLiteral("Every provider here speaks the same OpenAI-compatible API \u2014 "
                                                      "the base URL is derived, never typed."));
    }
    m_addForm->setVisible(!open.isEmpty());

    const QString id = m_providerPicker->currentData().toString();
    const ProviderOption entry = ProviderOption::lookup(id);
    // The id is tested first because "Choose…" carries an empty one; with it neither the key line
    // nor the sign-in is shown.
    const bool keyEntry = !id.isEmpty() && !entry.keyHint.isEmpty();
    m_keyEntry->setVisible(keyEntry);
    m_startingModel->setVisible(keyEntry);
    m_codexControl->setVisible(!id.isEmpty() && entry.keyHint.isEmpty());
    if (keyEntry) {
        m_addingKey->setPlaceholderText(entry.keyHint);
        m_startingModel->setText(QStringLiteral("Saved to the keyring and made active. ") + entry.defaultModel
                                 + QStringLiteral(" is the starting model \u2014 change it above."));
        m_getKey->setVisible(keyPage(entry).has_value());
    }
    FocusPlace::setEnabled(m_connect, !anyBusy() && SecretRow::canSave(m_addingKey->text()));
}

// Stores the typed key with the provider's default model and makes that provider the active one.
// It returns without a note when no provider is chosen, the key is blank after trimming, or
// another action is running.
QCoro::Task<> ModelsPane::connectProvider()
{
    // Provider and key are copied before the save begins, so a change to the picker or the field
    // during the wait does not affect what is stored.
    const QString id = m_providerPicker->currentData().toString();
    const QString key = SecretRow::trimmedKey(m_addingKey->text());
    if (id.isEmpty() || key.isEmpty() || anyBusy())
        co_return;
    QPointer<ModelsPane> self(this);
    QPointer<AppState> app(&m_app);
    const ProviderOption entry = ProviderOption::lookup(id);
    setBusy(id, true);
    auto saving = app->saveLLMSettings(entry, entry.defaultModel, key);
    const bool saved = co_await std::move(saving);
    if (!app)
        co_return;
    auto note = saved ? ModelsRules::afterSave(entry.name + QStringLiteral(" connected and made active."),
                                               app->lastLLMHandOver(), app->conn().lastError)
                      : ModelsRules::failure(app->conn().lastError, QStringLiteral("Could not save that key."));
    // The save can succeed although the keyring refused the key. The note is then rebuilt from the
    // first one and the keyring's message, so the user learns of both.
    if (saved && app->lastLLMKeyringFailure())
        note = ModelsRules::connectedWithoutKeyring(entry.name, app->lastLLMKeyringFailure()->message(), note);
    tellModels(*app, note);
    if (!self)
        co_return;
    // Only a success empties the form; after a failure the typed key stays for another try.
    // Setting the index sends no `activated`, so it is the syncAddForm within finish() that hides
    // the key line.
    if (saved) {
        m_addingKey->clear();
        m_providerPicker->setCurrentIndex(0);
    }
    finish(id); // the lists follow: a stored key joins the connected providers
}

// The order counts: syncSummary compares against the m_activeModel that syncActiveModel sets, and
// syncAddForm leaves out the providers that syncRows has put in m_connected.
void ModelsPane::sync()
{
    syncActiveModel();
    syncSummary();
    syncRows();
    syncAddForm();
}

// The pane belongs to `parent` through Qt's ownership and works on the context's application state
// itself, not on a copy.
QWidget *makeModelsPane(const SettingsContext &context, QWidget *parent)
{
    return new ModelsPane(context.app, parent);
}

} // namespace quorvanta

#include "moc_ModelsPane.cpp"
