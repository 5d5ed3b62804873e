// The news page's rules, from the examples and boundaries of the page's own description: the wire status and
// refresh caption, lookback labels, feed health, freshness counts, digest parsing, notices, bodies, the state
// panel, the card's texts, thumbnail links and the grid's columns.

#include <pages/news/NewsRules.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvanta;
using namespace quorvanta::NewsRules;

namespace {

// The same instant is held twice, as a QDateTime for the rules that take a clock and as epoch
// seconds for payload fields such as asOf. The two numbers must change together, or each age
// expected below shifts by their difference.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'765'526'500);
const double kNowSecs = 1'765'526'500;

// Gives a gather stamped exactly at kNow. Coverage defaults to a non-zero value because zero
// selects the empty body, so only the cases about coverage need to pass it.
NewsGatherResult result(const QString &freshness, qint64 coverage = 5)
{
    NewsGatherResult r;
    r.freshness = freshness;
    r.coverage = coverage;
    r.asOf = kNowSecs;
    return r;
}

NewsItem item(const QString &freshness)
{
    NewsItem i;
    i.freshness = freshness;
    return i;
}

// The optionals matter here: leaving an argument out gives an absent value, while passing
// QString() or 0 gives a present value that is empty or zero. The health summary words these
// differently, so the two must not be swapped.
NewsFeedRow feed(const QString &health, std::optional<QString> error = std::nullopt,
                 std::optional<QString> status = std::nullopt, std::optional<double> lastOk = std::nullopt)
{
    NewsFeedRow f;
    f.name = QStringLiteral("Mint");
    f.health = health;
    f.lastError = std::move(error);
    f.lastStatus = std::move(status);
    f.lastOkAt = lastOk;
    return f;
}

} // namespace

