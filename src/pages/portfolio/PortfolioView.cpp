#include "pages/portfolio/PortfolioView.h"

#include "accounts/KeyringThread.h"
#include "accounts/KiteLogin.h"
#include "accounts/Venue.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SheetDialog.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/TickClock.h"
#include "core/SettingsStore.h"
#include "pages/portfolio/PortfolioWidgets.h"
#include "app/kit/ActionButton.h"
#include "app/kit/ClassEmptyView.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/OverviewErrorView.h"
#include "app/kit/OverviewSkeleton.h"
#include "app/kit/PageColumn.h"
#include "app/kit/PageShell.h"
#include "app/kit/RuledSection.h"
#include "app/kit/TextTone.h"
#include "app/kit/ToneDot.h"
#include "core/KeychainVault.h"
#include "pages/portfolio/ActivityView.h"
#include "pages/portfolio/AssetClassToggle.h"
#include "pages/portfolio/HoldingsTable.h"
#include "pages/portfolio/ImportSheet.h"
#include "pages/portfolio/IndexTape.h"
#include "pages/portfolio/OverviewParts.h"
#include "pages/portfolio/PortfolioSections.h"
#include "pages/portfolio/PriceChartSheet.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace quorvanta {

namespace {

bool isPortfolioField(AppState::Field field)
{
    using F = AppState::Field;
    switch (field) {
    case F::portfolioOverview:
    case F::overviewBusy:
    case F::overviewError:
    case F::kiteLoginBusy:
    case F::kiteLoginError:
    case F::portfolioBusy:
    case F::portfolioSyncMessage:
    case F::connection: // a core that will not come up ends the loading
        return true;
    default:
        return false;
    }
}

} // namespace

PortfolioView::PortfolioView(AppState &app, PageShell *shell, PortfolioViewOptions options, QWidget *parent)
    : QWidget(parent), m_app(app), m_shell(shell), m_options(std::move(options))
{
    setObjectName(QStringLiteral("portfolioView"));
    if (!m_options.clock)
        m_options.clock = &Clock::system();
    if (!m_options.overviewInterval)
        m_options.overviewInterval = [](const QDateTime &now) { return PortfolioRules::pollInterval(now); };
    m_defaults = m_options.defaults ? m_options.defaults : &app.defaults();
    m_ticks = new TickClock(*m_options.clock, this);

    buildActions();
    if (m_shell) {
        if (auto *title = m_shell->findChild<QLabel *>(QStringLiteral("pageTitle")))
            HeadingRole::mark(title);
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("portfolioScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The scroll area is no stop of its own: Tab goes to the controls inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    auto *column = new QWidget;
    auto *stack = new QVBoxLayout(column);
    const int gap = UiScale::scaled(20);
    stack->setContentsMargins(0, gap, 0, gap);
    stack->setSpacing(gap);

    m_statusRow = new QWidget(column);
    m_statusRow->setObjectName(QStringLiteral("liveStatus"));
    auto *status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(UiScale::scaled(4));
    m_statusDot = new ToneDot(6, ThemeColor::warn, m_statusRow);
    status->addWidget(m_statusDot);
    m_statusLabel = PortfolioWidgets::figureLabel(Theme::ui(10), ThemeColor::inkSecondary, m_statusRow);
    m_statusLabel->setObjectName(QStringLiteral("liveStatus.text"));
    // Its clock changes every second; nothing follows it on its line.
    m_statusLabel->setKeepsWidestOfSameLength(true);
    status->addWidget(m_statusLabel);
    status->addStretch(1);
    stack->addWidget(m_statusRow);

    m_kiteError = new QLabel(column);
    m_kiteError->setObjectName(QStringLiteral("kiteError"));
    m_kiteError->setTextFormat(Qt::PlainText);
    m_kiteError->setWordWrap(true);
    m_kiteError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_kiteError->setFont(Theme::ui(11));
    setTextTone(m_kiteError, ThemeColor::down);
    stack->addWidget(m_kiteError);

    m_toggle = new AssetClassToggle(column);
    connect(m_toggle, &AssetClassToggle::selectionChanged, this, &PortfolioView::setTab);
    stack->addWidget(m_toggle, 0, Qt::AlignLeft);

    m_tabArea = new QVBoxLayout;
    m_tabArea->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_tabArea, 1);
    stack->addStretch(0);

    scroll->setWidget(new PageColumn(column, m_shell ? m_shell->cap() : PageShell::defaultCap()));
    // The page's own background shows through (the scroll area would fill its content with the light palette).
    scroll->widget()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::overviewAsOf) {
            // The same holdings, checked again: only the footer's time moves.
            if (m_footer && m_app.portfolio().portfolioOverview) {
                m_footer->setAsOf(now(), m_app.portfolio().portfolioOverview->asOf);
                m_ticks->reaim();
            }
            return;
        }
        if (field == AppState::Field::portfolioOverview)
            m_overviewStale = true;
        if (isPortfolioField(field))
            render();
    });
    OverviewParts::deriveFor(m_app, this, m_tab);
    render();

    // What the page shows that ends at a time of day is drawn again when that time comes, while the page shows.
    // Today's broker token expires at 06:00 IST: the button then asks for a login again.
    m_ticks->follow(this, [this](const QDateTime &at) -> std::optional<QDateTime> {
        if (m_kite->isHidden() || !KiteLogin::isTokenFresh(KiteLogin::tokenIssuedAt(*m_defaults), at))
            return std::nullopt;
        return KiteLogin::nextExpiry(at);
    }, [this] { renderHeaderActions(); });
    // The market opens and closes: the tape's state and the live-price line follow, and so does the polling pace.
    m_ticks->follow(this, [](const QDateTime &at) -> std::optional<QDateTime> {
        const QDateTime next = nextIndianMarketChange(at);
        return next.isValid() ? std::optional<QDateTime>(next) : std::nullopt;
    }, [this, open = isIndianMarketOpen(now())]() mutable {
        render();
        if (const bool nowOpen = isIndianMarketOpen(now()); nowOpen != open) {
            open = nowOpen;
            Q_EMIT marketTurned();
        }
    });
}

