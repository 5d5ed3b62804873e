#include "pages/portfolio/PriceChartSheet.h"

#include "accounts/Venue.h"
#include "pages/portfolio/PortfolioWidgets.h"
#include "app/kit/ActionButton.h"
#include "app/kit/CardStyle.h"
#include "app/kit/DayChangeBadge.h"
#include "app/kit/ColorMix.h"
#include "app/kit/EasedState.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/HoverFillButton.h"
#include "app/kit/Icons.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/OverlayScrollArea.h"
#include "app/kit/RadioGroup.h"
#include "app/kit/SheetSize.h"
#include "app/kit/Shimmer.h"
#include "app/kit/SymbolView.h"
#include "app/kit/TextTone.h"
#include "app/kit/TickClock.h"
#include "app/kit/ToneDot.h"
#include "pages/portfolio/PricePlot.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

namespace quorvanta {

namespace {

// A pill button: accent wash when on, raised on hover, sunken otherwise; hover and choice ease.
HoverFillButton *pill(const QString &text, int padH, ThemeColor ink, QWidget *parent)
{
    HoverFillButton::Look look;
    look.idleFill = ThemeColor::sunken;
    look.ink = ink;
    look.radius = UiScale::scaled(6);
    look.padX = padH;
    look.padY = UiScale::scaled(4);
    look.outlined = false;
    auto *button = new HoverFillButton(text, look, parent);
    button->setCheckable(true);
    return button;
}

// A word-wrapped message centred in a row, at most `maxWidth` wide: laid out at the row's width, so it gets the
// height of all its lines (a centred label would keep its one-line size hint).
QWidget *wrappedRow(QLabel *label, int maxWidth, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    label->setParent(row);
    label->setMaximumWidth(maxWidth);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    h->addStretch(0);
    h->addWidget(label, 1);
    h->addStretch(0);
    return row;
}

std::chrono::milliseconds defaultRefresh(const QDateTime &now)
{
    Q_UNUSED(now);
    return std::chrono::milliseconds(15000);
}

} // namespace

PriceChartSheet::PriceChartSheet(AppState &app, ChartSubject holding, Options options, QWidget *parent)
    : QDialog(parent), m_app(app), m_holding(std::move(holding)), m_options(std::move(options))
{
    setObjectName(QStringLiteral("priceChartSheet"));
    setWindowTitle(m_holding.symbol);
    setWindowModality(Qt::WindowModal);
    // Laid out for 620 x 560 at 100 %: grows with the zoom, capped at the screen.
    setFixedSize(SheetSize::zoomed(this, QSize(620, 560)));
    if (!m_options.clock)
        m_options.clock = &Clock::system();
    if (!m_options.refreshInterval)
        m_options.refreshInterval = defaultRefresh;
    m_ticks = new TickClock(*m_options.clock, this);
    Appearance::follow(this, [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
        setPalette(p);
        setAutoFillBackground(true);
        refreshControls();
    });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: symbol and badges, close button.
    auto *header = new QHBoxLayout;
    const int pad = UiScale::scaled(24);
    header->setContentsMargins(pad, pad, pad, pad);
    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(3);
    auto *symbol = PortfolioWidgets::label(m_holding.symbol, Theme::display(20, QFont::Bold), ThemeColor::ink, this);
    symbol->setObjectName(QStringLiteral("chart.symbol"));
    HeadingRole::mark(symbol);
    titleColumn->addWidget(symbol);
    m_badges = new QHBoxLayout;
    m_badges->setSpacing(UiScale::scaled(8));
    for (const QString &badge : ChartRules::badges(m_holding)) {
        QFont font = Theme::ui(9);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        auto *label = PortfolioWidgets::label(badge, font, ThemeColor::inkSecondary, this);
        label->setObjectName(QStringLiteral("chart.badge"));
        Appearance::follow(label, [label] {
            label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: 2px 6px; }")
                                     .arg(PortfolioWidgets::rgba(Theme::color(ThemeColor::sunken)))
                                     .arg(UiScale::scaled(4)));
        }, QStringLiteral("badge"));
        m_badges->addWidget(label);
    }
    m_badges->addStretch(1);
    titleColumn->addLayout(m_badges);
    header->addLayout(titleColumn);
    header->addStretch(1);
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("chart.close"));
    close->setAccessibleName(QStringLiteral("Close chart"));
    close->setFlat(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIconSize(QSize(UiScale::scaled(20), UiScale::scaled(20)));
    // The pointer over the close button darkens it, eased.
    auto *closeHover = new EasedState(close);
    closeHover->track(close);
    const auto paintClose = [close, closeHover] {
        close->setIcon(Icons::get(QStringLiteral("xmark.circle.fill"),
                                  mixColor(Theme::color(ThemeColor::inkMuted), Theme::color(ThemeColor::inkSecondary),
                                           closeHover->progress())));
    };
    connect(closeHover, &EasedState::progressChanged, close, paintClose);
    Appearance::follow(close, [close, paintClose] {
        paintClose();
        // The keyboard's focus shows as a ring round the symbol.
        close->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid transparent; border-radius: 12px;"
                                            " background: transparent; padding: 1px; }"
                                            " QPushButton:focus { border-color: %1; }")
                                 .arg(PortfolioWidgets::rgba(Theme::color(ThemeColor::accent))));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    root->addLayout(header);
    root->addWidget(PortfolioWidgets::hairline(this));

    // Its bar lies over the right margin: content that comes to scroll (the comparison's legend row can tip it)
    // leaves the column, and the plot in it, at its width, so the picture painted beside the plot's reduction is
    // still the one shown.
    auto *scroll = new OverlayScrollArea(this);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(UiScale::scaled(20));

    // Price row: the price and the day's change on one baseline, then the day badge and the live badge. Where the
    // sheet is narrow for them (a large zoom) the badges take a line of their own below the figures.
    auto *priceRow = new FlowLayout(nullptr, 12);
    priceRow->setCentredRows(true);
    auto *figures = new QWidget(body);
    auto *figuresLine = new QHBoxLayout(figures);
    figuresLine->setContentsMargins(0, 0, 0, 0);
    figuresLine->setSpacing(12);
    m_price = PortfolioWidgets::label(QString(), Theme::mono(28, QFont::DemiBold), ThemeColor::ink, figures);
    m_price->setObjectName(QStringLiteral("chart.price"));
    figuresLine->addWidget(m_price, 0, Qt::AlignBaseline);
    m_dayChange = PortfolioWidgets::label(QString(), Theme::mono(11), ThemeColor::inkSecondary, figures);
    m_dayChange->setObjectName(QStringLiteral("chart.dayChange"));
    figuresLine->addWidget(m_dayChange, 0, Qt::AlignBaseline);
    priceRow->addWidget(figures);
    auto *badges = new QWidget(body);
    auto *badgesLine = new QHBoxLayout(badges);
    badgesLine->setContentsMargins(0, 0, 0, 0);
    badgesLine->setSpacing(12);
    m_badge = new DayChangeBadge(std::nullopt, badges);
    badgesLine->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_liveBadge = new QWidget(badges);
    auto *live = new QHBoxLayout(m_liveBadge);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(4);
    live->addWidget(new ToneDot(6, ThemeColor::up, m_liveBadge));
    m_liveText = PortfolioWidgets::label(QString(), Theme::ui(10), ThemeColor::inkSecondary, m_liveBadge);
    m_liveText->setObjectName(QStringLiteral("chart.live"));
    live->addWidget(m_liveText);
    badgesLine->addWidget(m_liveBadge, 0, Qt::AlignVCenter);
    priceRow->addWidget(badges);
    column->addLayout(priceRow);

    // Controls row.
    auto *controls = new QHBoxLayout;
    controls->setSpacing(4);
    // One range is always chosen: pressing the chosen one leaves it chosen. The ranges stand in a row of their
    // own, which a screen reader meets as one named choice.
    auto *rangeRow = new QWidget(body);
    rangeRow->setObjectName(QStringLiteral("chart.ranges"));
    auto *ranges = new QHBoxLayout(rangeRow);
    ranges->setContentsMargins(0, 0, 0, 0);
    ranges->setSpacing(controls->spacing());
    auto *rangeGroup = new QButtonGroup(this);
    rangeGroup->setExclusive(true);
    for (ChartRange r : ChartRules::ranges()) {
        auto *button = pill(ChartRules::label(r), UiScale::scaled(12), ThemeColor::inkSecondary, rangeRow);
        rangeGroup->addButton(button);
        button->setObjectName(QStringLiteral("chart.range.") + ChartRules::label(r));
        button->setFont(Theme::mono(12, QFont::DemiBold));
        connect(button, &QPushButton::clicked, this, [this, r] { setRange(r); });
        ranges->addWidget(button);
        m_rangeButtons.insert(r, button);
    }
    RadioGroup::expose(rangeRow, QStringLiteral("Chart range"), rangeGroup->buttons());
    controls->addWidget(rangeRow);
    m_benchmark = pill(QString(), UiScale::scaled(8), ThemeColor::inkMuted, body);
    m_benchmark->setObjectName(QStringLiteral("chart.benchmark"));
    m_benchmark->setFont(Theme::ui(10));
    connect(m_benchmark, &QPushButton::clicked, this, [this] { setShowBenchmark(!m_showBenchmark); });
    controls->addWidget(m_benchmark);
    controls->addStretch(1);
    column->addLayout(controls);

    // Chart area.
    auto *area = new QWidget(body);
    area->setFixedHeight(PricePlot::plotHeight);
    m_areaStack = new QStackedLayout(area);
    m_skeleton = new PlaceholderBlock(PricePlot::plotHeight, UiScale::scaled(8), area);
    m_skeleton->setObjectName(QStringLiteral("chart.skeleton"));
    new Shimmer(m_skeleton);
    m_areaStack->addWidget(m_skeleton);

    m_error = new QWidget(area);
    m_error->setObjectName(QStringLiteral("chart.error"));
    auto *ev = new QVBoxLayout(m_error);
    ev->setSpacing(10);
    ev->addStretch(1);
    ev->addWidget(new SymbolView(QStringLiteral("wifi.exclamationmark"), UiScale::scaled(28), ThemeColor::warn, m_error), 0,
                  Qt::AlignHCenter);
    m_errorMessage = PortfolioWidgets::label(QString(), Theme::body(13), ThemeColor::inkSecondary, m_error);
    m_errorMessage->setObjectName(QStringLiteral("chart.error.message"));
    m_errorMessage->setWordWrap(true);
    m_errorMessage->setAlignment(Qt::AlignHCenter);
    ev->addWidget(wrappedRow(m_errorMessage, 360, m_error));
    m_retry = new ActionButton(QStringLiteral("Retry"), QString(), ActionButton::Look::bordered, m_error);
    m_retry->setObjectName(QStringLiteral("chart.retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { startLoad(false); });
    ev->addWidget(m_retry, 0, Qt::AlignHCenter);
    ev->addStretch(1);
    m_areaStack->addWidget(m_error);

    m_plot = new PricePlot(area);
    m_areaStack->addWidget(m_plot);

    m_empty = new QWidget(area);
    m_empty->setObjectName(QStringLiteral("chart.empty"));
    auto *emv = new QVBoxLayout(m_empty);
    emv->setSpacing(10);
    emv->addStretch(1);
    emv->addWidget(new SymbolView(QStringLiteral("chart.xyaxis.line"), UiScale::scaled(30), ThemeColor::inkMuted, m_empty), 0,
                   Qt::AlignHCenter);
    m_emptyMessage = PortfolioWidgets::label(QString(), Theme::body(13), ThemeColor::inkSecondary, m_empty);
    m_emptyMessage->setObjectName(QStringLiteral("chart.empty.message"));
    m_emptyMessage->setWordWrap(true);
    m_emptyMessage->setAlignment(Qt::AlignHCenter);
    emv->addWidget(wrappedRow(m_emptyMessage, QWIDGETSIZE_MAX, m_empty));
    m_emptyReason = PortfolioWidgets::label(m_holding.chartReason.value_or(QString()), Theme::ui(11), ThemeColor::inkMuted, m_empty);
    m_emptyReason->setWordWrap(true);
    m_emptyReason->setAlignment(Qt::AlignHCenter);
    m_emptyReason->setVisible(m_holding.chartReason && !m_holding.chartReason->isEmpty());
    emv->addWidget(wrappedRow(m_emptyReason, QWIDGETSIZE_MAX, m_empty));
    emv->addStretch(1);
    m_areaStack->addWidget(m_empty);
    column->addWidget(area);

    // Footer.
    auto *footer = new QVBoxLayout;
    footer->setSpacing(UiScale::scaled(4));
    footer->addWidget(PortfolioWidgets::hairline(body));
    auto *sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(6);
    sourceRow->addWidget(new SymbolView(QStringLiteral("clock"), UiScale::scaled(10), ThemeColor::inkMuted, body));
    m_source = PortfolioWidgets::label(QString(), Theme::ui(11), ThemeColor::inkSecondary, body);
    m_source->setObjectName(QStringLiteral("chart.source"));
    m_source->setWordWrap(true);
    sourceRow->addWidget(m_source, 1);
    footer->addLayout(sourceRow);
    m_currencyNote = PortfolioWidgets::label(QString(), Theme::ui(11), ThemeColor::inkMuted, body);
    m_currencyNote->setObjectName(QStringLiteral("chart.currencyNote"));
    m_currencyNote->setWordWrap(true);
    footer->addWidget(m_currencyNote);
    m_benchmarkRow = new QWidget(body);
    auto *bm = new QHBoxLayout(m_benchmarkRow);
    bm->setContentsMargins(0, 0, 0, 0);
    bm->setSpacing(6);
    bm->addWidget(
        new SymbolView(QStringLiteral("chart.line.2"), UiScale::scaled(10), ThemeColor::inkMuted, m_benchmarkRow));
    m_benchmarkLegend = PortfolioWidgets::label(QString(), Theme::ui(11), ThemeColor::inkMuted, m_benchmarkRow);
    m_benchmarkLegend->setObjectName(QStringLiteral("chart.benchmarkLegend"));
    bm->addWidget(m_benchmarkLegend, 1);
    footer->addWidget(m_benchmarkRow);
    footer->addWidget(PortfolioWidgets::label(ChartRules::disclaimer(), Theme::ui(11), ThemeColor::inkMuted, body));
    column->addLayout(footer);
    column->addStretch(1);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    // The live quote follows every new overview.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::portfolioOverview)
            followOverview();
    });
    // The market opens and closes on the sheet's clock: the live tail starts at the opening minute and ends at the
    // closing one, with no pause of its own while the market is closed.
    m_ticks->follow(this, [](const QDateTime &at) -> std::optional<QDateTime> {
        const QDateTime next = nextIndianMarketChange(at);
        return next.isValid() ? std::optional<QDateTime>(next) : std::nullopt;
    }, [this, open = isIndianMarketOpen(m_options.clock->now())]() mutable {
        // Also drawn when the sheet comes on screen: only a change of the market's state counts.
        if (const bool nowOpen = isIndianMarketOpen(m_options.clock->now()); nowOpen != open) {
            open = nowOpen;
            Q_EMIT marketTurned();
            startTail(true);
        }
    });
    // The source line's "updated 3m ago" turns at each whole minute (hour, day) of the chart's age.
    m_ticks->follow(m_source, [this](const QDateTime &at) -> std::optional<QDateTime> {
        const double updated = ChartRules::updatedAt(view());
        return updated > 0 ? IndiaTime::ageSinceEpochChangesAt(at, updated) : std::nullopt;
    }, [this] { m_source->setText(ChartRules::sourceLine(view(), m_holding, m_ticks->now())); });
    refresh();
    restartLoop();
}

