/*
 * Turns gathered results, feed rows and the time into the texts, colours and choices that the news
 * page draws. No function keeps state between calls, and those that depend on the time take it as
 * an argument, so the same input gives the same output. The caption comes as a pair: one function
 * writes it, the other predicts its next change and checks itself against the first, so their
 * rounding must change together. Status words are matched exactly, and a word that is not
 * recognised falls through to the last return.
 */
#include "pages/news/NewsRules.h"

#include "app/kit/IndiaTime.h"
#include "model/JsonReader.h"
#include "model/SafeExternalURL.h"

#include <QHostAddress>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace quorvanta::NewsRules {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kDash = u"—"_s;

// " ago" follows an age only when it is a count of minutes, hours or days.
QString withAgo(const QString &age)
{
    return (age == u"just now"_s || age == kDash) ? age : age + u" ago"_s;
}

double epochSeconds(const QDateTime &date)
{
    // Dividing as a double keeps the milliseconds (1500 ms is 1.5), which the caption's change
    // times need.
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

QList<Market> markets()
{
    // NewsView pairs its chips with this list by index, so the order must be the same on every
    // call.
    return {{u"india"_s, u"India"_s}, {u"macro"_s, u"Macro"_s}, {u"risk"_s, u"World risk"_s}};
}

QString normalizedMarket(const QString &stored)
{
    for (const Market &m : markets()) {
        // The match is case-sensitive: "Macro" is not "macro" and reads as "india".
        if (m.key == stored)
            return stored;
    }
    return u"india"_s;
}

WireStatus wireStatus(const std::optional<NewsGatherResult> &result, bool refreshFailed)
{
    // A failed refresh counts only while there is no result; afterwards the label follows the
    // result's freshness alone.
    if (!result)
        return refreshFailed ? WireStatus{u"OFFLINE"_s, ThemeColor::down, false}
                             : WireStatus{u"CONNECTING"_s, ThemeColor::inkMuted, false};
    if (result->freshness == u"fresh"_s)
        return {u"LIVE"_s, ThemeColor::up, true};
    if (result->freshness == u"recent"_s)
        return {u"DELAYED"_s, ThemeColor::warn, false};
    return {u"STALE"_s, ThemeColor::inkMuted, false};
}

QString refreshCaption(bool refreshing, std::optional<double> resultAsOf, const std::optional<QDateTime> &lastRefresh,
                       const std::optional<QDateTime> &nextRefreshAt, const QDateTime &now)
{
    if (refreshing)
        return u"refreshing…"_s;
    // The result's own time wins over the last refresh, even when the refresh is later.
    std::optional<double> last = resultAsOf;
    if (!last && lastRefresh)
        last = epochSeconds(*lastRefresh);
    QString text;
    // Without the finite check a NaN time would come out of std::max as 0 and read "updated 0s
    // ago".
    if (!last || !std::isfinite(*last)) {
        text = u"awaiting first fetch"_s;
    } else {
        // A time ahead of the clock counts as age 0 rather than a negative number.
        const double age = std::max(0.0, epochSeconds(now) - *last);
        if (age < 60)
            text = u"updated "_s + QString::number(qint64(age)) + u"s ago"_s;
        else
            text = u"updated "_s + withAgo(IndiaTime::ageSinceEpochLabel(now, *last));
    }
    if (nextRefreshAt) {
        // Fractions are cut, so 17.8 seconds left reads "next in 17s"; a moment already past reads
        // 0.
        const double left = std::max(0.0, epochSeconds(*nextRefreshAt) - epochSeconds(now));
        text += u" · next in "_s + QString::number(qint64(left)) + u"s"_s;
    }
    return text;
}

std::optional<QDateTime> refreshCaptionChangesAt(bool refreshing, std::optional<double> resultAsOf,
                                                 const std::optional<QDateTime> &lastRefresh,
                                                 const std::optional<QDateTime> &nextRefreshAt, const QDateTime &now)
{
    // "refreshing…" does not vary with time, and without a valid time there is nothing to count
    // from.
    if (refreshing || !now.isValid())
        return std::nullopt;
    std::optional<double> last = resultAsOf;
    if (!last && lastRefresh)
        last = epochSeconds(*lastRefresh);
    const double nowSeconds = epochSeconds(now);
    std::optional<double> at; // seconds since 1970
    const auto earliest = [&at](double seconds) {
        if (!at || seconds < *at)
            at = seconds;
    };
    if (last && std::isfinite(*last) && *last > 0) {
        // The age counts whole seconds for a minute, then whole minutes, hours and days.
        const double age = nowSeconds - *last;
        // The caption holds a future time at "0s", so its first change comes when the real age
        // reaches 1 second.
        if (age < 0) {
            earliest(*last + 1);
        } else {
            // The unit is the step in which the text moves at this age. Age 12.4 has unit 1 and
            // changes at 13; age 150 has unit 60 and changes at 180.
            const double unit = age < 60 ? 1 : age < 3600 ? 60 : age < 86400 ? 3600 : 86400;
            earliest(*last + (std::floor(age / unit) + 1) * unit);
        }
    }
    if (nextRefreshAt) {
        // The countdown shows the whole seconds left: one fewer as soon as the time left drops below them.
        const double left = epochSeconds(*nextRefreshAt) - nowSeconds;
        // With 17.8 seconds left the text says 17, and still does at exactly 17.000. The extra
        // millisecond brings the time left to 16.999, which reads 16.
        if (left >= 1) // under a second it reads 0 until the gather
            earliest(epochSeconds(*nextRefreshAt) - std::floor(left) + 0.001);
    }
    if (!at)
        return std::nullopt;
    // Rounded up, since a moment rounded down could come before the change it announces.
    QDateTime next = QDateTime::fromMSecsSinceEpoch(qint64(std::ceil(*at * 1000)), now.timeZone());
    // The answer must lie after now, or a caller waiting for it would wake at once without
    // progress.
    if (next <= now)
        next = now.addMSecs(1);
    // A moment worked out in fractions of seconds may fall a millisecond short of the text's own arithmetic.
    const QString shown = refreshCaption(refreshing, resultAsOf, lastRefresh, nextRefreshAt, now);
    // Compares the real captions and moves on by up to three milliseconds; the limit ends the
    // search even if the text still has not changed.
    for (int i = 0; i < 3 && refreshCaption(refreshing, resultAsOf, lastRefresh, nextRefreshAt, next) == shown; ++i)
        next = next.addMSecs(1);
    return next;
}

QString gatherButtonName(const QString &caption)
{
    // These captions must match the ones given to NewsView's gather buttons, including those from
    // notices(); another caption only gets " news" added.
    if (caption == u"Retry"_s)
        return u"Retry the news gather"_s;
    if (caption == u"Re-fetch"_s)
        return u"Re-fetch the stale news"_s;
    if (caption == u"Retry sources"_s)
        return u"Retry the news sources that failed"_s;
    if (caption == u"Gather now"_s)
        return u"Gather news now"_s;
    return caption + u" news"_s;
}

QString thumbnailsHelp(bool on)
{
    return on ? u"Thumbnails on — loading an image reveals your IP to that publisher's CDN. Click to disable."_s
              : u"Thumbnails off — click to enable image loading."_s;
}

QString lookbackLabel(double hours)
{
    if (!std::isfinite(hours))
        return kDash;
    // Up to 48 the hours are cut, so 36.9 gives "36h". Above that the days are rounded: 60 / 24 is
    // 2.5 and gives "3d".
    if (hours <= 48) {
        const std::optional<qint64> whole = truncatedInt64(hours);
        return whole ? QString::number(*whole) + u'h' : kDash;
    }
    const std::optional<qint64> days = truncatedInt64(std::round(hours / 24.0));
    return days ? QString::number(std::max<qint64>(1, *days)) + u'd' : kDash;
}

QString stripLabel(qint64 coverage, double lookbackHours)
{
    return QString::number(coverage) + u" stories · "_s + lookbackLabel(lookbackHours);
}

QString headlinesTitle(qsizetype stories)
{
    return u"Headlines  ·  "_s + QString::number(stories);
}

QString chipAccessibleValue(const std::optional<NewsGatherResult> &result)
{
    return result ? u"Feed "_s + result->freshness : u"No data yet"_s;
}

QString sourcesLine(const QList<NewsFeedRow> &feeds)
{
    if (feeds.isEmpty())
        return {};
    QStringList names;
    for (const NewsFeedRow &f : feeds)
        names << f.name;
    return u"Sources: "_s + names.join(u" · "_s);
}

QStringList freshnessKeys()
{
    // The coverage strip draws its bars in this order, and only for these words.
    return {u"fresh"_s, u"recent"_s, u"stale"_s, u"unknown"_s};
}

QMap<QString, int> freshnessCounts(const QList<NewsItem> &items)
{
    QMap<QString, int> counts;
    // Starting each key at 0 gives a word without stories its entry; a word outside the list gets
    // an entry of its own below.
    for (const QString &key : freshnessKeys())
        counts.insert(key, 0);
    for (const NewsItem &item : items)
        ++counts[item.freshness];
    return counts;
}

int freshnessTotal(const QList<NewsItem> &items)
{
    // At least 1, so an empty list can still serve as a divisor.
    return std::max<int>(1, int(items.size()));
}

double barFactor(int count, int total)
{
    // The floor keeps a bar visible at small counts: 1 of 20 is 0.05 and becomes 0.12, while 3 of
    // 10 stays 0.3.
    return std::max(double(count) / double(std::max(1, total)), 0.12);
}

ThemeColor freshnessColor(const QString &word)
{
    if (word == u"fresh"_s)
        return ThemeColor::ink;
    if (word == u"recent"_s)
        return ThemeColor::inkSecondary;
    return ThemeColor::inkMuted;
}

ThemeColor healthColor(const QString &health)
{
    if (health == u"ok"_s)
        return ThemeColor::up;
    if (health == u"failing"_s)
        return ThemeColor::down;
    return ThemeColor::inkMuted;
}

QList<NewsFeedRow> marketFeeds(const std::optional<NewsStatePayload> &state, const QString &market)
{
    QList<NewsFeedRow> out;
    if (!state)
        return out;
    for (const NewsFeedRow &feed : state->feeds) {
        // Disabled feeds are left out, and the rest keep the order of the state.
        if (feed.category == market && feed.enabled)
            out << feed;
    }
    return out;
}

QString feedHealthSummary(const NewsFeedRow &feed, const QDateTime &now)
{
    if (feed.health == u"ok"_s)
        return feed.name + u": healthy"_s;
    if (feed.health == u"failing"_s) {
        // The most specific reason wins: the error, then the status, then a fixed word.
        const QString reason = feed.lastError ? *feed.lastError : feed.lastStatus ? *feed.lastStatus : u"unreachable"_s;
        const QString head = feed.name + u": failing ("_s + reason + u") — "_s;
        if (!feed.lastOkAt)
            return head + u"never succeeded"_s;
        // This part ages with the clock, so the strip refreshes a failing feed's tooltip as time
        // passes.
        return head + u"last good "_s + withAgo(IndiaTime::ageSinceEpochLabel(now, *feed.lastOkAt));
    }
    return feed.name + u": not fetched yet"_s;
}

QList<Notice> notices(const NewsGatherResult &result)
{
    QList<Notice> out;
    // The two checks are independent, so a result can give both notices, this one first.
    if (result.freshness == u"stale"_s || result.freshness == u"unknown"_s) {
        out << Notice{u"news.notice.stale"_s, u"clock.badge.exclamationmark"_s, ThemeColor::warn,
                      u"Best available data is "_s + result.freshness
                          + u" — treat as uncertain context, not live tape."_s,
                      u"Re-fetch"_s};
    }
    if (!result.providersFailed.isEmpty()) {
        out << Notice{u"news.notice.failed"_s, u"antenna.radiowaves.left.and.right.slash"_s, ThemeColor::down,
                      result.providersFailed.join(u", "_s) + u" failed to respond — showing the remaining coverage."_s,
                      u"Retry sources"_s};
    }
    return out;
}

QString signalCountText(qint64 count)
{
    // 0 and 1 give an empty text, for which the signal chip adds no count label.
    return count >= 2 ? u"×"_s + QString::number(count) : QString();
}

DigestBullet parseDigestBullet(const QString &bullet)
{
    // Peels the marker off the front, then the source off the end. "[1] Rates held (Wire)" gives
    // marker "1", text "Rates held" and source "Wire"; a bullet with neither keeps "•" and its
    // whole text.
    DigestBullet out{u"•"_s, bullet, QString()};
    const auto trimBlanks = [](const QString &text) {
        qsizetype start = 0;
        qsizetype end = text.size();
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
        while (start < end && blank(text[start]))
            ++start;
        while (end > start && blank(text[end - 1]))
            --end;
        return text.mid(start, end - start);
    };
    if (out.text.startsWith(u'[')) {
        const qsizetype close = out.text.indexOf(u']');
        // An opening bracket that is never closed stays in the text.
        if (close >= 0) {
            out.marker = out.text.mid(1, close - 1);
            out.text = trimBlanks(out.text.mid(close + 1));
        }
    }
    // The last parenthesis is taken, so "Cuts (maybe) (Wire)" keeps "(maybe)" in its text.
    const qsizetype open = out.text.lastIndexOf(u'(');
    if (open >= 0 && out.text.endsWith(u')')) {
        // The 2 drops both parentheses: "Rates held (Wire)" has 17 characters with "(" at 11,
        // leaving 4 for "Wire".
        out.source = out.text.mid(open + 1, out.text.size() - open - 2);
        out.text = trimBlanks(out.text.left(open));
    }
    return out;
}

QStringList topThemes(const QStringList &bullets)
{
    // A shorter list comes back whole, and an empty one makes the view leave out the section.
    return bullets.mid(0, 3);
}

bool hasSignals(const NewsSignals &signals)
{
    return !signals.catalysts.isEmpty() || !signals.risks.isEmpty() || !signals.conflicts.isEmpty();
}

Body body(const std::optional<NewsGatherResult> &result, bool newsBusy)
{
    // A result outranks the busy flag, so stories stay on screen during a later gather; the
    // placeholder shows only before the first result.
    if (result)
        return result->coverage < 1 ? Body::empty : Body::content;
    return newsBusy ? Body::loading : Body::panel;
}

QString emptyMessage(double lookbackHours)
{
    return u"No stories in the last "_s + lookbackLabel(lookbackHours) + u" for this market."_s;
}

Panel panel(StateConn connection, const std::optional<QString> &lastError, bool refreshFailed)
{
    // NewsView rebuilds the panel only when its title or text changes, so states that differ in
    // their action need different titles, as they have here.
    Panel p;
    switch (connection) {
    case StateConn::disconnected:
        p.symbol = u"bolt.horizontal.circle"_s;
        p.title = u"Core not connected"_s;
        p.message = lastError ? *lastError : u"The local core is offline. The wire opens automatically once it connects."_s;
        p.action = Panel::Action::restart;
        break;
    case StateConn::connecting:
        p.art = Panel::Art::spinner;
        p.title = u"Starting the core…"_s;
        break;
    case StateConn::connected:
        p.art = Panel::Art::spinner;
        p.title = refreshFailed ? u"The wire could not be reached."_s : u"Opening the wire…"_s;
        // The error goes below the title as a detail, and only after a failed refresh; while the
        // wire is merely opening it stays hidden.
        if (refreshFailed && lastError)
            p.detail = *lastError;
        p.action = Panel::Action::gather;
        break;
    case StateConn::exhausted:
        p.symbol = u"exclamationmark.triangle"_s;
        p.symbolColor = ThemeColor::down;
        p.title = u"The core gave up restarting"_s;
        p.message = lastError ? *lastError : u"Three consecutive short runs. Fix the reported error and restart."_s;
        p.action = Panel::Action::restartProminent;
        break;
    }
    return p;
}

QString outletText(qint64 sourceCount)
{
    return sourceCount >= 2 ? u"×"_s + QString::number(sourceCount) + u" outlets"_s : QString();
}

QString cardAge(const NewsItem &item, const QDateTime &now)
{
    // Without a publishing time the card shows the freshness word in place of an age.
    if (item.publishedAt)
        return IndiaTime::ageSinceEpochLabel(now, *item.publishedAt);
    return item.freshness;
}

QString cardInitial(const QString &source)
{
    if (source.isEmpty())
        return {};
    // Cuts at a grapheme boundary, because a single QChar could split a surrogate pair or lose a
    // combining accent.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, source);
    const qsizetype end = graphemes.toNextBoundary();
    return source.left(end > 0 ? end : 1).toUpper();
}

QString badgeName(const NewsItem &item)
{
    return item.source.isEmpty() ? item.provider : item.source;
}

QString cardTooltip(const NewsItem &item)
{
    return u"Open "_s + (item.source.isEmpty() ? u"story"_s : item.source) + u" in browser"_s;
}

QStringList cardKeywords(const NewsItem &item)
{
    return item.matchedKeywords.mid(0, 4);
}

std::optional<QUrl> thumbnailURL(const NewsItem &item, bool showThumbnails)
{
    if (!showThumbnails || !item.imageUrl)
        return std::nullopt;
    const QUrl parsed(*item.imageUrl, QUrl::StrictMode);
    if (parsed.isValid() && parsed.scheme().compare(u"http"_s, Qt::CaseInsensitive) == 0) {
        const QString host = parsed.host();
        // A host name does not parse as an address, so besides "localhost" only numeric loopback
        // hosts keep plain http; other links go through safeExternalURL.
        if (host == u"localhost"_s || QHostAddress(host).isLoopback())
            return parsed;
    }
    return safeExternalURL(item.imageUrl);
}

std::optional<QUrl> storyURL(const NewsItem &item)
{
    return safeExternalURL(item.url);
}

GridColumns gridColumns(double width, double spacing)
{
    constexpr double minWidth = 300;
    constexpr double maxWidth = 460;
    // Written as a negation so that NaN is caught along with zero and negative widths.
    if (!(width > 0))
        return {1, 0};
    // n columns have n - 1 gaps, hence the spacing added on both sides. Width 1000 with spacing 12
    // gives 1012 / 312, so 3 columns of about 325.
    const int count = std::max(1, int(std::floor((width + spacing) / (minWidth + spacing))));
    const double each = (width - (count - 1) * spacing) / count;
    // One column may be narrower than the minimum: width 250 gives 250. Width 600 also fits one,
    // cut to 460.
    return {count, std::min(maxWidth, each)};
}

} // namespace quorvanta::NewsRules