PortfolioView::~PortfolioView()
{
    ++m_loopGeneration;
    Q_EMIT pollStopped();
}

PriceChartSheet *PortfolioView::chartSheet() const
{
    return m_chart.data();
}

void PortfolioView::buildActions()
{
    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiScale::scaled(8));
    m_kite = new ActionButton(QString(), QString(), ActionButton::Look::prominent, actions);
    m_kite->setObjectName(QStringLiteral("portfolio.kite"));
    connect(m_kite, &QPushButton::clicked, this, [this] {
        auto task = m_app.beginKiteLogin();
        Q_UNUSED(task);
    });
    row->addWidget(m_kite);
    m_refresh = new ActionButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), ActionButton::Look::bordered, actions);
    m_refresh->setObjectName(QStringLiteral("portfolio.refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { auto task = foreground(QPointer<AppState>(&m_app)); Q_UNUSED(task); });
    row->addWidget(m_refresh);
    m_importAction = new ActionButton(QStringLiteral("Import CSV"), QStringLiteral("square.and.arrow.down"),
                                      ActionButton::Look::prominent, actions);
    m_importAction->setObjectName(QStringLiteral("portfolio.import"));
    connect(m_importAction, &QPushButton::clicked, this, &PortfolioView::openImport);
    row->addWidget(m_importAction);
    if (m_shell)
        m_shell->setActions(actions);
    else
        actions->setParent(this);
}

QCoro::Task<> PortfolioView::foreground(QPointer<AppState> app)
{
    if (!app)
        co_return;
    auto load = app->loadPortfolioOverview(false);
    co_await std::move(load);
}

void PortfolioView::setTab(AssetClassTab tab)
{
    if (m_toggle->selection() != tab)
        m_toggle->setSelection(tab); // comes back here through the signal
    if (m_tab == tab)
        return;
    m_tab = tab;
    OverviewParts::deriveFor(m_app, this, m_tab);
    m_kindSet = false; // Activity is made afresh each time it shows
    m_overviewStale = true;
    render();
}

QString PortfolioView::csvText() const
{
    return m_importSheet ? m_importSheet->text() : m_csvText;
}

void PortfolioView::render()
{
    renderHeaderActions();
    const auto &overview = m_app.portfolio().portfolioOverview;
    const QDateTime at = now();
    // A polled overview comes with its parts worked out already.
    const OverviewParts *parts = OverviewParts::announced(m_app, overview, m_tab);

    if (m_shell) {
        if (auto *subtitle = m_shell->findChild<QLabel *>(QStringLiteral("pageSubtitle")))
            subtitle->setText(parts ? parts->subtitle : PortfolioRules::subtitle(overview));
    }
    const auto live = parts ? PortfolioRules::liveStatus(parts->prices, at) : PortfolioRules::liveStatus(overview, at);
    m_statusRow->setVisible(live.has_value());
    if (live) {
        static_cast<ToneDot *>(m_statusDot)->setColor(live->anyLive ? ThemeColor::up : ThemeColor::warn);
        m_statusLabel->setText(live->text);
        QuietSet::accessibleName(m_statusRow, live->text);
    }
    if (m_tape)
        m_tape->setMarketOpen(isIndianMarketOpen(at));
    const auto &kiteError = m_app.portfolio().kiteLoginError;
    m_kiteError->setVisible(kiteError.has_value());
    m_kiteError->setText(kiteError.value_or(QString()));
    m_toggle->setCounts(parts ? parts->counts : PortfolioRules::tabCounts(overview));

    if (m_importSheet) {
        m_importSheet->setBusy(m_app.portfolio().portfolioBusy);
        m_importSheet->setSuccessMessage(m_app.portfolio().portfolioSyncMessage, m_app.portfolio().portfolioSyncPartial);
    }
    renderContent(parts);
}

void PortfolioView::renderHeaderActions()
{
    // A render never waits for the keyring: until its answer is back the header keeps the last one, with the
    // login button disabled meanwhile.
    bool waiting = false;
    if (const auto cached = m_app.vault().cachedKiteFields()) {
        m_kiteFields = *cached;
    } else if (m_kiteFieldsAnswered) {
        m_kiteFieldsAnswered = false; // an answer the cache did not keep (a failed read) is asked again next time
    } else {
        waiting = true;
        if (!m_kiteFieldsReading) {
            m_kiteFieldsReading = true;
            auto reading = readKiteFields(QPointer<PortfolioView>(this), QPointer<AppState>(&m_app));
            Q_UNUSED(reading);
        }
    }
    const QSet<QString> &fields = m_kiteFields;
    const bool hasKeys = fields.contains(QStringLiteral("api_key")) && fields.contains(QStringLiteral("api_secret"));
    m_kite->setVisible(hasKeys);
    if (hasKeys) {
        const bool fresh = KiteLogin::isTokenFresh(KiteLogin::tokenIssuedAt(*m_defaults), now());
        const PortfolioRules::KiteButton b = PortfolioRules::kiteButton(m_app.portfolio().kiteLoginBusy, fresh);
        m_kite->setLabel(b.text, b.icon);
        QuietSet::toolTip(m_kite, b.help);
        m_kite->setLook(b.prominent ? ActionButton::Look::prominent : ActionButton::Look::bordered);
        FocusPlace::setEnabled(m_kite, b.enabled && !waiting);
    }
    FocusPlace::setEnabled(m_refresh, !m_app.portfolio().overviewBusy);
    // A new token (or the keys) moves the button's next change.
    if (m_ticks)
        m_ticks->reaim();
}

QCoro::Task<> PortfolioView::readKiteFields(QPointer<PortfolioView> self, QPointer<AppState> app)
{
    auto reading = app->keyringThread().read(app->sharedVault(),
                                             [](const KeychainVault &vault) { return vault.storedKiteFields(); });
    const QSet<QString> fields = co_await std::move(reading);
    if (!self)
        co_return;
    self->m_kiteFieldsReading = false;
    self->m_kiteFields = fields;
    self->m_kiteFieldsAnswered = true;
    self->renderHeaderActions();
}

QWidget *PortfolioView::section(const QString &title, QWidget *content, RuledSection **out)
{
    auto *s = new RuledSection(title, content);
    HeadingRole::mark(s->titleLabel());
    if (out)
        *out = s;
    return s;
}

QWidget *PortfolioView::buildEquities()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("equitiesPanel"));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(UiScale::scaled(20));
    m_header = new OverviewHeader;
    v->addWidget(m_header);
    m_allocation = new AllocationBar;
    v->addWidget(section(QStringLiteral("Allocation"), m_allocation, &m_allocationSection));
    m_holdings = new HoldingsTable;
    connect(m_holdings, &HoldingsTable::chartRequested, this,
            [this](const ChartSubject &subject) { openChart(subject, m_holdings->view()); });
    connect(m_holdings, &HoldingsTable::researchRequested, this, [this](const EnrichedHolding &h) {
        // The research shortcut: the research page opens the holding's dossier.
        if (m_app.research().researchMode != ResearchMode::stocks)
            m_app.setResearchMode(ResearchMode::stocks);
        m_app.setResearchOpenSubject(h.symbol);
        if (m_app.shell().selection != NavItem::research)
            m_app.setSelection(NavItem::research);
    });
    v->addWidget(section(QStringLiteral("Holdings"), m_holdings, &m_holdingsSection));
    m_performance = new PerformanceSection;
    v->addWidget(section(QStringLiteral("Performance"), m_performance, &m_performanceSection));
    m_unclassified = new SimpleRows(SimpleRows::Kind::unclassified);
    v->addWidget(section(QStringLiteral("Unclassified"), m_unclassified, &m_unclassifiedSection));
    m_footer = new PricesFooter;
    v->addWidget(m_footer);
    // Its "Updated 3m ago" turns at each whole minute (hour, day) of the prices' age, between the polls too.
    m_ticks->follow(m_footer, [footer = m_footer](const QDateTime &at) {
        return IndiaTime::ageSinceEpochChangesAt(at, footer->asOf());
    }, [this, footer = m_footer] { footer->setAsOf(now(), footer->asOf()); });
    m_tape = new IndexTape;
    connect(m_tape, &IndexTape::indexSelected, this, &PortfolioView::openChart);
    v->addWidget(m_tape);
    return panel;
}