PriceChartSheet::~PriceChartSheet()
{
    ++m_rangeGeneration;
    Q_EMIT loopStopped();
    // Its series go on the plot's worker, as the plot's own do when it goes (after this).
    PricePlot::releaseAway(std::exchange(m_payload, std::nullopt));
}

QStringList PriceChartSheet::badgeTexts() const
{
    QStringList out;
    for (QLabel *l : findChildren<QLabel *>(QStringLiteral("chart.badge")))
        out << l->text();
    return out;
}

ChartSubject PriceChartSheet::liveSubject() const
{
    const auto &overview = m_app.portfolio().portfolioOverview;
    if (overview)
        if (auto found = overview->chartSubject(m_holding.id))
            return *found;
    return m_holding;
}

ChartRules::View PriceChartSheet::view() const
{
    ChartRules::View v;
    v.range = m_range;
    v.payload = m_payload ? &*m_payload : nullptr;
    v.live = liveSubject();
    v.showBenchmark = m_showBenchmark;
    return v;
}

void PriceChartSheet::setRange(ChartRange range)
{
    if (range == m_range)
        return;
    m_range = range;
    restartLoop();
}

void PriceChartSheet::setShowBenchmark(bool show)
{
    // An index is never compared with itself.
    if (show && m_payload && ChartRules::benchmarkIsSubject(*m_payload, m_holding))
        return;
    m_showBenchmark = show;
    refresh(); // nothing is fetched: every reply carries the benchmark
}

