/*
 * Shows a list of trades by day, with a placeholder, an error or an empty surface in its place
 * when there are none to show. The constructor, the Sync and Retry buttons and a core that comes
 * up all lead to load(), a coroutine that may sync first and then fetches one page. It records the
 * outcome in m_transactions, m_loadError and m_loading, and setLoading() then has render() choose
 * the content from those three. m_loadTicket numbers the loads, so that an overtaken one stops at
 * its next check without touching the view.
 */
#include "pages/portfolio/ActivityView.h"

#include "app/kit/FocusPlace.h"
#include "app/kit/KeptPlace.h"
#include "pages/portfolio/PortfolioWidgets.h"
#include "app/kit/ActionButton.h"
#include "app/kit/EmptySurface.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/OverviewErrorView.h"
#include "app/kit/RuledSection.h"
#include "app/kit/Shimmer.h"
#include "app/kit/SymbolView.h"
#include "app/kit/TextTone.h"
#include "app/kit/TickClock.h"
#include "pages/portfolio/PortfolioRules.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
// The values m_contentKind holds. It starts at -1, which is none of them, so the first render()
// builds something.
enum Kind { placeholder, error, days, empty };

} // namespace

ActivityView::ActivityView(AppState &app, TickClock &ticks, QWidget *parent)
    : ActivityView(app, &ticks, ticks.clock(), parent)
{
}

ActivityView::ActivityView(AppState &app, const Clock &clock, QWidget *parent)
    : ActivityView(app, nullptr, clock, parent)
{
}