void PortfolioView::renderContent(const OverviewParts *parts)
{
    using TC = PortfolioRules::TabContent;
    const auto &p = m_app.portfolio();
    // No core runs and none comes by itself: nothing will answer, so the skeleton gives way to the error and its
    // retry (the overview is asked for anyway as soon as a core runs again).
    const std::optional<QString> coreDown = m_app.coreDown();
    const std::optional<QString> error = coreDown ? coreDown : p.overviewError;
    const TC kind = PortfolioRules::tabContent(m_tab, p.overviewBusy, error.has_value(), p.portfolioOverview);
    if (!m_kindSet || kind != m_kind) {
        m_kindSet = true;
        m_kind = kind;
        // The tab's content is made again: a focus in it (an error's Retry) stays with the page, on the same
        // control in the new content, or back on it when it comes again (Retry, the overview loading, Retry).
        KeptPlace::Remaking remaking(m_tabArea->parentWidget());
        remaking.empty(m_tabArea, {m_equities, m_cashPanel});
        m_transient = nullptr;
        if (m_equities)
            m_equities->hide();
        if (m_cashPanel)
            m_cashPanel->hide();
        switch (kind) {
        case TC::activity:
            m_transient = new ActivityView(m_app, *m_ticks);
            break;
        case TC::skeleton:
            m_transient = new OverviewSkeleton;
            break;
        case TC::error: {
            auto *errorView = new OverviewErrorView(error.value_or(QString()));
            connect(errorView, &OverviewErrorView::retryRequested, this,
                    [this] { auto task = foreground(QPointer<AppState>(&m_app)); Q_UNUSED(task); });
            m_transient = errorView;
            break;
        }
        case TC::noHoldings: {
            auto *empty = new EmptySurface(QStringLiteral("No holdings yet"),
                                           QStringLiteral("Connect a broker or import a CSV to see live prices, "
                                                          "allocation, and charts."),
                                           QStringLiteral("briefcase"));
            empty->setObjectName(QStringLiteral("noHoldings"));
            empty->setMinimumHeight(280);
            m_transient = empty;
            break;
        }
        case TC::classEmpty:
            m_transient = new ClassEmptyView(m_tab);
            break;
        case TC::cash:
            if (!m_cashPanel) {
                m_cash = new SimpleRows(SimpleRows::Kind::cash);
                m_cashPanel = section(QStringLiteral("Cash Balances"), m_cash);
            }
            m_tabArea->addWidget(m_cashPanel);
            m_cashPanel->show();
            break;
        case TC::equities:
            if (!m_equities) {
                m_equities = buildEquities();
            }
            m_tabArea->addWidget(m_equities);
            m_equities->show();
            break;
        }
        if (m_transient)
            m_tabArea->addWidget(m_transient);
        m_content = m_transient ? m_transient : kind == TC::cash ? m_cashPanel : m_equities;
        m_overviewStale = true;
    }
    if (kind == TC::error)
        if (auto *errorView = qobject_cast<OverviewErrorView *>(m_transient))
            errorView->setMessage(error.value_or(QString()));
    // The holdings are applied when the overview (or what shows it) changed, not for every busy flag.
    if (!p.portfolioOverview || !m_overviewStale)
        return;
    if (kind != TC::cash && kind != TC::equities)
        return;
    m_overviewStale = false;
    if (kind == TC::cash) {
        m_cash->setHoldings(parts ? parts->holdings : PortfolioRules::tabHoldings(p.portfolioOverview, m_tab));
        return;
    }
    if (parts) {
        renderEquities(*p.portfolioOverview, *parts);
        return;
    }
    // Otherwise (the first overview, a tab switch, one set directly) the parts are worked out here.
    renderEquities(*p.portfolioOverview, OverviewParts::derive(*p.portfolioOverview, {}, m_tab));
}