void PriceChartSheet::restartLoop()
{
    const quint64 generation = ++m_rangeGeneration;
    Q_EMIT loopStopped(); // the previous range's loop ends now
    refresh();
    auto loop = refreshLoop(QPointer<PriceChartSheet>(this), QPointer<AppState>(&m_app), generation);
    Q_UNUSED(loop);
}

void PriceChartSheet::startLoad(bool quiet)
{
    auto task = load(QPointer<PriceChartSheet>(this), QPointer<AppState>(&m_app), quiet);
    Q_UNUSED(task);
}

QCoro::Task<> PriceChartSheet::load(QPointer<PriceChartSheet> self, QPointer<AppState> app, bool quiet)
{
    if (!self || !app)
        co_return;
    const ChartRange range = self->m_range;
    const quint64 generation = self->m_rangeGeneration;
    if (!quiet) {
        self->m_loading = true;
        self->m_loadError.reset();
        self->refresh();
    }
    auto fetch = app->loadMarketChart(self->m_holding, int(range));
    std::optional<ChartPayload> reply = co_await std::move(fetch);
    // A reply for a range no longer selected, or made stale by a later range change, is dropped unseen.
    if (!self || self->m_range != range || self->m_rangeGeneration != generation)
        co_return;
    if (!reply) {
        if (!quiet)
            self->m_loadError = QStringLiteral("Couldn't reach the Quorvanta core.");
    } else if (reply->ok || !quiet) {
        self->m_loadError = reply->ok ? std::nullopt : reply->error;
        // The series it replaces go on the plot's worker, with the plot's share of them once it takes the new ones.
        PricePlot::releaseAway(std::exchange(self->m_payload, std::move(*reply)));
    }
    self->m_loading = false;
    self->refresh();
}

