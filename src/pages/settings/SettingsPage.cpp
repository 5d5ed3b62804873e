#include "pages/settings/SettingsPage.h"

#include "accounts/AuthManager.h"
#include "accounts/ConnectionsStore.h"
#include "app/kit/BesideOrUnder.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/PageColumn.h"
#include "app/kit/PageShell.h"
#include "app/kit/ThemedWidgets.h"
#include "core/KeychainVault.h"
#include "pages/settings/KeyringReads.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/SettingsPageRules.h"
#include "pages/settings/SettingsPanes.h"
#include "state/AppState.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

QWidget *makePane(SettingsPane pane, const SettingsContext &context, QWidget *parent)
{
    switch (pane) {
    case SettingsPane::account: return makeAccountPane(context, parent);
    case SettingsPane::models: return makeModelsPane(context, parent);
    case SettingsPane::keys: return makeKeysPane(context, parent);
    case SettingsPane::connections: return makeConnectionsForm(context, parent);
    case SettingsPane::preferences: return makePreferencesForm(context, parent);
    case SettingsPane::support: return makeSupportPane(context, parent);
    }
    return nullptr;
}

} // namespace

// ---- the pane picker ----

SettingsPanePicker::SettingsPanePicker(AppState &app, QWidget *parent)
    : SegmentedControl(QStringLiteral("Settings section"), parent), m_app(app)
{
    setObjectName(QStringLiteral("settings.picker"));
    for (SettingsPane pane : SettingsPanes::all())
        addSegment(int(pane), settingsPaneTitle(pane), QStringLiteral("settings.picker.") + SettingsPanes::rawValue(pane));
    connect(this, &SegmentedControl::chosen, this, [this](int id) { m_app.setSettingsPane(SettingsPane(id)); });
    select(app.shell().settingsPane);
}

void SettingsPanePicker::select(SettingsPane pane)
{
    SegmentedControl::select(int(pane), selected() >= 0); // the first value shows at once
}

// ---- the page body ----

SettingsView::SettingsView(AppState &app, AuthManager &auth, SettingsPanePicker *picker, QWidget *parent)
    : QWidget(parent), m_app(app), m_auth(auth), m_picker(picker)
{
    setObjectName(QStringLiteral("settings.view"));
    m_keyring = new KeyringReads(app, this);
    connect(m_keyring, &KeyringReads::answered, this, &SettingsView::refreshTiles);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    // The tiles share the row equally where each share holds its value whole; else (a narrow page: the smallest
    // window at a large zoom) they stand one under another across the column, so no value is cut.
    auto *tiles = new BesideOrUnder(UiScale::scaled(8), this);
    tiles->setObjectName(QStringLiteral("settings.tiles"));
    const std::pair<QString, SettingsPane> tileKinds[] = {
        {QStringLiteral("Account"), SettingsPane::account},
        {QStringLiteral("Model"), SettingsPane::models},
        {QStringLiteral("Keys"), SettingsPane::keys},
        {QStringLiteral("Core"), SettingsPane::support},
    };
    for (const auto &[label, pane] : tileKinds) {
        auto *tile = new StatusTile(label, QString(), ThemeColor::inkMuted, pane, app, tiles);
        m_tiles.append(tile);
        tiles->addShare(tile);
    }
    auto *tileColumn = new PageColumn(tiles, settingsColumnCap(), this);
    auto *tileHolder = new QWidget(this);
    auto *tileMargins = new QVBoxLayout(tileHolder);
    tileMargins->setContentsMargins(0, UiScale::scaled(12), 0, UiScale::scaled(4));
    tileMargins->addWidget(tileColumn);
    stack->addWidget(tileHolder);

    m_announcer = new Announcer(this);
    stack->addWidget(m_announcer);

    // The outcome of an action asked in another pane that ended while this one is shown (the user switched panes
    // while the keyring's prompt was up): told here, until the user goes to that pane, whose note then holds it.
    m_elsewhereNote = Themed::label(QString(), Theme::ui(11, QFont::Medium), ThemeColor::down, this, true);
    m_elsewhereNote->setObjectName(QStringLiteral("settings.elsewhereNote"));
    m_elsewhereNote->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *noteHolder = new QWidget(this);
    auto *noteMargins = new QVBoxLayout(noteHolder);
    noteMargins->setContentsMargins(0, UiScale::scaled(4), 0, UiScale::scaled(4));
    noteMargins->addWidget(new PageColumn(m_elsewhereNote, settingsColumnCap(), noteHolder));
    m_elsewhereHolder = noteHolder;
    noteHolder->hide();
    stack->addWidget(noteHolder);

    // The pane is as tall as its content, and at least the rest of the page.
    auto *paneHost = new QWidget(this);
    paneHost->setObjectName(QStringLiteral("settings.paneArea"));
    m_paneArea = new QVBoxLayout(paneHost);
    m_paneArea->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(paneHost, 1);

    connect(&app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::settingsNote) {
            showElsewhereNote();
            return;
        }
        if (field == AppState::Field::settingsPane) {
            const SettingsPane pane = m_app.shell().settingsPane;
            if (pane == m_shown)
                return;
            showPane(pane);
            // Screen-reader users hear where the picker or a tile took them.
            m_announcer->say(settingsPaneTitle(pane));
        }
        if (field == AppState::Field::client && m_app.client() && isVisible()) {
            // A core that comes up (or back) while the page is on screen is asked for the panes' data at once:
            // the loads of a showing before it ran found no core and asked nothing.
            ++m_loadsStarted;
            runDetached(loadPaneData(++m_showing));
        }
        refreshTiles();
    });
    ConnectionsStore &connections = app.connections();
    connect(&connections, &ConnectionsStore::llmChanged, this, &SettingsView::refreshTiles);
    connect(&connections, &ConnectionsStore::brokersChanged, this, &SettingsView::refreshTiles);
    for (auto signal : {&AuthManager::phaseChanged, &AuthManager::emailChanged})
        connect(&auth, signal, this, &SettingsView::refreshTiles);

    refreshTiles();
    showPane(app.shell().settingsPane);
}

