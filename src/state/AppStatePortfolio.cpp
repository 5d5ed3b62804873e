// The portfolio and its markets through the core: the overview, price charts and levels, trade activity, the
// activity sync per venue, the CSV import, and the core forgetting portfolio keys. Each call keeps the client
// it started with.

#include "state/AppState.h"

#include "state/ChangedReply.h"

namespace quorvanta {

namespace {

// The core's warnings a partial import's message quotes; the rest are counted.
constexpr qsizetype kQuotedImportWarnings = 5;

// The rows of a CSV text under its header: the lines that hold anything, the first of them aside.
qsizetype csvRowsUnderHeader(const QString &csv)
{
    qsizetype lines = 0;
    for (const QStringView line : QStringView(csv).split(u'\n')) {
        if (!line.trimmed().isEmpty())
            ++lines;
    }
    return std::max<qsizetype>(lines - 1, 0);
}

// What an import the core took says: its count, and where it skipped rows, how many and why in its own words.
QString importedMessage(const QString &csv, qint64 imported, const QStringList &warnings)
{
    QString message = QStringLiteral("Imported ") + QString::number(imported) + QStringLiteral(" holding(s).");
    if (warnings.isEmpty())
        return message;
    if (const qint64 skipped = qint64(csvRowsUnderHeader(csv)) - imported; skipped > 0)
        message += QStringLiteral(" ") + QString::number(skipped) + QStringLiteral(" row(s) skipped:");
    message += u' ' + warnings.first(std::min(warnings.size(), kQuotedImportWarnings)).join(u' ');
    if (warnings.size() > kQuotedImportWarnings)
        message += QStringLiteral(" And %1 more.").arg(warnings.size() - kQuotedImportWarnings);
    return message;
}

} // namespace

QCoro::Task<> AppState::loadPortfolioOverview(bool background)
{
    if (!m_client)
        co_return;
    // Checked and set with no await between: two overview loads never overlap, and a second is dropped.
    if (m_portfolio.overviewInFlight)
        co_return;
    assign(Field::overviewInFlight, m_portfolio.overviewInFlight, true);
    if (!background)
        assign(Field::overviewBusy, m_portfolio.overviewBusy, true);

    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    // Polled every second in market hours, megabytes at a time: the reply is received, digested and decoded on
    // the network thread, and one equal to the last is not decoded or applied again.
    const QByteArray last = m_portfolio.portfolioOverview ? m_portfolio.overviewDigest : QByteArray();
    // What the page derives from a new overview is worked out there too, against the overview it replaces.
    ReplyDerivation<PortfolioOverview> derive;
    if (m_overviewDerivation) {
        derive = [derivation = m_overviewDerivation,
                  previous = m_portfolio.portfolioOverview ? m_portfolio.portfolioOverview->holdings
                                                           : QList<EnrichedHolding>()](const PortfolioOverview &next) {
            return derivation(next, previous);
        };
    }
    // With the market closed the core answers with the same holdings every time, made again at a later "as_of":
    // such a reply moves the time the prices are as of, and nothing is decoded or shown again.
    auto fetch = fetchIfChanged<PortfolioOverview>(client, ControlOperation::portfolioOverview, last, {},
                                                   std::move(derive), QByteArrayLiteral("as_of"));
    auto reply = co_await std::move(fetch);
    if (!self)
        co_return;
    if (reply) {
        if (reply->value) {
            m_portfolio.overviewDigest = std::move(reply->digest);
            m_portfolio.overviewDerived = std::move(reply->derived);
            // The overview replaced is taken out first, so that assigning the new one frees nothing here: at
            // thousands of holdings it is tens of thousands of strings, which every live poll would free on the
            // window's thread.
            std::optional<PortfolioOverview> replaced;
            replaced.swap(m_portfolio.portfolioOverview);
            assignAlways(Field::portfolioOverview, m_portfolio.portfolioOverview,
                         std::optional<PortfolioOverview>(std::move(*reply->value)));
            // The derivation is held only while the change is announced. Both are let go on the decoder pool.
            ReplyDecoder::pool().start([replaced = std::move(replaced),
                                        derived = std::exchange(m_portfolio.overviewDerived, std::any())]() mutable {
                derived.reset();
                replaced.reset();
            });
        } else if (reply->stamp && m_portfolio.portfolioOverview && m_portfolio.portfolioOverview->asOf != *reply->stamp) {
            m_portfolio.portfolioOverview->asOf = *reply->stamp;
            Q_EMIT changed(Field::overviewAsOf);
        }
        assign(Field::overviewError, m_portfolio.overviewError, std::optional<QString>());
    } else if (!background) {
        assign(Field::overviewError, m_portfolio.overviewError, std::optional<QString>(reply.error().message()));
    }
    assign(Field::overviewInFlight, m_portfolio.overviewInFlight, false);
    if (!background)
        assign(Field::overviewBusy, m_portfolio.overviewBusy, false);
}

void AppState::setOverviewDerivation(const QObject *owner, OverviewDerivation derive)
{
    if (!owner || !derive) {
        clearOverviewDerivation(m_overviewDeriver);
        return;
    }
    if (owner != m_overviewDeriver) {
        clearOverviewDerivation(m_overviewDeriver);
        m_overviewDeriver = owner;
        // An owner that goes takes its derivation with it.
        m_overviewDeriverGone =
            connect(owner, &QObject::destroyed, this, [this, owner] { clearOverviewDerivation(owner); });
    }
    m_overviewDerivation = std::move(derive);
}

void AppState::clearOverviewDerivation(const QObject *owner)
{
    if (!owner || owner != m_overviewDeriver)
        return;
    disconnect(m_overviewDeriverGone);
    m_overviewDeriver = nullptr;
    m_overviewDerivation = nullptr;
}

void AppState::setPortfolioOverviewForTesting(std::optional<PortfolioOverview> overview)
{
    assignAlways(Field::portfolioOverview, m_portfolio.portfolioOverview, std::move(overview));
}

QCoro::Task<std::optional<ChartPayload>> AppState::loadMarketChart(ChartSubject subject, int rangeDays)
{
    if (!m_client)
        co_return std::nullopt;
    const BridgeClient client = *m_client;
    auto reply = co_await client.marketChart(subject, rangeDays);
    if (!reply)
        co_return std::nullopt;
    co_return std::move(*reply);
}

QCoro::Task<std::optional<PriceLevels>> AppState::loadPriceLevels(EnrichedHolding holding, int recentDays)
{
    if (!m_client)
        co_return std::nullopt;
    const BridgeClient client = *m_client;
    const QString symbol = holding.chartTicker.value_or(holding.symbol);
    const QString exchange = holding.exchange.value_or(QString());
    const QString venue = holding.venue.value_or(QString());
    const QString currency = holding.chartCurrency ? *holding.chartCurrency : holding.currency.value_or(QString());
    auto reply = co_await client.priceLevels(symbol, exchange, venue, currency, recentDays);
    if (!reply)
        co_return std::nullopt;
    co_return std::move(*reply);
}

QCoro::Task<std::optional<ActivityResponse>> AppState::loadActivityPage(int limit, int offset)
{
    if (!m_client)
        co_return std::nullopt;
    const BridgeClient client = *m_client;
    auto reply = co_await client.portfolioActivity(limit, offset);
    if (!reply)
        co_return std::nullopt;
    co_return std::move(*reply);
}

QCoro::Task<> AppState::syncActivity()
{
    if (!m_client)
        co_return;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;

    QStringList venues;
    if (m_portfolio.portfolioSnapshot && m_portfolio.portfolioSnapshot->venues)
        venues = *m_portfolio.portfolioSnapshot->venues;
    venues.removeAll(QStringLiteral("manual"));

    // One venue at a time; a venue that fails adds nothing and the others still sync.
    QStringList warnings;
    for (const QString &venue : std::as_const(venues)) {
        const auto reply = co_await client.syncActivity(venue);
        if (!self)
            co_return;
        if (reply && reply->warnings)
            warnings += *reply->warnings;
    }
    const std::optional<QString> joined =
        warnings.isEmpty() ? std::nullopt : std::optional<QString>(warnings.join(QStringLiteral(" \u00B7 ")));
    assign(Field::activityWarning, m_portfolio.activityWarning, joined);
}

QCoro::Task<bool> AppState::importHoldingsCSV(QString csv, QString label)
{
    if (!m_client)
        co_return false;
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    assign(Field::portfolioBusy, m_portfolio.portfolioBusy, true);

    // The text goes out as it is; the core parses and checks it.
    const auto reply = co_await client.importCSV(csv, label);
    if (!self)
        co_return false;
    // Only this import's own answer says whether it succeeded; an earlier success message never does.
    bool imported = false;
    if (!reply) {
        m_portfolio.portfolioSyncPartial = false;
        assign(Field::portfolioSyncMessage, m_portfolio.portfolioSyncMessage, std::optional<QString>());
        setLastError(reply.error().message());
    } else {
        imported = reply->ok;
        if (reply->ok) {
            // Rows the core skipped make the import a partial one, told as such with the core's reasons.
            const QStringList warnings = reply->warnings.value_or(QStringList());
            m_portfolio.portfolioSyncPartial = !warnings.isEmpty();
            const QString message = importedMessage(csv, reply->imported.value_or(0), warnings);
            assign(Field::portfolioSyncMessage, m_portfolio.portfolioSyncMessage, std::optional<QString>(message));
            setLastError(std::nullopt);
        } else {
            m_portfolio.portfolioSyncPartial = false;
            assign(Field::portfolioSyncMessage, m_portfolio.portfolioSyncMessage, std::optional<QString>());
            setLastError(reply->error.value_or(QStringLiteral("Import failed.")));
        }
        auto reload = loadPortfolioState();
        co_await std::move(reload);
        if (!self)
            co_return imported;
    }
    assign(Field::portfolioBusy, m_portfolio.portfolioBusy, false);
    co_return imported;
}

QCoro::Task<bool> AppState::dropRuntimeKeys(QStringList keys)
{
    if (!m_client)
        co_return true; // no core holds them
    QPointer<AppState> self(this);
    const BridgeClient client = *m_client;
    const QList<BridgeClient::RuntimeConfigBlock> set;
    const QMap<QString, QStringList> drop{{QStringLiteral("portfolio"), keys}};
    const auto dropped = co_await client.updateRuntimeConfig(set, drop);
    if (dropped)
        co_return true;
    if (self)
        log(AppLogCategory::error, QStringLiteral("runtime.drop.failed"), dropped.error().message());
    co_return false;
}

} // namespace quorvanta