QCoro::Task<> PriceChartSheet::refreshLoop(QPointer<PriceChartSheet> self, QPointer<AppState> app, quint64 generation)
{
    auto alive = [&] { return self && app && self->m_rangeGeneration == generation; };
    {
        auto first = load(self, app, false);
        co_await std::move(first);
    }
    if (alive())
        self->startTail(false);
}

void PriceChartSheet::startTail(bool loadFirst)
{
    if (m_tailGeneration == m_rangeGeneration || !ChartRules::isShortRange(m_range)
        || !isIndianMarketOpen(m_options.clock->now()))
        return;
    m_tailGeneration = m_rangeGeneration;
    auto tail = liveTail(QPointer<PriceChartSheet>(this), QPointer<AppState>(&m_app), m_rangeGeneration, loadFirst);
    Q_UNUSED(tail);
}

QCoro::Task<> PriceChartSheet::liveTail(QPointer<PriceChartSheet> self, QPointer<AppState> app, quint64 generation,
                                        bool loadFirst)
{
    auto alive = [&] { return self && app && self->m_rangeGeneration == generation; };
    auto open = [&] { return isIndianMarketOpen(self->m_options.clock->now()); };
    if (loadFirst) {
        auto quietLoad = load(self, app, true);
        co_await std::move(quietLoad);
    }
    // Quiet reloads while the market is open; its closing minute ends the tail.
    while (alive() && open()) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        timer.start(self->m_options.refreshInterval(self->m_options.clock->now()));
        QObject::connect(self, &PriceChartSheet::loopStopped, &timer, [&timer] { timer.start(0); });
        QObject::connect(self, &PriceChartSheet::marketTurned, &timer, [&timer] { timer.start(0); });
        co_await timer;
        if (!alive() || !open())
            break;
        auto quietLoad = load(self, app, true);
        co_await std::move(quietLoad);
    }
    if (self && self->m_tailGeneration == generation)
        self->m_tailGeneration = 0;
}