// Both public constructors end here. `ticks` is null only when the caller brought a bare clock;
// the view then makes a TickClock as its own child, so m_ticks is never null.
ActivityView::ActivityView(AppState &app, TickClock *ticks, const Clock &clock, QWidget *parent)
    : QWidget(parent), m_app(app), m_ticks(ticks ? ticks : new TickClock(clock, this))
{
    setObjectName(QStringLiteral("activityView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UiScale::scaled(16));

    auto *header = new QHBoxLayout;
    header->addWidget(PortfolioWidgets::label(QStringLiteral("Activity"), Theme::display(15), ThemeColor::ink, this));
    header->addStretch(1);
    m_sync = new ActionButton(QStringLiteral("Sync"), QStringLiteral("arrow.clockwise"), ActionButton::Look::bordered, this);
    m_sync->setObjectName(QStringLiteral("activity.sync"));
    connect(m_sync, &QPushButton::clicked, this, &ActivityView::startSync);
    header->addWidget(m_sync);
    layout->addLayout(header);

    // The icon and the text share one row, so hiding it takes both away together.
    m_warningRow = new QWidget(this);
    auto *warning = new QHBoxLayout(m_warningRow);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(6);
    warning->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle"), UiScale::scaled(11), ThemeColor::warn, m_warningRow));
    m_warning = PortfolioWidgets::label(QString(), Theme::ui(11), ThemeColor::warn, m_warningRow);
    m_warning->setObjectName(QStringLiteral("activity.warning"));
    m_warning->setWordWrap(true);
    warning->addWidget(m_warning, 1);
    layout->addWidget(m_warningRow);

    // Holds the one content widget, which render() swaps while the header and the warning above it
    // stay.
    m_contentLayout = new QVBoxLayout;
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_contentLayout);

    auto showWarning = [this] {
        const auto &w = m_app.portfolio().activityWarning;
        m_warning->setText(w.value_or(QString()));
        m_warningRow->setVisible(w.has_value());
    };
    // With the view as context the connection ends when the view does. The lambda carries a copy
    // of showWarning, which is local to this constructor.
    connect(&m_app, &AppState::changed, this, [this, showWarning](AppState::Field field) {
        if (field == AppState::Field::activityWarning)
            showWarning();
        // A core that comes up (or back after a restart) is asked for the trades at once: the list shown before
        // came from the core that went, or says it could not be reached.
        if (field == AppState::Field::client && m_app.client())
            startLoad();
    });
    // The signal tells only of later changes, so a warning already in the state is read once here.
    showWarning();
    render();
    // The coroutine starts at once and gets as far as setLoading(true) before this returns, so the
    // empty surface just made by render() gives way immediately.
    startLoad();
}

QWidget *ActivityView::currentContent() const
{
    return m_content;
}

// Dropping the task does not stop it: a QCoro coroutine runs on by itself to its end.
void ActivityView::startLoad()
{
    auto task = load(QPointer<ActivityView>(this), QPointer<AppState>(&m_app), false);
    Q_UNUSED(task);
}

void ActivityView::startSync()
{
    auto task = load(QPointer<ActivityView>(this), QPointer<AppState>(&m_app), true);
    Q_UNUSED(task);
}

// Static and on guarded pointers, because the view or the state may be destroyed while it waits,
// and a member coroutine would resume on a dangling `this`. After each wait the pointers it still
// needs and the ticket are checked again. If load 4 waits when load 5 starts, 4 returns on
// resuming and leaves m_loading for 5 to clear.
QCoro::Task<> ActivityView::load(QPointer<ActivityView> self, QPointer<AppState> app, bool sync)
{
    if (!self || !app)
        co_return;
    // Only the newest load is shown: one asked of a core that went never lands after one asked of the core that
    // came back.
    const quint64 ticket = ++self->m_loadTicket;
    self->setLoading(true);
    // Cleared so that the last render speaks of this load's outcome and not of an earlier one.
    self->m_loadError.reset();
    if (sync) {
        auto syncing = app->syncActivity();
        // The result is not looked at: the page is loaded whatever the sync gave, and its warnings
        // arrive through the state's activityWarning.
        co_await std::move(syncing);
        // An overtaken sync skips the page, since the newer load fetches its own.
        if (!self || !app || ticket != self->m_loadTicket)
            co_return;
    }
    auto page = app->loadActivityPage(100, 0);
    const std::optional<ActivityResponse> response = co_await std::move(page);
    // The sync reached the core and the state whatever happened to the view; the view only while it lives.
    if (!self || ticket != self->m_loadTicket)
        co_return;
    // A failure leaves the earlier trades in place. With 40 trades on show the list stays and only
    // loadError() tells of it; the error view needs an empty list.
    if (response)
        self->m_transactions = response->transactions;
    else
        self->m_loadError = QStringLiteral("Couldn't reach the Quorvanta core.");
    // Comes last, because it renders from the fields set just above.
    self->setLoading(false);
}

void ActivityView::setLoading(bool loading)
{
    m_loading = loading;
    // Sync is off during plain loads as well as syncs. startLoad() and startSync() have no such
    // guard of their own and rely on the ticket.
    FocusPlace::setEnabled(m_sync, !loading);
    render();
}

// Trades win over everything: loading and errors choose the content only while the list is empty,
// and loading comes before an error.
void ActivityView::render()
{
    int kind = empty;
    if (m_loading && m_transactions.isEmpty())
        kind = placeholder;
    else if (m_loadError && m_transactions.isEmpty())
        kind = error;
    else if (!m_transactions.isEmpty())
        kind = days;
    // The other kinds look the same each time and are kept. A list of days is rebuilt, since its
    // trades may have changed.
    if (kind == m_contentKind && kind != days)
        return;
    if (kind == days && m_contentKind == days && m_loading)
        return; // the list stays while a reload runs
    // A focus on the error's Retry stays with the view through the load and goes back to Retry if it fails again.
    KeptPlace::Remaking remaking(m_contentLayout->parentWidget());
    remaking.empty(m_contentLayout);
    // Recorded before building; each case below must set m_content, which the shared line at the
    // end adds to the layout.
    m_contentKind = kind;
    switch (kind) {
    case placeholder: {
        auto *block = new PlaceholderBlock(200, UiScale::scaled(8), this);
        block->setObjectName(QStringLiteral("activity.placeholder"));
        new Shimmer(block);
        m_content = block;
        break;
    }
    case error: {
        // The error is certain to hold a value here, since this kind is chosen only when it does.
        auto *view = new OverviewErrorView(*m_loadError, this);
        // Retry loads the page again without a sync.
        connect(view, &OverviewErrorView::retryRequested, this, &ActivityView::startLoad);
        m_content = view;
        break;
    }
    case days:
        m_content = buildDays();
        break;
    default: {
        auto *surface = new EmptySurface(QStringLiteral("Activity"),
                                         QStringLiteral("Sync trade history from a connected broker to see your "
                                                        "transaction timeline here."),
                                         QStringLiteral("clock"), this);
        surface->setMinimumHeight(240);
        m_content = surface;
        break;
    }
    }
    m_contentLayout->addWidget(m_content);
}

QWidget *ActivityView::buildDays()
{
    auto *list = new QWidget(this);
    list->setObjectName(QStringLiteral("activity.days"));
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(UiScale::scaled(16));
    // Read once, so that all ages in one build are measured from the same moment.
    const QDateTime now = m_ticks->now();
    // The days follow the system's time zone, so the same trades may fall under other headings on
    // a machine set to another zone.
    for (const auto &[day, trades] : PortfolioRules::dayGroups(m_transactions, QTimeZone::systemTimeZone())) {
        auto *rows = new QWidget;
        auto *rv = new QVBoxLayout(rows);
        rv->setContentsMargins(0, 0, 0, 0);
        rv->setSpacing(0);
        for (const ActivityTransaction &t : trades) {
            auto *row = new QWidget(rows);
            row->setObjectName(QStringLiteral("activity.row"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 8, 0, 8);
            h->setSpacing(UiScale::scaled(12));
            // Decides the arrow and the colour of both icon and amount. Whatever isBuy() refuses
            // takes the other look, not just a known sell.
            const bool buy = PortfolioRules::isBuy(t.side);
            h->addWidget(new SymbolView(buy ? QStringLiteral("arrow.down.circle.fill") : QStringLiteral("arrow.up.circle.fill"),
                                        UiScale::scaled(16), buy ? ThemeColor::up : ThemeColor::down, row));
            auto *lead = new QVBoxLayout;
            lead->setSpacing(2);
            lead->addWidget(PortfolioWidgets::label(t.symbol, Theme::body(13), ThemeColor::ink, row));
            lead->addWidget(PortfolioWidgets::label(PortfolioRules::tradeVenueText(t), Theme::ui(11), ThemeColor::inkMuted, row));
            h->addLayout(lead);
            h->addStretch(1);
            auto *trail = new QVBoxLayout;
            trail->setSpacing(2);
            auto *amount = PortfolioWidgets::label(PortfolioRules::tradeAmountText(t), Theme::mono(12), buy ? ThemeColor::up : ThemeColor::down, row);
            amount->setObjectName(QStringLiteral("activity.amount"));
            amount->setAlignment(Qt::AlignRight);
            trail->addWidget(amount);
            auto *age = PortfolioWidgets::label(PortfolioRules::tradeAgeText(now, t.executedTs), Theme::ui(11), ThemeColor::inkMuted, row);
            age->setObjectName(QStringLiteral("activity.age"));
            age->setAlignment(Qt::AlignRight);
            // The age turns with the time, at its next whole minute, hour or day, on the page's clock.
            m_ticks->follow(age, [executed = t.executedTs](const QDateTime &at) {
                return IndiaTime::ageSinceEpochChangesAt(at, executed);
            }, [this, age, executed = t.executedTs] { age->setText(PortfolioRules::tradeAgeText(m_ticks->now(), executed)); });
            trail->addWidget(age);
            h->addLayout(trail);
            rv->addWidget(row);
            // Follows each row, the last of a day included.
            rv->addWidget(PortfolioWidgets::hairline(rows));
        }
        v->addWidget(new RuledSection(day, rows, list));
    }
    return list;
}

} // namespace quorvanta

#include "moc_ActivityView.cpp"