// A result in hand outranks a failed fetch: the row with a fresh result and failed set still
// expects LIVE. The failed flag decides only between OFFLINE and CONNECTING, when there is no
// result at all.
TEST(NewsRules, WireStatusFirstMatchWins)
{
    struct Case
    {
        std::optional<NewsGatherResult> result;
        bool failed;
        WireStatus status;
    };
    // Freshness words are matched exactly. The capitalised "Fresh", the empty word and "unknown"
    // all fall through to STALE, and only LIVE sets the last member of the status.
    const Case cases[] = {
        {std::nullopt, true, {QStringLiteral("OFFLINE"), ThemeColor::down, false}},
        {std::nullopt, false, {QStringLiteral("CONNECTING"), ThemeColor::inkMuted, false}},
        {result(QStringLiteral("fresh")), true, {QStringLiteral("LIVE"), ThemeColor::up, true}},
        {result(QStringLiteral("recent")), false, {QStringLiteral("DELAYED"), ThemeColor::warn, false}},
        {result(QStringLiteral("stale")), false, {QStringLiteral("STALE"), ThemeColor::inkMuted, false}},
        {result(QStringLiteral("unknown")), false, {QStringLiteral("STALE"), ThemeColor::inkMuted, false}},
        {result(QString()), false, {QStringLiteral("STALE"), ThemeColor::inkMuted, false}},
        {result(QStringLiteral("Fresh")), false, {QStringLiteral("STALE"), ThemeColor::inkMuted, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wireStatus(c.result, c.failed), c.status) << c.status.label.toStdString();
}

TEST(NewsRules, RefreshCaption)
{
    // Builds a time relative to kNow in whole milliseconds, negative for the past. The cast drops
    // anything finer than a millisecond.
    const auto at = [](double secondsFromNow) { return kNow.addMSecs(qint64(secondsFromNow * 1000)); };
    struct Case
    {
        bool refreshing;
        std::optional<double> asOf;
        std::optional<QDateTime> last;
        std::optional<QDateTime> next;
        QString text;
    };
    // Refreshing hides both halves of the caption. Otherwise the age comes from asOf, or from the
    // last time when asOf is absent, and is cut down rather than rounded: 59.9 seconds reads 59s,
    // and 60 starts the minutes. An asOf of 0.0 counts as present but unusable, so it shows a dash
    // instead of "awaiting first fetch". Ages and countdowns below zero are held at 0s.
    const Case cases[] = {
        {true, kNowSecs - 12, std::nullopt, at(17), QStringLiteral("refreshing…")},
        {false, kNowSecs - 12, std::nullopt, at(17), QStringLiteral("updated 12s ago · next in 17s")},
        {false, kNowSecs - 59.9, std::nullopt, std::nullopt, QStringLiteral("updated 59s ago")},
        {false, kNowSecs - 60, std::nullopt, std::nullopt, QStringLiteral("updated 1m ago")},
        {false, kNowSecs - 240, std::nullopt, std::nullopt, QStringLiteral("updated 4m ago")},
        {false, kNowSecs + 100, std::nullopt, std::nullopt, QStringLiteral("updated 0s ago")},   // in the future
        {false, 0.0, std::nullopt, at(5), QStringLiteral("updated — · next in 5s")},             // asOf missing
        {false, std::nullopt, std::nullopt, at(30), QStringLiteral("awaiting first fetch · next in 30s")},
        {false, std::nullopt, at(-8), std::nullopt, QStringLiteral("updated 8s ago")},           // another market's gather
        {false, kNowSecs - 5, std::nullopt, at(-3), QStringLiteral("updated 5s ago · next in 0s")},
        {false, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("awaiting first fetch")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refreshCaption(c.refreshing, c.asOf, c.last, c.next, kNow), c.text);
}

// The caption's next change with the time alone, walked change by change: each moment given is the first at which
// the text differs (a millisecond before, it still reads as it did), so the clock wakes for nothing else.
TEST(NewsRules, RefreshCaptionChangesExactlyWhenItsTextDoes)
{
    const auto at = [](double secondsFromNow) { return kNow.addMSecs(qint64(secondsFromNow * 1000)); };
    struct Case
    {
        const char *name;
        std::optional<double> asOf;
        std::optional<QDateTime> last;
        std::optional<QDateTime> next;
        int changes; // walked
        std::optional<double> endsAfter; // seconds from now after which nothing changes; none: it goes on
    };
    // The first row's age and countdown turn over at different fractions of a second, so changes
    // come in unequal steps. The second row starts at 50s and needs ten changes to reach 1m; the
    // sixty left are at least a minute each, which carries it past the hour. The third stays at 0s
    // until it is a full second old, so its first change comes 3.5 seconds on. The last counts 4,
    // 3, 2, 1, 0 and reaches 0 just past 3.5 seconds, when less than a second remains.
    const Case cases[] = {
        {"a fraction of a second apart", kNowSecs - 12.37, std::nullopt, at(17.81), 60, std::nullopt},
        {"the age into minutes and hours", kNowSecs - 50.5, std::nullopt, std::nullopt, 70, std::nullopt},
        {"a gather stamped ahead of the clock", kNowSecs + 2.5, std::nullopt, std::nullopt, 5, std::nullopt},
        {"another market's gather", std::nullopt, at(-8.2), std::nullopt, 5, std::nullopt},
        {"only the countdown", std::nullopt, std::nullopt, at(4.5), 5, 3.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDateTime now = kNow;
        // Holds the text on screen at the simulated moment. Each pass compares against it and then
        // replaces it, so the walk moves from one change to the next without sampling the time
        // between.
        QString shown = refreshCaption(false, c.asOf, c.last, c.next, now);
        for (int i = 0; i < c.changes; ++i) {
            const std::optional<QDateTime> change = refreshCaptionChangesAt(false, c.asOf, c.last, c.next, now);
            // Once the countdown has run out, the rule must return no further change. The loop
            // then stops, since there is no moment left to step to. Rows without an end never
            // enter this branch and must produce all their changes.
            if (c.endsAfter && now >= at(*c.endsAfter)) {
                EXPECT_FALSE(change.has_value()) << shown.toStdString();
                break;
            }
            // An assertion that ends the test is needed here, because the lines below dereference
            // the value.
            ASSERT_TRUE(change.has_value()) << shown.toStdString();
            // The next change must lie strictly later. A rule that returned the current moment
            // would leave the walk standing still and, in a live timer, wake it again at once.
            ASSERT_GT(*change, now);
            // Together with the check after it, this pins the moment to the millisecond: one
            // millisecond earlier the old text still stands, and at the moment itself it has
            // changed. An answer that came late would fail here, one that came early would fail
            // below.
            EXPECT_EQ(refreshCaption(false, c.asOf, c.last, c.next, change->addMSecs(-1)), shown) << i;
            const QString next = refreshCaption(false, c.asOf, c.last, c.next, *change);
            EXPECT_NE(next, shown) << i << ": woken for nothing";
            now = *change;
            shown = next;
        }
    }
    // Past a minute the age counts minutes: a change comes a minute apart, not every second.
    const auto minute = refreshCaptionChangesAt(false, kNowSecs - 125, std::nullopt, std::nullopt, kNow);
    // The gather is 125 seconds old and reads 2m. It turns to 3m at 180 seconds, which is 55
    // seconds away.
    ASSERT_TRUE(minute.has_value());
    EXPECT_EQ(kNow.msecsTo(*minute), 55'000);
    // While a gather runs, or with nothing to count, nothing changes with the time.
    EXPECT_FALSE(refreshCaptionChangesAt(true, kNowSecs - 12, std::nullopt, at(17), kNow).has_value());
    EXPECT_FALSE(refreshCaptionChangesAt(false, std::nullopt, std::nullopt, std::nullopt, kNow).has_value());
    // Both halves are present here, yet neither can move: an asOf of zero reads as a dash whatever
    // the time, and a countdown already past stays at 0s.
    EXPECT_FALSE(refreshCaptionChangesAt(false, 0.0, std::nullopt, at(-1), kNow).has_value());
}

TEST(NewsRules, LookbackLabel)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Up to and including 48 the label is whole hours, cut down, so 6.9 gives 6h. Above 48 it is
    // days, rounded to the nearest with halves going up: 48.5 / 24 is about 2.02 and gives 2d, 60
    // / 24 is 2.5 and gives 3d, 1000 / 24 is about 41.7 and gives 42d. Values that are not finite
    // give a dash, and so does 1e300, which is finite but far beyond what an integer can hold;
    // converting it unchecked would be undefined behaviour.
    const std::pair<double, QString> cases[] = {
        {0, QStringLiteral("0h")},    {0.5, QStringLiteral("0h")},  {6.9, QStringLiteral("6h")},
        {24, QStringLiteral("24h")},  {48, QStringLiteral("48h")},  {48.5, QStringLiteral("2d")},
        {49, QStringLiteral("2d")},   {60, QStringLiteral("3d")},   {72, QStringLiteral("3d")},
        {84, QStringLiteral("4d")},   {1000, QStringLiteral("42d")}, {nan, QStringLiteral("—")},
        {inf, QStringLiteral("—")},   {-inf, QStringLiteral("—")},  {1e300, QStringLiteral("—")},
        {-1e300, QStringLiteral("—")},
    };
    for (const auto &[hours, label] : cases)
        EXPECT_EQ(lookbackLabel(hours), label) << hours;
    // The strip and the empty message embed the same lookback wording, so a change to the label's
    // format shows up in these texts too.
    EXPECT_EQ(stripLabel(40, 24), QStringLiteral("40 stories · 24h"));
    EXPECT_EQ(emptyMessage(24), QStringLiteral("No stories in the last 24h for this market."));
    EXPECT_EQ(headlinesTitle(25), QStringLiteral("Headlines  ·  25"));
}

TEST(NewsRules, FeedHealthSummary)
{
    struct Case
    {
        NewsFeedRow feed;
        QString text;
    };
    // For a failing feed the reason in brackets is the last error if present, then the last
    // status, then "unreachable". Presence decides, not content: an empty error still wins over
    // status 503 and leaves empty brackets. An absent last success reads "never succeeded", while
    // a stored 0 reads as a dash. A healthy feed ignores its old error, and health words other
    // than the exact "ok" and "failing" count as not fetched yet.
    const Case cases[] = {
        {feed(QStringLiteral("ok"), QStringLiteral("boom")), QStringLiteral("Mint: healthy")},
        {feed(QStringLiteral("failing"), QString(), QStringLiteral("503")), QStringLiteral("Mint: failing () — never succeeded")},
        {feed(QStringLiteral("failing"), std::nullopt, QStringLiteral("503")), QStringLiteral("Mint: failing (503) — never succeeded")},
        {feed(QStringLiteral("failing")), QStringLiteral("Mint: failing (unreachable) — never succeeded")},
        {feed(QStringLiteral("failing"), QStringLiteral("timeout"), std::nullopt, kNowSecs - 10),
         QStringLiteral("Mint: failing (timeout) — last good just now")},
        {feed(QStringLiteral("failing"), QStringLiteral("timeout"), std::nullopt, kNowSecs - 3 * 3600),
         QStringLiteral("Mint: failing (timeout) — last good 3h ago")},
        {feed(QStringLiteral("failing"), QStringLiteral("timeout"), std::nullopt, 0), QStringLiteral("Mint: failing (timeout) — last good —")},
        {feed(QStringLiteral("failing"), QStringLiteral("x"), std::nullopt, (kNowSecs - 120) * 1000),
         QStringLiteral("Mint: failing (x) — last good 2m ago")}, // milliseconds
        {feed(QStringLiteral("OK")), QStringLiteral("Mint: not fetched yet")},
        {feed(QStringLiteral("unknown")), QStringLiteral("Mint: not fetched yet")},
        {feed(QString()), QStringLiteral("Mint: not fetched yet")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(feedHealthSummary(c.feed, kNow), c.text);
    // The colour uses the same exact match as the summary: "OK" in capitals is neither good nor
    // bad and stays muted.
    EXPECT_EQ(healthColor(QStringLiteral("ok")), ThemeColor::up);
    EXPECT_EQ(healthColor(QStringLiteral("failing")), ThemeColor::down);
    EXPECT_EQ(healthColor(QStringLiteral("OK")), ThemeColor::inkMuted);
}

TEST(NewsRules, FreshnessCountsKeepUnlistedWordsInTheTotal)
{
    const QList<NewsItem> items{item(QStringLiteral("fresh")), item(QStringLiteral("fresh")), item(QStringLiteral("old")),
                                item(QString())};
    // Both the unlisted "old" and the empty word are in the list, to show that no item is dropped
    // from the total: two fresh, one old and one empty make 4.
    const QMap<QString, int> counts = freshnessCounts(items);
    EXPECT_EQ(counts.value(QStringLiteral("fresh")), 2);
    // QMap::value gives 0 for a key that is not there, so these checks hold whether or not the map
    // stores a zero entry for the word.
    EXPECT_EQ(counts.value(QStringLiteral("recent")), 0);
    EXPECT_EQ(counts.value(QStringLiteral("stale")), 0);
    EXPECT_EQ(counts.value(QStringLiteral("unknown")), 0);
    EXPECT_EQ(counts.value(QStringLiteral("old")), 1);
    EXPECT_EQ(freshnessTotal(items), 4);
    // Two of four items give a bar of 2 / 4, well above the floor, so the plain share is returned.
    EXPECT_DOUBLE_EQ(barFactor(counts.value(QStringLiteral("fresh")), 4), 0.5);
    // No items: total 1 and every bar at the 0.12 floor.
    EXPECT_EQ(freshnessTotal({}), 1);
    EXPECT_DOUBLE_EQ(barFactor(0, 1), 0.12);
    EXPECT_DOUBLE_EQ(barFactor(10, 10), 1.0);
    EXPECT_EQ(freshnessColor(QStringLiteral("fresh")), ThemeColor::ink);
    EXPECT_EQ(freshnessColor(QStringLiteral("recent")), ThemeColor::inkSecondary);
    EXPECT_EQ(freshnessColor(QStringLiteral("Fresh")), ThemeColor::inkMuted);
}

TEST(NewsRules, MarketFeedsAreEnabledFeedsOfTheMarketInOrder)
{
    NewsStatePayload state;
    // Captures the state by reference and appends to its feeds, so the order of the calls below is
    // the order the rule must preserve.
    auto add = [&](const QString &name, const QString &category, bool enabled) {
        NewsFeedRow f;
        f.name = name;
        f.url = name;
        f.category = category;
        f.enabled = enabled;
        state.feeds << f;
    };
    // A and D qualify. B differs only in its category and C only in being disabled, so each of the
    // two filters is tested by a feed that the other would let through.
    add(QStringLiteral("A"), QStringLiteral("india"), true);
    add(QStringLiteral("B"), QStringLiteral("macro"), true);
    add(QStringLiteral("C"), QStringLiteral("india"), false);
    add(QStringLiteral("D"), QStringLiteral("india"), true);
    const QList<NewsFeedRow> india = marketFeeds(state, QStringLiteral("india"));
    // Must stop the test on a wrong size, as the next lines index into the list.
    ASSERT_EQ(india.size(), 2);
    EXPECT_EQ(india[0].name, QStringLiteral("A"));
    EXPECT_EQ(india[1].name, QStringLiteral("D"));
    EXPECT_EQ(sourcesLine(india), QStringLiteral("Sources: A · D"));
    // Having no state at all is treated as having no feeds, and an empty list yields an empty line
    // without the "Sources:" prefix.
    EXPECT_TRUE(marketFeeds(std::nullopt, QStringLiteral("india")).isEmpty());
    EXPECT_EQ(sourcesLine({}), QString());
}

TEST(NewsRules, DigestBulletParsing)
{
    struct Case
    {
        QString bullet;
        DigestBullet parsed;
    };
    // The parsed parts are the marker, the text and the source. A closed bracket at the start
    // becomes the marker, even when empty; without one the marker is a bullet sign. Brackets at
    // the very end become the source, starting from the last opening one, so "A (x) and (y)" keeps
    // "(x)" in its text. An unclosed bracket, or one in mid-sentence, stays as text. The text is
    // trimmed but the source keeps its inner spaces, and markup passes through unchanged.
    const Case cases[] = {
        {QStringLiteral("[2] Banks rally (Wire A)"), {QStringLiteral("2"), QStringLiteral("Banks rally"), QStringLiteral("Wire A")}},
        {QStringLiteral("Crude eases"), {QStringLiteral("•"), QStringLiteral("Crude eases"), QString()}},
        {QStringLiteral("[1] Results beat estimates"), {QStringLiteral("1"), QStringLiteral("Results beat estimates"), QString()}},
        {QStringLiteral("Outlook (cautious"), {QStringLiteral("•"), QStringLiteral("Outlook (cautious"), QString()}},
        {QStringLiteral("[] Note"), {QString(), QStringLiteral("Note"), QString()}},
        {QStringLiteral("Gold (spot) steady"), {QStringLiteral("•"), QStringLiteral("Gold (spot) steady"), QString()}},
        {QStringLiteral("[4] (Wire B)"), {QStringLiteral("4"), QString(), QStringLiteral("Wire B")}},
        {QStringLiteral("[3 no close"), {QStringLiteral("•"), QStringLiteral("[3 no close"), QString()}},
        {QStringLiteral("[5]\t Tabs and spaces \t( Source )"), {QStringLiteral("5"), QStringLiteral("Tabs and spaces"), QStringLiteral(" Source ")}},
        {QStringLiteral("A (x) and (y)"), {QStringLiteral("•"), QStringLiteral("A (x) and"), QStringLiteral("y")}},
        {QStringLiteral("<b>bold</b> [link](http://x)"), {QStringLiteral("•"), QStringLiteral("<b>bold</b> [link]"), QStringLiteral("http://x")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseDigestBullet(c.bullet), c.parsed) << c.bullet.toStdString();
    const QStringList five{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    // The first three are kept in their given order; a shorter or empty list needs no padding.
    EXPECT_EQ(topThemes(five), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_TRUE(topThemes({}).isEmpty());
    // The count appears from 2 upwards. A single signal, like none, gives an empty string.
    EXPECT_EQ(signalCountText(3), QStringLiteral("×3"));
    EXPECT_EQ(signalCountText(2), QStringLiteral("×2"));
    EXPECT_EQ(signalCountText(1), QString());
    EXPECT_EQ(signalCountText(0), QString());
}

TEST(NewsRules, NoticesShowStaleDataAtAnyCoverage)
{
    struct Case
    {
        QString freshness;
        qint64 coverage;
        QStringList failed;
        QStringList messages;
    };
    // Only the exact words "stale" and "unknown" raise the uncertainty notice, and a coverage of 0
    // does not suppress it. Failed providers raise a separate notice with their names joined by
    // commas, even when the data is fresh. When both apply, the uncertainty notice comes first,
    // and the comparison of whole lists checks that order.
    const Case cases[] = {
        {QStringLiteral("unknown"), 5, {},
         {QStringLiteral("Best available data is unknown — treat as uncertain context, not live tape.")}},
        {QStringLiteral("stale"), 0, {},
         {QStringLiteral("Best available data is stale — treat as uncertain context, not live tape.")}},
        {QStringLiteral("recent"), 5, {}, {}},
        {QStringLiteral("Stale"), 5, {}, {}},
        {QStringLiteral("fresh"), 3, {QStringLiteral("A"), QStringLiteral("B")},
         {QStringLiteral("A, B failed to respond — showing the remaining coverage.")}},
        {QStringLiteral("stale"), 3, {QStringLiteral("A")},
         {QStringLiteral("Best available data is stale — treat as uncertain context, not live tape."),
          QStringLiteral("A failed to respond — showing the remaining coverage.")}},
    };
    for (const Case &c : cases) {
        NewsGatherResult r = result(c.freshness, c.coverage);
        r.providersFailed = c.failed;
        QStringList messages;
        for (const Notice &n : notices(r))
            messages << n.message;
        EXPECT_EQ(messages, c.messages) << c.freshness.toStdString();
    }
    // The loop above compares messages only, so the buttons are checked here, on a result that
    // raises both notices.
    NewsGatherResult both = result(QStringLiteral("stale"));
    both.providersFailed = {QStringLiteral("A")};
    const QList<Notice> n = notices(both);
    ASSERT_EQ(n.size(), 2);
    EXPECT_EQ(n[0].button, QStringLiteral("Re-fetch"));
    EXPECT_EQ(n[1].button, QStringLiteral("Retry sources"));
}

TEST(NewsRules, BodiesAndStatePanel)
{
    // The flag matters only while there is no result: it then chooses between the loading body and
    // the state panel.
    EXPECT_EQ(body(std::nullopt, true), Body::loading);
    EXPECT_EQ(body(std::nullopt, false), Body::panel);
    EXPECT_EQ(body(result(QStringLiteral("fresh"), 0), false), Body::empty); // coverage governs, items or not
    // With something covered, the content stays in place even though the flag is set, so a running
    // gather does not blank a page that already has stories.
    EXPECT_EQ(body(result(QStringLiteral("fresh"), 1), true), Body::content);

    using Conn = StateConn;
    using Action = Panel::Action;
    const QString err = QStringLiteral("boom");
    struct Case
    {
        Conn conn;
        std::optional<QString> error;
        bool failed;
        QString title;
        QString message;
        QString detail;
        Action action;
    };
    // Where the error text goes depends on the connection. When disconnected or exhausted it
    // replaces the default message; when connected and failed it goes into the detail, leaving the
    // message empty. While connecting, both the error and the failed flag are ignored and no
    // action is offered. Exhausted differs from disconnected in asking for the prominent restart.
    const Case cases[] = {
        {Conn::disconnected, std::nullopt, false, QStringLiteral("Core not connected"),
         QStringLiteral("The local core is offline. The wire opens automatically once it connects."), QString(), Action::restart},
        {Conn::disconnected, err, false, QStringLiteral("Core not connected"), err, QString(), Action::restart},
        {Conn::connecting, err, true, QStringLiteral("Starting the core…"), QString(), QString(), Action::none},
        {Conn::connected, std::nullopt, false, QStringLiteral("Opening the wire…"), QString(), QString(), Action::gather},
        {Conn::connected, err, true, QStringLiteral("The wire could not be reached."), QString(), err, Action::gather},
        {Conn::connected, std::nullopt, true, QStringLiteral("The wire could not be reached."), QString(), QString(), Action::gather},
        {Conn::exhausted, std::nullopt, false, QStringLiteral("The core gave up restarting"),
         QStringLiteral("Three consecutive short runs. Fix the reported error and restart."), QString(), Action::restartProminent},
        {Conn::exhausted, err, false, QStringLiteral("The core gave up restarting"), err, QString(), Action::restartProminent},
    };
    for (const Case &c : cases) {
        const Panel p = panel(c.conn, c.error, c.failed);
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.message, c.message) << c.title.toStdString();
        EXPECT_EQ(p.detail, c.detail) << c.title.toStdString();
        EXPECT_EQ(p.action, c.action) << c.title.toStdString();
    }
}

TEST(NewsRules, CardTexts)
{
    NewsItem i;
    i.source = QStringLiteral("économie");
    i.provider = QStringLiteral("rss");
    // The initial is upper-cased beyond ASCII, so a byte-wise conversion would not do.
    EXPECT_EQ(cardInitial(i.source), QStringLiteral("É"));
    EXPECT_EQ(cardInitial(QString()), QString());
    EXPECT_EQ(cardInitial(QStringLiteral("e\u0301cho")), QStringLiteral("E\u0301")); // one grapheme, two code points
    EXPECT_EQ(badgeName(i), QStringLiteral("économie"));
    EXPECT_EQ(cardTooltip(i), QStringLiteral("Open économie in browser"));
    // With no source the badge falls back to the provider, but the tooltip does not: it uses the
    // general word "story" instead of naming "rss".
    i.source.clear();
    EXPECT_EQ(badgeName(i), QStringLiteral("rss"));
    EXPECT_EQ(cardTooltip(i), QStringLiteral("Open story in browser"));

    // Only a story carried by two or more outlets is marked; 1, 0 and negative counts all give an
    // empty text.
    const std::pair<qint64, QString> outlets[] = {{1, QString()}, {2, QStringLiteral("×2 outlets")}, {0, QString()}, {-3, QString()}};
    for (const auto &[count, text] : outlets)
        EXPECT_EQ(outletText(count), text);

    // With no publication time set, the card shows the freshness word in place of an age.
    i.freshness = QStringLiteral("stale");
    EXPECT_EQ(cardAge(i, kNow), QStringLiteral("stale"));
    i.publishedAt = kNowSecs - 300;
    EXPECT_EQ(cardAge(i, kNow), QStringLiteral("5m"));
    // The same moment may arrive in seconds or milliseconds, and the rule has to tell them apart
    // by size: 7200 seconds back gives 2h either way.
    i.publishedAt = (kNowSecs - 7200) * 1000; // milliseconds
    EXPECT_EQ(cardAge(i, kNow), QStringLiteral("2h"));
    // A stored time of zero is not the same as an absent one: it gives a dash and does not fall
    // back to "stale".
    i.publishedAt = 0;
    EXPECT_EQ(cardAge(i, kNow), QStringLiteral("—"));

    i.matchedKeywords = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
    // Six keywords go in and the first four come out in order, which bounds how many a card has to
    // lay out.
    EXPECT_EQ(cardKeywords(i), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

TEST(NewsRules, OnlyWebLinksAreFetchedOrOpened)
{
    struct Case
    {
        std::optional<QString> link;
        bool thumbnails;
        std::optional<QString> fetched;
    };
    const Case cases[] = {
        {QStringLiteral("https://img.example.com/a.jpg"), true, QStringLiteral("https://img.example.com/a.jpg")},
        {QStringLiteral("http://img.example.com/a.jpg"), true, QStringLiteral("https://img.example.com/a.jpg")},
        {QStringLiteral("http://127.0.0.1:8080/demo/a.png"), true, QStringLiteral("http://127.0.0.1:8080/demo/a.png")},
        {QStringLiteral("http://localhost:8080/a.png"), true, QStringLiteral("http://localhost:8080/a.png")},
        {QStringLiteral("https://img.example.com/a.jpg"), false, std::nullopt},
        {QStringLiteral("file:///etc/passwd"), true, std::nullopt},
        {QStringLiteral("javascript:alert(1)"), true, std::nullopt},
        {QStringLiteral("ftp://img.example.com/a.jpg"), true, std::nullopt},
        {QStringLiteral("https:///nohost.jpg"), true, std::nullopt},
        {QString(), true, std::nullopt},
        {std::nullopt, true, std::nullopt},
    };
    for (const Case &c : cases) {
        NewsItem i;
        i.imageUrl = c.link;
        i.url = c.link.value_or(QString());
        const std::optional<QUrl> url = thumbnailURL(i, c.thumbnails);
        SCOPED_TRACE(c.link.value_or(QStringLiteral("(none)")).toStdString());
        // Stops the test when only one side has a value, so the dereference of the expected link
        // below is reached only when it exists.
        ASSERT_EQ(url.has_value(), c.fetched.has_value());
        if (url) {
            EXPECT_EQ(url->toString(), *c.fetched);
        }
    }
    NewsItem story;
    story.url = QStringLiteral("file:///home/me/.ssh/id_rsa");
    // Opening a story applies the same scheme rule as fetching its picture: a file link gives no
    // URL.
    EXPECT_FALSE(storyURL(story).has_value());
    story.url = QStringLiteral("http://127.0.0.1/x"); // opening a story never keeps plain http
    ASSERT_TRUE(storyURL(story).has_value());
    EXPECT_EQ(storyURL(story)->scheme(), QStringLiteral("https"));
}

TEST(NewsRules, GridColumns)
{
    struct Case
    {
        double width;
        GridColumns columns;
    };
    // The numbers follow from columns of at least 300 with gaps of 12. Two columns need 300 + 12 +
    // 300 = 612, so 611 still gives one, held to 460 instead of filling the page. At 1000 three
    // columns fit, sharing 1000 less two gaps, about 325.3 each; at 2000 six fit, sharing 2000
    // less five gaps, about 323.3 each. The count never falls below 1, even at width 0.
    const Case cases[] = {
        {250, {1, 250}},     // narrower than one column: one card per row, as wide as the page
        {300, {1, 300}},
        {611, {1, 460}},     // two need 612
        {612, {2, 300}},
        {1000, {3, (1000 - 24) / 3.0}},
        {2000, {6, (2000 - 60) / 6.0}},
        {0, {1, 0}},
    };
    for (const Case &c : cases) {
        const GridColumns g = gridColumns(c.width, 12);
        EXPECT_EQ(g.count, c.columns.count) << c.width;
        // The shared widths come from a division that is not exact in binary, so they are compared
        // within a tolerance, while the count must match exactly.
        EXPECT_NEAR(g.width, c.columns.width, 1e-9) << c.width;
    }
    EXPECT_EQ(chipAccessibleValue(std::nullopt), QStringLiteral("No data yet"));
    EXPECT_EQ(chipAccessibleValue(result(QStringLiteral("fresh"))), QStringLiteral("Feed fresh"));
    EXPECT_EQ(normalizedMarket(QStringLiteral("macro")), QStringLiteral("macro"));
    // An unknown market falls back to "india" instead of being passed on, so a stale or mistyped
    // name still selects a known market.
    EXPECT_EQ(normalizedMarket(QStringLiteral("mars")), QStringLiteral("india"));
}