void PriceChartSheet::refreshControls()
{
    if (!m_benchmark)
        return; // still being built
    for (auto it = m_rangeButtons.begin(); it != m_rangeButtons.end(); ++it) {
        it.value()->setChecked(it.key() == m_range);
    }
    const bool hasBenchmark = m_payload && m_payload->benchmark && !ChartRules::benchmarkIsSubject(*m_payload, m_holding);
    m_benchmark->setVisible(hasBenchmark);
    if (hasBenchmark) {
        const QString label = m_payload->benchmark->label.value_or(QStringLiteral("Benchmark"));
        m_benchmark->setText(label);
        m_benchmark->setChecked(m_showBenchmark);
        m_benchmark->setIcon(Icons::get(m_showBenchmark ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                                        Theme::color(m_showBenchmark ? ThemeColor::accent : ThemeColor::inkMuted)));
    }
}

void PriceChartSheet::refresh()
{
    const ChartRules::View v = view();
    refreshHeader(v);
    refreshArea(v);
}

void PriceChartSheet::followOverview()
{
    // A new overview moves the price row and, on 1D and 1W, the live point at the series' end; the plotted
    // series itself is only handed over again when that point moved.
    const ChartRules::View v = view();
    refreshHeader(v);
    if (m_area != Area::plot) {
        refreshArea(v);
        return;
    }
    const std::optional<MarketPoint> live = ChartRules::livePointOf(v);
    if (live == m_plotLive)
        return;
    // Only that point changed (every other change of the series goes through `refresh`): the plot's series, up to
    // a hundred thousand points, takes it in place instead of being copied for each poll. One that would be left
    // without points is worked out anew.
    const qsizetype before = m_plot->data().points.size() - (m_plotLive ? 1 : 0);
    if (before <= 0 && !live) {
        refreshArea(v);
        return;
    }
    PricePlot::Data data = m_plot->takeData();
    if (m_plotLive)
        data.points.removeLast();
    if (live)
        data.points.append(*live);
    m_plotLive = live;
    data.domain = ChartRules::yDomain(v, data.points);
    data.tint = ChartRules::lineTint(data.points, ChartRules::previousClose(v, data.points));
    data.endsWithLive = live.has_value();
    m_plot->setData(std::move(data));
}

