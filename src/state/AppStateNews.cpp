// News: gathering for one market, the core's news state, switching markets, the auto-refresh loop that runs
// while the news page is on screen, and switching one feed on or off.

#include "state/AppState.h"

#include <qcoro/qcorotimer.h>

#include <QPointer>
#include <QTimer>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

const auto kNotConnected = u"Core not connected — the wire resumes automatically when the core is back."_s;
// A market's cached result younger than this is shown without gathering again.
constexpr double kFreshSeconds = 90;
constexpr double kLookbackHours = 24;
constexpr qint64 kMaxItems = 25;

} // namespace

QCoro::Task<> AppState::refreshNews(QString market, bool background)
{
    auto gathering = gatherNews(std::move(market), background, CancelToken());
    co_await std::move(gathering);
}

QCoro::Task<> AppState::gatherNews(QString market, bool background, CancelToken cancel)
{
    QPointer<AppState> self(this);
    if (!m_client) {
        assign(Field::newsRefreshFailed, m_news.newsRefreshFailed, true);
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(kNotConnected));
        co_return;
    }
    // The loop's token stops the loop, not a gather it started: a gather runs to its end even when the page
    // that started it leaves, so short visits still bring a result, and the last result stays on screen.
    const BridgeClient client = *m_client;
    if (background)
        assign(Field::newsRefreshing, m_news.newsRefreshing, true);
    else
        assign(Field::newsBusy, m_news.newsBusy, true);

    NewsGatherRequest request;
    request.symbol = QString();
    request.market = market;
    request.lookback_hours = kLookbackHours;
    request.topics = {};
    request.max_items = kMaxItems;
    auto gathering = client.gatherNews(request);
    auto result = co_await std::move(gathering);
    if (!self)
        co_return;

    if (result) {
        QMap<QString, NewsGatherResult> byMarket = m_news.newsByMarket;
        byMarket.insert(market, std::move(*result));
        assignAlways(Field::newsByMarket, m_news.newsByMarket, std::move(byMarket));
        const QDateTime now = m_clock->now();
        assign(Field::newsLastRefresh, m_news.newsLastRefresh, std::optional<QDateTime>(now));
        // The countdown belongs to a loop that still runs.
        if (!cancel.isCancelled())
            assign(Field::newsNextRefreshAt, m_news.newsNextRefreshAt,
                   std::optional<QDateTime>(now.addMSecs(m_timing.newsInterval.count())));
        assign(Field::newsRefreshFailed, m_news.newsRefreshFailed, false);
        assign(Field::lastError, m_conn.lastError, std::nullopt);
        auto loading = loadNewsState();
        co_await std::move(loading);
        if (!self)
            co_return;
    } else if (!result.error().isCancellation()) {
        assign(Field::newsRefreshFailed, m_news.newsRefreshFailed, true);
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(result.error().message()));
    }
    // Whichever gather ends first lowers both flags.
    assign(Field::newsBusy, m_news.newsBusy, false);
    assign(Field::newsRefreshing, m_news.newsRefreshing, false);
}

QCoro::Task<> AppState::loadNewsState()
{
    QPointer<AppState> self(this);
    if (!m_client)
        co_return;
    const BridgeClient client = *m_client;
    auto loading = client.newsState();
    auto reply = co_await std::move(loading);
    if (!self || !reply)
        co_return;
    assignAlways(Field::newsState, m_news.newsState, std::optional<NewsStatePayload>(std::move(*reply)));
}

