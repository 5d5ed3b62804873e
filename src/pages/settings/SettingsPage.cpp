#include "pages/settings/SettingsPage.h"

#include "app/kit/HeadingRole.h"
#include "accounts/AuthManager.h"
#include "accounts/ConnectionsStore.h"
#include "app/kit/PageColumn.h"
#include "app/kit/PageShell.h"
#include "app/kit/ThemedWidgets.h"
#include "core/KeychainVault.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/SettingsPageRules.h"
#include "pages/settings/SettingsPanes.h"
#include "state/AppState.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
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

SettingsPanePicker::SettingsPanePicker(AppState &app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("settings.picker"));
    setAccessibleName(QStringLiteral("Settings section"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    const QList<SettingsPane> &panes = SettingsPanes::all();
    for (qsizetype i = 0; i < panes.size(); ++i) {
        const SettingsPane pane = panes[i];
        auto *segment = new QPushButton(settingsPaneTitle(pane), this);
        segment->setObjectName(QStringLiteral("settings.picker.") + SettingsPanes::rawValue(pane));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setFont(Theme::ui(12));
        segment->setAccessibleDescription(QStringLiteral("Settings section"));
        const bool first = i == 0;
        const bool last = i == panes.size() - 1;
        Themed::setStyleSheet(segment, [first, last] {
            const int radius = UiScale::scaled(6);
            return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; %5"
                                  " padding: %7px %8px; %6 }"
                                  "QPushButton:hover { background: %4; }"
                                  "QPushButton:checked { background: %9; color: %10; border-color: %9; }"
                                  "QPushButton:focus { border: 1px solid %9; %11 }"
                                  // On the accent fill the ring is drawn in the colour of the text on it.
                                  "QPushButton:checked:focus { border-color: %10; }")
                .arg(Themed::css(Theme::color(ThemeColor::surface)), Themed::css(Theme::color(ThemeColor::ink)),
                     Themed::css(Theme::color(ThemeColor::hairlineStrong)),
                     Themed::css(Theme::color(ThemeColor::raised)),
                     first ? QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px;").arg(radius)
                           : QString(),
                     last ? QStringLiteral("border-top-right-radius: %1px; border-bottom-right-radius: %1px;").arg(radius)
                          : QStringLiteral("border-right: none; padding-right: %1px;").arg(UiScale::scaled(10) + 1),
                     QString::number(UiScale::scaled(3)), QString::number(UiScale::scaled(10)),
                     Themed::css(Theme::color(ThemeColor::accent)))
                .arg(Themed::css(Theme::color(ThemeColor::onBrand)),
                     // Segments share their edges; a focused one draws its right edge in the padding's place.
                     last ? QString() : QStringLiteral("padding-right: %1px;").arg(UiScale::scaled(10)));
        });
        m_segments->addButton(segment, int(pane));
        row->addWidget(segment);
    }
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) { m_app.setSettingsPane(SettingsPane(id)); });
    select(app.shell().settingsPane);
}

void SettingsPanePicker::select(SettingsPane pane)
{
    if (QAbstractButton *segment = m_segments->button(int(pane)); segment && !segment->isChecked())
        segment->setChecked(true);
}

// ---- the page body ----

SettingsView::SettingsView(AppState &app, AuthManager &auth, SettingsPanePicker *picker, QWidget *parent)
    : QWidget(parent), m_app(app), m_auth(auth), m_picker(picker)
{
    setObjectName(QStringLiteral("settings.view"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *tiles = new QWidget(this);
    tiles->setObjectName(QStringLiteral("settings.tiles"));
    auto *tileRow = new QHBoxLayout(tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(UiScale::scaled(8));
    const std::pair<QString, SettingsPane> tileKinds[] = {
        {QStringLiteral("Account"), SettingsPane::account},
        {QStringLiteral("Model"), SettingsPane::models},
        {QStringLiteral("Keys"), SettingsPane::keys},
        {QStringLiteral("Core"), SettingsPane::support},
    };
    for (const auto &[label, pane] : tileKinds) {
        auto *tile = new StatusTile(label, QString(), ThemeColor::inkMuted, pane, app, tiles);
        m_tiles.append(tile);
        tileRow->addWidget(tile, 1);
    }
    auto *tileColumn = new PageColumn(tiles, settingsColumnCap(), this);
    auto *tileHolder = new QWidget(this);
    auto *tileMargins = new QVBoxLayout(tileHolder);
    tileMargins->setContentsMargins(0, UiScale::scaled(12), 0, UiScale::scaled(4));
    tileMargins->addWidget(tileColumn);
    stack->addWidget(tileHolder);

    m_announcer = new Announcer(this);
    stack->addWidget(m_announcer);

    auto *paneHost = new QWidget(this);
    paneHost->setObjectName(QStringLiteral("settings.paneArea"));
    m_paneArea = new QVBoxLayout(paneHost);
    m_paneArea->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(paneHost, 1);

    connect(&app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::settingsPane) {
            const SettingsPane pane = m_app.shell().settingsPane;
            if (pane == m_shown)
                return;
            showPane(pane);
            // Screen-reader users hear where the picker or a tile took them.
            m_announcer->say(settingsPaneTitle(pane));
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
    const QStringList pausedList = m_app.vault().pausedKeys();
    const TileStatus keys =
        SettingsTiles::keys(SettingsTiles::countStoredKeys(m_app.vault(), QSet<QString>(pausedList.begin(), pausedList.end())));
    m_tiles[2]->setStatus(keys.value, keys.tone);
    const TileStatus core = SettingsTiles::core(m_app.conn().connection);
    m_tiles[3]->setStatus(core.value, core.tone);
}

void SettingsView::showPane(SettingsPane pane)
{
    m_shown = pane;
    if (m_picker)
        m_picker->select(pane);
    if (m_pane) {
        m_paneArea->removeWidget(m_pane);
        m_pane->hide();
        m_pane->deleteLater();
    }
    QWidget *host = m_paneArea->parentWidget();
    m_pane = makePane(pane, SettingsContext{m_app, m_auth}, host);
    if (m_pane) {
        if (m_pane->objectName().isEmpty())
            m_pane->setObjectName(QStringLiteral("settings.pane.") + SettingsPanes::rawValue(pane));
        m_paneArea->addWidget(m_pane);
        m_pane->show();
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
    if (auto *title = page->findChild<QLabel *>(QStringLiteral("pageTitle")))
        HeadingRole::mark(title);
    page->setMinimumSize(640, 480);
    auto *picker = new SettingsPanePicker(app);
    page->setActions(picker);
    page->setContent(new SettingsView(app, auth, picker));
    return page;
}

} // namespace quorvanta

#include "moc_SettingsPage.cpp"