void PriceChartSheet::refreshHeader(const ChartRules::View &v)
{
    const ChartSubject &s = v.live;
    m_price->setText(ChartRules::priceRowText(s));
    setTextTone(m_price, s.price ? ThemeColor::ink : ThemeColor::inkMuted);
    const auto change = ChartRules::dayChangeText(s);
    m_dayChange->setText(change.value_or(QString()));
    m_dayChange->setVisible(change.has_value());
    m_badge->setPct(s.dayChangePct);
    m_liveBadge->setVisible(s.isLivePrice);
    m_liveText->setText(ChartRules::liveBadgeText(s));
    refreshControls();

    m_source->setText(ChartRules::sourceLine(v, m_holding, m_options.clock->now()));
    m_ticks->reaim(); // a new chart or quote moves the age's next turn
    const auto note = ChartRules::currencyNote(v.payload, m_holding);
    m_currencyNote->setText(note.value_or(QString()));
    m_currencyNote->setVisible(note.has_value());
    const bool legend = m_showBenchmark && m_payload && m_payload->benchmark;
    m_benchmarkRow->setVisible(legend);
    if (legend)
        m_benchmarkLegend->setText(ChartRules::benchmarkLegend(*m_payload->benchmark));
}

void PriceChartSheet::refreshArea(const ChartRules::View &v)
{
    QList<MarketPoint> visible = ChartRules::visiblePoints(v);
    if (m_loading && !m_payload)
        m_area = Area::skeleton;
    else if (m_loadError && !m_payload)
        m_area = Area::error;
    else if (!visible.isEmpty())
        m_area = Area::plot;
    else
        m_area = Area::empty;
    m_plotLive.reset();
    switch (m_area) {
    case Area::skeleton:
        m_areaStack->setCurrentWidget(m_skeleton);
        break;
    case Area::error:
        m_errorMessage->setText(m_loadError.value_or(QString()));
        m_areaStack->setCurrentWidget(m_error);
        break;
    case Area::plot: {
        m_plotLive = ChartRules::livePointOf(v);
        PricePlot::Data data;
        data.benchmark = ChartRules::benchmarkPoints(v);
        data.domain = ChartRules::yDomain(v, visible);
        data.tint = ChartRules::lineTint(visible, ChartRules::previousClose(v, visible));
        data.previousCloseRule = ChartRules::previousCloseRule(v);
        data.benchmarkMode = ChartRules::benchmarkActive(v);
        data.intraday = ChartRules::isIntraday(v);
        data.range = m_range;
        data.isIndex = m_holding.isIndex;
        data.endsWithLive = m_plotLive.has_value();
        data.payload = m_payload;
        data.symbol = m_holding.symbol;
        data.points = std::move(visible);
        m_plot->setData(std::move(data));
        m_areaStack->setCurrentWidget(m_plot);
        break;
    }
    case Area::empty:
        m_emptyMessage->setText(ChartRules::emptyMessage(v.payload));
        m_areaStack->setCurrentWidget(m_empty);
        break;
    }
}

void PriceChartSheet::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event); // Escape closes
}

} // namespace quorvanta

#include "moc_PriceChartSheet.cpp"