void PortfolioView::renderEquities(const PortfolioOverview &overview, const OverviewParts &parts)
{
    const bool any = !parts.holdings.isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_allocationSection),
                       static_cast<QWidget *>(m_holdingsSection), static_cast<QWidget *>(m_performanceSection),
                       static_cast<QWidget *>(m_footer)})
        w->setVisible(any);
    if (any) {
        m_header->setOverview(parts.equities, parts.totals, parts.valued);
        m_allocation->setGroups(parts.bars);
        // Shares the list: nothing is copied.
        m_holdings->setHoldings(parts.holdings, parts.equities, parts.totals, parts.rows ? &*parts.rows : nullptr,
                                parts.widest.get());
        m_performance->setPerformance(parts.performance);
        m_footer->setAsOf(now(), overview.asOf);
        m_ticks->reaim();
    }
    m_unclassifiedSection->setVisible(!parts.unclassified.isEmpty());
    m_unclassified->setHoldings(parts.unclassified);
    m_tape->setIndices(overview.indices, isIndianMarketOpen(now()));
}

void PortfolioView::openChart(const ChartSubject &subject, QWidget *opener)
{
    if (m_chart)
        m_chart->close();
    PriceChartSheet::Options options;
    options.clock = m_options.clock;
    if (m_options.chartInterval)
        options.refreshInterval = m_options.chartInterval;
    m_chart = new PriceChartSheet(m_app, subject, options, window());
    m_chart->setAttribute(Qt::WA_DeleteOnClose);
    // The focus goes back to what opened the sheet (the holdings table, an index card) when it closes, also when a
    // screen reader's press opened it without moving the focus.
    openSheet(m_chart, opener);
}