StatusTile *SettingsView::tile(SettingsPane pane) const
{
    for (StatusTile *t : m_tiles) {
        if (t->pane() == pane)
            return t;
    }
    return nullptr;
}

void SettingsView::refreshTiles()
{
    if (m_tiles.size() != 4)
        return;
    const TileStatus account =
        SettingsTiles::account(m_auth.phase() == AuthManager::Phase::SignedIn, m_auth.displayName());
    m_tiles[0]->setStatus(account.value, account.tone);
    const TileStatus model = SettingsTiles::model(m_app.connections().llm());
    m_tiles[1]->setStatus(model.value, model.tone);
    const QStringList pausedList = KeychainVault::pausedKeys(m_app.defaults());
    const auto stored = [this](const QString &account) -> std::optional<bool> {
        const auto value = m_keyring->value(account);
        return value ? std::optional<bool>(value->has_value()) : std::nullopt;
    };
    const TileStatus keys =
        SettingsTiles::keys(SettingsTiles::countStoredKeys(stored, QSet<QString>(pausedList.begin(), pausedList.end())));
    m_tiles[2]->setStatus(keys.value, keys.tone);
    const TileStatus core = SettingsTiles::core(m_app.conn().connection);
    m_tiles[3]->setStatus(core.value, core.tone);
}

void SettingsView::showElsewhereNote()
{
    const auto &told = m_app.lastSettingsNote();
    if (!told || told->pane == m_shown)
        return; // the shown pane tells its own
    m_elsewherePane = told->pane;
    m_elsewhereNote->setText(settingsPaneTitle(told->pane) + QStringLiteral(": ") + told->text);
    Themed::setTextColor(m_elsewhereNote, told->ok ? ThemeColor::up : ThemeColor::down);
    m_elsewhereHolder->show();
    if (told->announced)
        m_announcer->say(m_elsewhereNote->text());
}

void SettingsView::showPane(SettingsPane pane)
{
    m_shown = pane;
    if (m_elsewherePane == pane) {
        m_elsewherePane.reset();
        m_elsewhereHolder->hide();
    }
    if (m_picker)
        m_picker->select(pane);
    // The pane left goes the kit's way: a focus in it (the pane changed by a command, not from the picker or a tile)
    // goes to the new pane's control in its place, not along the Tab chain out of the page.
    QWidget *host = m_paneArea->parentWidget();
    KeptPlace::Remaking remaking(host);
    remaking.empty(m_paneArea);
    m_pane = makePane(pane, SettingsContext{m_app, m_auth}, host);
    if (m_pane) {
        if (m_pane->objectName().isEmpty())
            m_pane->setObjectName(QStringLiteral("settings.pane.") + SettingsPanes::rawValue(pane));
        // The page scrolls its whole column, the pane with it: the pane's own surface holds its full height.
        auto *surface = qobject_cast<SettingsSurface *>(m_pane.data());
        if (!surface)
            surface = m_pane->findChild<SettingsSurface *>();
        if (surface)
            surface->setScrollsItself(false);
        m_paneArea->addWidget(m_pane);
        m_pane->show();
    }
    // A pane opens at its top, as it did where it was scrolled on its own; the header stays where it was.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up); scroll && scroll->widget()) {
            const int paneTop = host->mapTo(scroll->widget(), QPoint(0, 0)).y();
            if (scroll->verticalScrollBar()->value() > paneTop)
                scroll->verticalScrollBar()->setValue(paneTop);
            break;
        }
    }
    refreshTiles();
}

void SettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    refreshTiles();
    ++m_loadsStarted;
    runDetached(loadPaneData(++m_showing));
}

void SettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        ++m_showing; // a load still running ends after its current step
}

QCoro::Task<> SettingsView::loadPaneData(quint64 showing)
{
    QPointer<SettingsView> self(this);
    AppState *app = &m_app;
    const auto current = [&] { return self && self->m_showing == showing; };

    auto news = app->loadNewsState();
    co_await std::move(news);
    if (!current())
        co_return;
    auto profile = app->loadProfile();
    co_await std::move(profile);
    if (!current())
        co_return;
    auto portfolio = app->loadPortfolioState();
    co_await std::move(portfolio);
    if (!current())
        co_return;
    auto capability = app->loadCapability(false);
    co_await std::move(capability);
}

QWidget *makeSettingsPage(AppState &app, AuthManager &auth, QWidget *parent)
{
    // The header takes the cap of the Portfolio and News pages, so the title stands where theirs does; the tiles
    // and panes keep their narrower column.
    auto *page = new PageShell(NavItems::title(NavItem::settings), std::nullopt, std::nullopt, UiScale::scaled(1840),
                               parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(NavItem::settings));
    page->setMinimumSize(640, 480);
    // The title, the tabs (two rows of them at a large zoom) and the tiles scroll away with the pane, which then
    // has the page's whole height: held in place they would leave it a strip in a small window.
    page->setScrollsAsOne();
    auto *picker = new SettingsPanePicker(app);
    page->setActions(picker);
    page->setContent(new SettingsView(app, auth, picker));
    return page;
}

} // namespace quorvanta

#include "moc_SettingsPage.cpp"