std::optional<NewsGatherResult> AppState::newsResult(const QString &market) const
{
    const auto it = m_news.newsByMarket.constFind(market);
    if (it == m_news.newsByMarket.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<> AppState::selectNewsMarket(QString market)
{
    assign(Field::activeNewsMarket, m_news.activeNewsMarket, market);
    const std::optional<NewsGatherResult> cached = newsResult(market);
    if (cached) {
        const double age = double(m_clock->now().toMSecsSinceEpoch()) / 1000.0 - cached->asOf;
        if (age < kFreshSeconds)
            co_return;
    }
    auto gathering = refreshNews(std::move(market), cached.has_value());
    co_await std::move(gathering);
}

void AppState::startNewsAutoRefresh()
{
    if (m_conn.newsAutoTask)
        m_conn.newsAutoTask->cancel.cancel();
    const TaskHandle handle{++m_nextTaskId, CancelSource()};
    assign(Field::newsAutoTask, m_conn.newsAutoTask, std::optional<TaskHandle>(handle));
    // The loop owns itself: it ends at its next check once the handle's source fires.
    [[maybe_unused]] auto loop = runNewsAutoRefresh(handle.cancel.token());
}

void AppState::stopNewsAutoRefresh()
{
    assign(Field::newsNextRefreshAt, m_news.newsNextRefreshAt, std::nullopt);
    if (!m_conn.newsAutoTask)
        return;
    CancelSource source = m_conn.newsAutoTask->cancel;
    assign(Field::newsAutoTask, m_conn.newsAutoTask, std::nullopt);
    source.cancel();
}

void AppState::setActiveNewsMarket(QString market)
{
    assign(Field::activeNewsMarket, m_news.activeNewsMarket, std::move(market));
}

QCoro::Task<> AppState::runNewsAutoRefresh(CancelToken cancel)
{
    QPointer<AppState> self(this);
    // Counts the cores that come up (or back after a restart) while the loop runs, so that one that comes while a
    // gather is on its way is not waited a period for either.
    QObject watch;
    quint64 coresUp = 0;
    QObject::connect(this, &AppState::changed, &watch, [this, &coresUp](Field field) {
        if (field == Field::client && m_client)
            ++coresUp;
    });
    while (self && !cancel.isCancelled()) {
        const quint64 upBefore = coresUp;
        // Without a core (the page opened while it starts) there is nothing to gather and nothing failed: the page
        // shows the core's state, and the wire opens as soon as the core runs.
        if (m_client) {
            const QString market = m_news.activeNewsMarket;
            const bool background = m_news.newsByMarket.contains(market);
            auto gathering = gatherNews(market, background, cancel);
            co_await std::move(gathering);
            if (!self || cancel.isCancelled())
                co_return;
            if (coresUp != upBefore)
                continue;
        }
        // The pause ends early when the loop is cancelled, so a page that leaves stops it at once, and when a core
        // comes up, so the wire does not wait a period for it.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(m_timing.newsInterval);
        QObject::connect(cancel.signal(), &CancelSignal::cancelled, &timer, [&timer] { timer.start(0); });
        QObject::connect(this, &AppState::changed, &timer, [this, &timer](Field field) {
            if (field == Field::client && m_client)
                timer.start(0);
        });
        co_await timer;
    }
}

QCoro::Task<bool> AppState::setNewsFeedEnabled(QString url, bool enabled)
{
    QPointer<AppState> self(this);
    if (!m_client)
        co_return false;
    const BridgeClient client = *m_client;
    auto switching = client.setNewsFeed(std::move(url), enabled);
    auto reply = co_await std::move(switching);
    if (!self)
        co_return false;
    if (!reply) {
        // Shown even when cancelled: the switch the user asked for did not happen.
        assign(Field::lastError, m_conn.lastError, std::optional<QString>(reply.error().message()));
        co_return false;
    }
    if (!*reply)
        co_return false;
    auto loading = loadNewsState();
    co_await std::move(loading);
    co_return true;
}

void AppState::setNewsResultForTesting(const QString &market, NewsGatherResult result)
{
    QMap<QString, NewsGatherResult> byMarket = m_news.newsByMarket;
    byMarket.insert(market, std::move(result));
    assignAlways(Field::newsByMarket, m_news.newsByMarket, std::move(byMarket));
}

} // namespace quorvanta