void PortfolioView::openImport()
{
    if (!m_importSheet) {
        m_importSheet = new ImportSheet(window());
        m_importSheet->setText(m_csvText);
        connect(m_importSheet, &ImportSheet::importRequested, this, &PortfolioView::runImport);
    }
    m_importSheet->setError(std::nullopt);
    m_importSheet->setBusy(m_app.portfolio().portfolioBusy);
    m_importSheet->setSuccessMessage(m_app.portfolio().portfolioSyncMessage, m_app.portfolio().portfolioSyncPartial);
    openSheet(m_importSheet, m_importAction);
    m_importSheet->editor()->setFocus();
}

void PortfolioView::runImport()
{
    if (!m_importSheet)
        return;
    m_importSheet->setError(std::nullopt);
    auto task = importTask(QPointer<PortfolioView>(this), QPointer<AppState>(&m_app), m_importSheet->text());
    Q_UNUSED(task);
}

QCoro::Task<> PortfolioView::importTask(QPointer<PortfolioView> self, QPointer<AppState> app, QString csv)
{
    if (!self || !app)
        co_return;
    if (!app->client()) {
        // Nothing was sent: the sheet keeps the text and says why.
        if (self->m_importSheet)
            self->m_importSheet->setError(QStringLiteral("The Quorvanta core isn't running yet. Try again once it is."));
        co_return;
    }
    auto importing = app->importHoldingsCSV(csv, QStringLiteral("manual"));
    const bool imported = co_await std::move(importing);
    if (!self || !app)
        co_return;
    if (!imported) {
        if (self->m_importSheet)
            self->m_importSheet->setError(app->conn().lastError.value_or(QStringLiteral("Import failed.")));
        co_return;
    }
    if (app->portfolio().portfolioSyncPartial) {
        // Rows were skipped: the sheet stays with the text and says which and why, so the rows can be mended.
        if (self->m_importSheet)
            self->m_importSheet->setSuccessMessage(app->portfolio().portfolioSyncMessage, true);
    } else {
        self->m_csvText.clear();
        if (self->m_importSheet) {
            self->m_importSheet->setText(QString());
            self->m_importSheet->accept();
        }
    }
    auto reload = app->loadPortfolioOverview(false);
    co_await std::move(reload);
}

void PortfolioView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    auto loop = pollLoop(QPointer<PortfolioView>(this), QPointer<AppState>(&m_app), ++m_loopGeneration);
    Q_UNUSED(loop);
}

void PortfolioView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        ++m_loopGeneration; // the running loop ends now
        Q_EMIT pollStopped();
    }
}

QCoro::Task<> PortfolioView::pollLoop(QPointer<PortfolioView> self, QPointer<AppState> app, quint64 generation)
{
    auto alive = [&] { return self && app && self->m_loopGeneration == generation; };
    // Counts the cores that come up (or back after a restart) while the loop runs, so that one that comes while a
    // load is on its way is not waited a period for either.
    QObject watch;
    quint64 coresUp = 0;
    QObject::connect(app, &AppState::changed, &watch, [&coresUp, state = app.data()](AppState::Field field) {
        if (field == AppState::Field::client && state->client())
            ++coresUp;
    });
    // The first load a running core is asked is a foreground one: the skeleton stays until it answers, and its
    // failure shows. Before the core runs there is nothing to ask; the pause ends as soon as it does.
    bool asked = false;
    while (alive()) {
        const quint64 upBefore = coresUp;
        if (app->client()) {
            auto load = app->loadPortfolioOverview(asked);
            asked = true;
            co_await std::move(load);
            if (!alive())
                co_return;
            if (coresUp != upBefore)
                continue;
        }
        // Chosen afresh before every pause, so the cadence follows the market's opening and closing minute.
        const std::chrono::milliseconds interval = self->m_options.overviewInterval(self->now());
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(interval);
        QObject::connect(self, &PortfolioView::pollStopped, &timer, [&timer] { timer.start(0); });
        QObject::connect(self, &PortfolioView::marketTurned, &timer, [&timer] { timer.start(0); });
        // A core that comes up is asked at once, not a period later.
        QObject::connect(app, &AppState::changed, &timer, [&timer, state = app.data()](AppState::Field field) {
            if (field == AppState::Field::client && state->client())
                timer.start(0);
        });
        co_await timer;
    }
}

} // namespace quorvanta

#include "moc_PortfolioView.cpp"
