#include "pages/news/NewsView.h"

#include "app/kit/AppStyle.h"
#include "app/kit/BesideOrUnder.h"
#include "app/kit/CardFrame.h"
#include "app/kit/CardStyle.h"
#include "app/kit/ElidedLabel.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/Icons.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/PageColumn.h"
#include "app/kit/QuietSet.h"
#include "app/kit/RadioGroup.h"
#include "app/kit/RuledSection.h"
#include "app/kit/Spinner.h"
#include "app/kit/ThemedWidgets.h"
#include "app/kit/IndiaTime.h"
#include "app/kit/TickClock.h"
#include "app/kit/ToneDot.h"
#include "app/kit/HoverFillButton.h"
#include "app/kit/FlowLayout.h"
#include "pages/news/NewsCard.h"
#include "pages/news/NewsPreferences.h"
#include "pages/news/NewsRules.h"
#include "pages/news/NewsWidgets.h"
#include "platform/Clock.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

int s(double n) { return UiScale::scaled(n); }

// The market row's line of sources: it wraps at its spaces, and asks the width of its whole text on one line, by
// which the row weighs whether it stands beside the chips.
class SourcesLine final : public QLabel
{
public:
    using QLabel::QLabel;
    QSize sizeHint() const override
    {
        const QMargins frame = contentsMargins();
        return {fontMetrics().horizontalAdvance(text()) + 2 * margin() + frame.left() + frame.right() + 1,
                fontMetrics().height() + 2 * margin() + frame.top() + frame.bottom()};
    }
};

// The placeholder tiles and cards of the first gather.
class LoadingPlaceholder final : public QWidget
{
public:
    explicit LoadingPlaceholder(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"news.loading"_s);
        setAccessibleName(u"Loading stories"_s);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int rows = (6 + columns(width) - 1) / columns(width);
        return 54 + s(12) + rows * kCard + (rows - 1) * s(12);
    }
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double gap = s(12);
        const double tile = (width() - 2 * gap) / 3.0;
        for (int i = 0; i < 3; ++i)
            p.fillPath(CardStyle::shape(QRectF(i * (tile + gap), 0, tile, 54), s(6)), Theme::color(ThemeColor::surface));
        const NewsRules::GridColumns cols = NewsRules::gridColumns(width(), gap);
        const double used = cols.count * cols.width + (cols.count - 1) * gap;
        const double left = (width() - used) / 2.0;
        for (int i = 0; i < 6; ++i) {
            const int row = i / cols.count;
            const int col = i % cols.count;
            const QRectF card(left + col * (cols.width + gap), 54 + gap + row * (kCard + gap), cols.width, kCard);
            p.fillPath(CardStyle::shape(card, s(8)), Theme::color(ThemeColor::surface));
            const QRectF inner = card.adjusted(12, 12, -12, -12);
            p.fillPath(CardStyle::shape(QRectF(inner.left(), inner.top(), inner.width(), 120), s(6)),
                       Theme::color(ThemeColor::sunken));
            p.fillPath(CardStyle::shape(QRectF(inner.left(), inner.top() + 128, inner.width(), 14), 3),
                       Theme::color(ThemeColor::sunken));
            p.fillPath(CardStyle::shape(QRectF(inner.left(), inner.top() + 150, std::min(220.0, inner.width()), 10), 3),
                       Theme::color(ThemeColor::sunken));
        }
    }

private:
    static constexpr int kCard = 12 + 120 + 8 + 14 + 8 + 10 + 12;
    int columns(int width) const { return NewsRules::gridColumns(width, s(12)).count; }
};

QLabel *symbolLabel(const QString &symbol, int size, ThemeColor color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    Themed::setSymbol(l, symbol, size, color);
    return l;
}

QWidget *row(QWidget *parent, int spacing, QList<QWidget *> children, Qt::Alignment align = Qt::AlignVCenter)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget *c : children) {
        c->setParent(w);
        l->addWidget(c, 0, align);
    }
    return w;
}

QWidget *coverageStrip(const NewsGatherResult &result, const QList<NewsFeedRow> &feeds, TickClock &ticks, QWidget *parent)
{
    auto *frame = new TintedFrame(ThemeColor::surface, 1, ThemeColor::hairline, 1, s(6), parent);
    frame->setObjectName(u"news.strip"_s);
    auto *outer = new QVBoxLayout(frame);
    outer->setContentsMargins(s(12), s(8), s(12), s(8));

    auto *labelText = Themed::label(NewsRules::stripLabel(result.coverage, result.lookbackHours), Theme::ui(11),
                                    ThemeColor::inkSecondary, nullptr);
    labelText->setObjectName(u"news.strip.label"_s);
    QWidget *label = row(frame, s(4), {symbolLabel(u"text.bubble"_s, s(12), ThemeColor::inkSecondary, nullptr), labelText});

    const QMap<QString, int> counts = NewsRules::freshnessCounts(result.items);
    const int total = NewsRules::freshnessTotal(result.items);
    QList<QWidget *> segments;
    for (const QString &key : NewsRules::freshnessKeys()) {
        const int count = counts.value(key);
        auto *bar = new FreshnessBar(NewsRules::barFactor(count, total), NewsRules::freshnessColor(key), nullptr);
        bar->setObjectName(u"news.strip.bar."_s + key);
        auto *caption = Themed::label(QString::number(count) + u' ' + key, Theme::ui(9), ThemeColor::inkSecondary, nullptr);
        caption->setObjectName(u"news.strip.caption."_s + key);
        segments << row(nullptr, s(4), {bar, caption});
    }
    QWidget *mix = row(frame, s(8), segments);

    auto *feedBox = new QWidget(frame);
    feedBox->setObjectName(u"news.strip.feeds"_s);
    auto *flow = new FlowLayout(feedBox, s(8));
    for (const NewsFeedRow &feed : feeds) {
        auto *name = Themed::label(feed.name, Theme::ui(9), ThemeColor::inkSecondary, nullptr);
        QWidget *chip = row(feedBox, s(4), {new ToneDot(5, NewsRules::healthColor(feed.health), nullptr), name});
        chip->setObjectName(u"news.feedChip"_s);
        const auto describe = [chip, feed, &ticks] {
            const QString summary = NewsRules::feedHealthSummary(feed, ticks.now());
            chip->setToolTip(summary);
            chip->setAccessibleName(summary);
        };
        describe();
        flow->addWidget(chip);
        // A failing feed's "last good 5m ago" turns with the time, on the page's clock.
        if (feed.health == u"failing"_s && feed.lastOkAt) {
            ticks.follow(chip, [lastOk = *feed.lastOkAt](const QDateTime &now) {
                return IndiaTime::ageSinceEpochChangesAt(now, lastOk);
            }, describe);
        }
    }
    // The label, the mix and the feeds in one row (the feeds at its end) while they fit, else one under another.
    auto *arrangement = new BesideOrUnder(s(16), frame);
    arrangement->setObjectName(u"news.strip.arrangement"_s);
    arrangement->setSpacingUnder(s(8));
    arrangement->addPart(label, Qt::AlignVCenter);
    arrangement->addPart(mix, Qt::AlignVCenter);
    arrangement->addStretch();
    arrangement->addPart(feedBox, Qt::AlignVCenter, {});
    outer->addWidget(arrangement);
    return frame;
}

QWidget *signalColumn(const QString &symbol, ThemeColor tint, const QString &title, const QList<NewsSignalTerm> &terms,
                      QWidget *parent)
{
    auto *frame = new TintedFrame(ThemeColor::sunken, 1, ThemeColor::hairline, 1, s(6), parent);
    frame->setObjectName(u"news.signals."_s + title);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(s(8));
    QFont head = Theme::ui(9, QFont::Bold);
    head.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    col->addWidget(row(frame, s(4), {symbolLabel(symbol, s(9), tint, nullptr),
                                     Themed::label(title.toUpper(), head, ThemeColor::inkMuted, nullptr)}),
                   0, Qt::AlignLeft);
    if (terms.isEmpty()) {
        col->addWidget(Themed::label(u"—"_s, Theme::ui(10), ThemeColor::inkMuted, frame));
    } else {
        QList<QWidget *> chips;
        for (const NewsSignalTerm &term : terms) {
            auto *chip = new TintedFrame(ThemeColor::surface, 1, ThemeColor::hairline, 1, 8, nullptr);
            chip->setObjectName(u"news.signalChip"_s);
            auto *l = new QHBoxLayout(chip);
            l->setContentsMargins(s(8), s(2), s(8), s(2));
            l->setSpacing(s(2));
            l->addWidget(Themed::label(term.term, Theme::ui(10), ThemeColor::ink, chip));
            const QString count = NewsRules::signalCountText(term.count);
            if (!count.isEmpty())
                l->addWidget(Themed::label(count, Theme::ui(9), ThemeColor::inkMuted, chip));
            chips << chip;
        }
        col->addWidget(row(frame, s(4), chips), 0, Qt::AlignLeft);
    }
    col->addStretch(1);
    return frame;
}

QWidget *digestList(const QStringList &bullets, QWidget *parent)
{
    auto *list = new QWidget(parent);
    list->setObjectName(u"news.digest"_s);
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(s(8));
    for (const QString &bullet : bullets) {
        const NewsRules::DigestBullet parsed = NewsRules::parseDigestBullet(bullet);
        auto *line = new QWidget(list);
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(s(8));
        auto *badge = new TintedFrame(ThemeColor::sunken, 1, ThemeColor::sunken, 0, 3, line);
        auto *b = new QVBoxLayout(badge);
        b->setContentsMargins(0, 0, 0, 0);
        auto *marker = Themed::label(parsed.marker, Theme::mono(9, QFont::Bold), ThemeColor::inkSecondary, badge);
        marker->setAlignment(Qt::AlignCenter);
        // 16 points square, or as much as the zoomed marker needs.
        badge->setFixedSize(std::max(16, marker->sizeHint().width()), std::max(16, marker->sizeHint().height()));
        b->addWidget(marker);
        h->addWidget(badge, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *text = Themed::label(parsed.text, Theme::body(13), ThemeColor::ink, line, true);
        text->setObjectName(u"news.digest.text"_s);
        texts->addWidget(text);
        if (!parsed.source.isEmpty()) {
            auto *source = Themed::label(parsed.source, Theme::ui(10), ThemeColor::inkSecondary, line, true);
            source->setObjectName(u"news.digest.source"_s);
            texts->addWidget(source);
        }
        h->addLayout(texts, 1);
        col->addWidget(line);
    }
    return list;
}

CardFrame *stateCard(QWidget *parent)
{
    auto *card = new CardFrame(CardStyle{double(s(10)), ThemeColor::surface, ThemeColor::hairline, double(s(24))}, parent);
    // The state's content is centred across the whole card, not at its leading edge.
    card->layout()->setAlignment(Qt::Alignment());
    return card;
}

} // namespace

// ---- NewsView ---------------------------------------------------------------------------------------------

NewsView::NewsView(AppState &app, QWidget *parent)
    : QWidget(parent), m_app(app), m_market(NewsPreferences::instance().market()), m_ticks(new TickClock(app.clock(), this))
{
    setObjectName(u"news.view"_s);
    // Made first and inside the page, so its controls (above the content on screen) come first for the keyboard.
    m_toolbar = buildToolbar();
    m_toolbar->setParent(this);

    // As tall as the stories need: the page scrolls them with its header.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *column = new QWidget;
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, s(20), 0, s(20));
    col->setSpacing(s(20));

    // Research note.
    auto *note = Themed::label(u"Research context only — Quorvanta never executes or alters a trade."_s, Theme::ui(11),
                               ThemeColor::inkSecondary, nullptr, true);
    note->setObjectName(u"news.researchNote"_s);
    auto *noteRow = new QWidget(column);
    auto *noteLine = new QHBoxLayout(noteRow);
    noteLine->setContentsMargins(0, 0, 0, 0);
    noteLine->setSpacing(s(4));
    noteLine->addWidget(symbolLabel(u"lock.shield"_s, s(12), ThemeColor::inkSecondary, noteRow), 0, Qt::AlignTop);
    noteLine->addWidget(note, 1);
    col->addWidget(noteRow);
    col->addWidget(buildMarketRow());

    // Body: the result's pieces, the loading placeholder or the state panel.
    auto *bodyBox = new QWidget(column);
    m_bodyLayout = new QVBoxLayout(bodyBox);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(s(20));
    m_resultBox = new QWidget(bodyBox);
    m_resultBox->setObjectName(u"news.result"_s);
    m_resultLayout = new QVBoxLayout(m_resultBox);
    m_resultLayout->setContentsMargins(0, 0, 0, 0);
    m_resultLayout->setSpacing(s(20));
    m_bodyLayout->addWidget(m_resultBox);
    m_grid = new HeadlineGrid(nullptr, m_ticks);
    auto *headlines = new RuledSection(NewsRules::headlinesTitle(0), m_grid, bodyBox);
    headlines->setObjectName(u"news.headlines"_s);
    headlines->titleLabel()->setTextFormat(Qt::PlainText);
    HeadingRole::mark(headlines->titleLabel());
    m_headlines = headlines;
    m_bodyLayout->addWidget(m_headlines);
    m_loading = new LoadingPlaceholder(bodyBox);
    m_bodyLayout->addWidget(m_loading);
    m_panel = stateCard(bodyBox);
    m_panel->setObjectName(u"news.panel"_s);
    auto *panelContent = new QWidget;
    m_panelLayout = new QVBoxLayout(panelContent);
    m_panelLayout->setContentsMargins(0, s(32), 0, s(32));
    m_panelLayout->setSpacing(12);
    static_cast<CardFrame *>(m_panel)->setContent(panelContent);
    m_bodyLayout->addWidget(m_panel);
    col->addWidget(bodyBox);

    // Footer.
    auto *footer = new QWidget(column);
    footer->setObjectName(u"news.footer"_s);
    auto *f = new QVBoxLayout(footer);
    f->setContentsMargins(0, s(4), 0, 0);
    f->setSpacing(8);
    auto *rule = new QWidget(footer);
    rule->setFixedHeight(1);
    Themed::fill(rule, ThemeColor::hairline);
    f->addWidget(rule);
    auto *footerText = Themed::label(u"News informs research. It never places, sizes, or alters a trade."_s,
                                     Theme::ui(10), ThemeColor::inkMuted, footer, true);
    footerText->setAlignment(Qt::AlignCenter);
    f->addWidget(footerText);
    col->addWidget(footer);
    col->addStretch(1);

    auto *page = new PageColumn(column);
    Themed::fill(page, ThemeColor::canvas);
    outer->addWidget(page);

    // The caption counts seconds (then minutes, …) on the page's one clock, which wakes the window only when its
    // text changes. Its two counts (the age and the countdown) turn at their own fractions of a second, and the LIVE
    // dot's frames at theirs: allowed half a second late, the caption turns both counts in one wake a second, on one
    // of the dot's frames while it breathes, and reaches the display in one trip with it.
    m_ticks->follow(m_caption, [this](const QDateTime &now) {
        const auto &news = m_app.news();
        const std::optional<NewsGatherResult> result = m_app.newsResult(m_market);
        return NewsRules::refreshCaptionChangesAt(news.newsRefreshing,
                                                  result ? std::optional<double>(result->asOf) : std::nullopt,
                                                  news.newsLastRefresh, news.newsNextRefreshAt, now);
    }, [this] { syncCaption(); }, std::chrono::milliseconds(500));

    connect(&NewsPreferences::instance(), &NewsPreferences::marketChanged, this, &NewsView::marketChanged);
    connect(&NewsPreferences::instance(), &NewsPreferences::showThumbnailsChanged, this, [this](bool show) {
        m_grid->setShowThumbnails(show);
        syncToolbar();
    });
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::newsByMarket:
        case AppState::Field::newsState:
            syncChips();
            syncBody();
            syncToolbar();
            break;
        case AppState::Field::newsBusy:
        case AppState::Field::newsRefreshing:
        case AppState::Field::newsRefreshFailed:
            syncToolbar();
            syncBody();
            break;
        case AppState::Field::newsLastRefresh:
        case AppState::Field::newsNextRefreshAt: syncCaption(); break;
        case AppState::Field::connection:
        case AppState::Field::lastError: syncBody(); break;
        default: break;
        }
    });
    syncChips();
    syncBody();
    syncToolbar();
}

NewsView::~NewsView()
{
    if (m_shown)
        m_app.stopNewsAutoRefresh();
}

QWidget *NewsView::buildToolbar()
{
    auto *bar = new QWidget;
    bar->setObjectName(u"news.toolbar"_s);
    // One row; in a narrow header (a small window, a large zoom) it wraps instead of squeezing the sidebar.
    auto *h = new FlowLayout(bar, s(8));
    h->setContentsMargins(0, 0, 0, 0);
    h->setCentredRows(true);

    m_update = new QPushButton(bar);
    m_update->setObjectName(u"news.update"_s);
    m_update->setAccessibleName(u"Update"_s);
    m_update->setToolTip(u"Force a gather now (Ctrl+R) — restarts the refresh countdown"_s);
    Themed::setBordered(m_update, true);
    // The prominent fill and outline share the accent: the focus shows as a ring in the text colour.
    Themed::setStyleSheet(m_update, [] {
        return u"QPushButton { background: %1; border: 1px solid %1; border-radius: 5px;%4 }"
               "QPushButton:focus { border: 2px solid %2; }"
               "QPushButton:disabled { background: %3; border-color: %3; }"_s
            .arg(Themed::css(ThemeColor::accentFill), Themed::css(ThemeColor::ink), Themed::css(ThemeColor::inkFaint),
                 AppStyle::buttonPadding(3, 10));
    });
    auto *inside = new QHBoxLayout(m_update);
    // The symbol or spinner and the text keep the padding of every bordered button from the edge.
    inside->setContentsMargins(s(10), s(3), s(10), s(3));
    inside->setSpacing(s(4));
    m_updateIcon = symbolLabel(u"arrow.clockwise"_s, s(11), ThemeColor::onBrand, m_update);
    m_updateSpinner = new Spinner(Spinner::Size::small, m_update);
    // The symbol and the spinner that replaces it during a gather share one slot: Update keeps its size.
    m_updateIcon->setFixedSize(m_updateSpinner->sizeHint());
    m_updateIcon->setAlignment(Qt::AlignCenter);
    auto *updateText = Themed::label(u"Update"_s, Theme::body(12), ThemeColor::onBrand, m_update);
    for (QWidget *w : {static_cast<QWidget *>(m_updateIcon), static_cast<QWidget *>(m_updateSpinner),
                       static_cast<QWidget *>(updateText)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_updateIcon);
    inside->addWidget(m_updateSpinner);
    inside->addWidget(updateText);
    m_update->setFixedSize(inside->sizeHint());
    connect(m_update, &QPushButton::clicked, this, &NewsView::gatherNow);
    h->addWidget(m_update);

    HoverFillButton::Look thumbLook;
    thumbLook.checkedFill = ThemeColor::surface;
    thumbLook.radius = s(6);
    thumbLook.padX = 0;
    thumbLook.padY = 0;
    m_thumbs = new HoverFillButton(QString(), thumbLook, bar);
    m_thumbs->setObjectName(u"news.thumbnails"_s);
    m_thumbs->setAccessibleName(u"Article thumbnails"_s);
    m_thumbs->setFixedSize(s(28), s(24));
    connect(m_thumbs, &QPushButton::clicked, this,
            [] { NewsPreferences::instance().setShowThumbnails(!NewsPreferences::instance().showThumbnails()); });
    h->addWidget(m_thumbs);

    m_pill = new StatusPill(bar, m_ticks);
    h->addWidget(m_pill);
    // The caption and the spinner of a background gather are one item of the row, so the spinner never wraps
    // away from "refreshing…" onto a row of its own.
    auto *captionBox = new QWidget(bar);
    captionBox->setObjectName(u"news.captionBox"_s);
    auto *captionLine = new QHBoxLayout(captionBox);
    captionLine->setContentsMargins(0, 0, 0, 0);
    captionLine->setSpacing(h->spacing());
    // The caption gives way first when the header is narrow (it elides; its whole text is its tooltip).
    auto *caption = new ElidedLabel(captionBox);
    caption->setElideMode(Qt::ElideRight);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(Theme::mono(11));
    Themed::setTextColor(caption, ThemeColor::inkMuted);
    m_caption = caption;
    m_caption->setObjectName(u"news.caption"_s);
    // The caption's room is set aside for its longest usual text ("refreshing…" with its spinner takes the same
    // room), so the header's actions never need more room while a gather runs, nor as the countdown ticks.
    m_captionRoom = caption->fontMetrics().horizontalAdvance(u"updated 59m ago · next in 300s"_s);
    m_refreshingWidth = caption->fontMetrics().horizontalAdvance(
                            NewsRules::refreshCaption(true, std::nullopt, std::nullopt, std::nullopt, QDateTime()))
                        + 2 * caption->margin() + 1;
    // The box keeps the room whichever text shows; the spinner stands right after "refreshing…" and the rest of
    // the room stays empty after it.
    captionBox->setFixedWidth(m_captionRoom);
    captionLine->addWidget(m_caption);
    m_refreshSpinner = new Spinner(Spinner::Size::small, captionBox);
    m_refreshSpinner->setObjectName(u"news.refreshSpinner"_s);
    // The spinner shows on the caption's row: the caption is as tall as it, so the row keeps its height. The
    // height is fixed as the width is, so the countdown's new text each second repaints the caption alone instead
    // of asking the header to lay itself out again.
    m_caption->setText(u"updated 59m ago · next in 300s"_s);
    m_caption->setFixedHeight(std::max(m_caption->sizeHint().height(), m_refreshSpinner->sizeHint().height()));
    captionLine->addWidget(m_refreshSpinner);
    captionLine->addStretch(1);
    h->addWidget(captionBox);
    m_retry = gatherButton(u"Retry"_s, false, bar);
    h->addWidget(m_retry);
    return bar;
}

QWidget *NewsView::buildMarketRow()
{
    // The sources line at the row's end where chips and line fit side by side on one line; else under the chips,
    // across the column, wrapped at its spaces.
    auto *box = new BesideOrUnder(s(8) + 12, nullptr);
    box->setObjectName(u"news.marketRow"_s);
    // The chips stand in a row of their own, which a screen reader meets as one named choice.
    auto *chipRow = new QWidget(box);
    chipRow->setObjectName(u"news.markets"_s);
    auto *chipLine = new QHBoxLayout(chipRow);
    chipLine->setContentsMargins(0, 0, 0, 0);
    chipLine->setSpacing(s(8));
    box->addPart(chipRow);
    for (const NewsRules::Market &market : NewsRules::markets()) {
        HoverFillButton::Look chipLook;
        chipLook.padX = s(12);
        chipLook.padY = s(8);
        auto *chip = new HoverFillButton(market.title, chipLook, chipRow);
        chip->setObjectName(u"news.chip."_s + market.key);
        chip->setCheckable(true);
        chip->setFont(Theme::body(13));
        chip->setIconSize(QSize(s(5), s(5)));
        const QString key = market.key;
        connect(chip, &QPushButton::clicked, this, [this, key] {
            // The chip only stores the market; the change handler selects and gathers it.
            NewsPreferences::instance().setMarket(key);
            syncChips();
        });
        m_chips << chip;
        chipLine->addWidget(chip);
    }
    RadioGroup::expose(chipRow, u"Market"_s, {m_chips.begin(), m_chips.end()});
    // One Tab stop, as every picker is: the arrows move between the markets.
    RadioGroup::oneTabStop({m_chips.begin(), m_chips.end()});
    box->addStretch();
    auto *sources = new SourcesLine(box);
    sources->setTextFormat(Qt::PlainText);
    sources->setWordWrap(true);
    sources->setObjectName(u"news.sources"_s);
    sources->setFont(Theme::ui(10));
    Themed::setTextColor(sources, ThemeColor::inkSecondary);
    sources->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sources = sources;
    box->addPart(sources, Qt::AlignVCenter, {});
    return box;
}

QPushButton *NewsView::gatherButton(const QString &caption, bool prominent, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(u"news.gather."_s + caption);
    button->setProperty("quorvanta.gather", true);
    m_gatherButtons.append(button);
    // Several gather buttons can show at once: each one's name says what it gathers.
    button->setAccessibleName(NewsRules::gatherButtonName(caption));
    button->setFont(Theme::body(prominent ? 13 : 11));
    button->setToolTip(u"Fail-safe: force a gather when the automatic wire is stuck"_s);
    Themed::setSymbol(button, u"arrow.clockwise"_s, s(prominent ? 13 : 11), ThemeColor::ink);
    Themed::setBordered(button, false);
    if (prominent)
        button->setMinimumHeight(s(28));
    button->setEnabled(!m_app.news().newsBusy);
    connect(button, &QPushButton::clicked, this, &NewsView::gatherNow);
    return button;
}

void NewsView::gatherNow()
{
    m_app.setActiveNewsMarket(m_market);
    QCoro::Task<> task = m_app.refreshNews(m_market, false);
    Q_UNUSED(task);
}

void NewsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    QCoro::Task<> task = appear(++m_visit);
    Q_UNUSED(task);
}

void NewsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The window hidden (minimised) hides nothing for the wire, which keeps gathering; the page's clock stops
    // counting what no one reads until the window shows again.
    if (event->spontaneous() || !m_shown)
        return;
    disappear();
}

QCoro::Task<> NewsView::appear(quint64 visit)
{
    QPointer<NewsView> self(this);
    AppState *app = &m_app;
    if (app->news().activeNewsMarket != m_market)
        app->setActiveNewsMarket(m_market);
    auto loading = app->loadNewsState();
    co_await std::move(loading);
    // A page that left (or left and came back) while the state loaded starts no loop for this visit.
    if (!self || !m_shown || visit != m_visit)
        co_return;
    app->startNewsAutoRefresh();
}

void NewsView::disappear()
{
    m_shown = false;
    ++m_visit;
    m_app.stopNewsAutoRefresh();
}

void NewsView::marketChanged(const QString &market)
{
    if (market == m_market)
        return;
    m_market = market;
    syncChips();
    syncBody();
    syncToolbar();
    QCoro::Task<> task = m_app.selectNewsMarket(market);
    Q_UNUSED(task);
}

void NewsView::syncToolbar()
{
    const auto &news = m_app.news();
    const bool busy = news.newsBusy || news.newsRefreshing;
    FocusPlace::setEnabled(m_update, !busy);
    m_updateIcon->setVisible(!busy);
    m_updateSpinner->setVisible(busy);
    m_update->setFixedSize(m_update->layout()->sizeHint());
    // The symbol and the spinner swap places now, not a turn later: the label would otherwise be drawn once where
    // the two would both stand, cut off at the button's edge.
    m_update->layout()->invalidate();
    m_update->layout()->activate();
    const bool thumbs = NewsPreferences::instance().showThumbnails();
    // A new icon has the toolbar laid out again: it is set when the preference changes, not on every change of
    // the wire's state.
    if (m_shownThumbs != thumbs) {
        m_shownThumbs = thumbs;
        Themed::setSymbol(m_thumbs, thumbs ? u"photo"_s : u"photo.slash"_s, s(12),
                          thumbs ? ThemeColor::inkSecondary : ThemeColor::inkMuted);
        QuietSet::accessibleDescription(m_thumbs, thumbs ? u"On"_s : u"Off"_s);
        QuietSet::toolTip(m_thumbs, NewsRules::thumbnailsHelp(thumbs));
    }
    const NewsRules::WireStatus status = NewsRules::wireStatus(m_app.newsResult(m_market), news.newsRefreshFailed);
    m_pill->setStatus(status.label, status.color, status.pulsing);
    m_refreshSpinner->setVisible(news.newsRefreshing);
    const int spinnerRoom = m_refreshSpinner->sizeHint().width() + static_cast<FlowLayout *>(m_toolbar->layout())->spacing();
    m_caption->setFixedWidth(news.newsRefreshing ? std::min(m_refreshingWidth, m_captionRoom - spinnerRoom) : m_captionRoom);
    // Retried under the focus, the refresh leaves it to Update, busy with it.
    FocusPlace::setVisible(m_retry, news.newsRefreshFailed, m_update);
    // Kept, not searched for: the page holds a card for each headline, and the toolbar is synced several times a
    // gather.
    m_gatherButtons.removeIf([](const QPointer<QPushButton> &button) { return button.isNull(); });
    for (QPushButton *button : std::as_const(m_gatherButtons))
        FocusPlace::setEnabled(button, !news.newsBusy);
    syncCaption();
}

void NewsView::syncCaption()
{
    const auto &news = m_app.news();
    const std::optional<NewsGatherResult> result = m_app.newsResult(m_market);
    m_caption->setText(NewsRules::refreshCaption(news.newsRefreshing,
                                                 result ? std::optional<double>(result->asOf) : std::nullopt,
                                                 news.newsLastRefresh, news.newsNextRefreshAt, m_ticks->now()));
    // New times (a gather, a refresh under way) move the caption's next change.
    m_ticks->reaim();
}

void NewsView::syncChips()
{
    const QList<NewsRules::Market> markets = NewsRules::markets();
    for (qsizetype i = 0; i < markets.size(); ++i) {
        QPushButton *chip = m_chips[i];
        const std::optional<NewsGatherResult> result = m_app.newsResult(markets[i].key);
        chip->setChecked(markets[i].key == m_market);
        QuietSet::accessibleDescription(chip, NewsRules::chipAccessibleValue(result));
        if (result) {
            QPixmap dot(QSize(5, 5) * devicePixelRatioF());
            dot.setDevicePixelRatio(devicePixelRatioF());
            dot.fill(Qt::transparent);
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(NewsRules::freshnessColor(result->freshness)));
            p.drawEllipse(QRectF(0, 0, 5, 5));
            chip->setIcon(QIcon(dot));
        } else {
            chip->setIcon(QIcon());
        }
    }
    m_sources->setText(NewsRules::sourcesLine(NewsRules::marketFeeds(m_app.news().newsState, m_market)));
}

void NewsView::syncBody()
{
    const std::optional<NewsGatherResult> result = m_app.newsResult(m_market);
    const NewsRules::Body kind = NewsRules::body(result, m_app.news().newsBusy);
    if (result && (result != m_shownResult || m_market != m_shownMarket))
        rebuildResult(*result);
    else if (result && m_app.news().newsState != m_shownState)
        rebuildStrip(*result); // of the result's pieces only the strip shows the state (its feeds)
    if (!result)
        m_shownResult.reset();
    m_resultBox->setVisible(result.has_value());
    m_headlines->setVisible(kind == NewsRules::Body::content);
    m_loading->setVisible(kind == NewsRules::Body::loading);
    m_panel->setVisible(kind == NewsRules::Body::panel);
    if (kind == NewsRules::Body::panel)
        rebuildPanel();
}

QStringList NewsView::stripPiece(const NewsGatherResult &result) const
{
    // Every text, count and colour the coverage strip shows, tooltips included.
    QStringList out{NewsRules::stripLabel(result.coverage, result.lookbackHours)};
    const QMap<QString, int> counts = NewsRules::freshnessCounts(result.items);
    const int total = NewsRules::freshnessTotal(result.items);
    for (const QString &key : NewsRules::freshnessKeys())
        out << QString::number(counts.value(key)) + u'/' + QString::number(total);
    const QDateTime now = m_ticks->now();
    for (const NewsFeedRow &feed : NewsRules::marketFeeds(m_app.news().newsState, m_market))
        out << feed.name << feed.health << NewsRules::feedHealthSummary(feed, now);
    return out;
}

NewsView::Pieces NewsView::pieces(const NewsGatherResult &result) const
{
    Pieces out{stripPiece(result), {}};
    for (const NewsRules::Notice &notice : NewsRules::notices(result))
        out.rest << notice.objectName << notice.message << notice.button;
    if (result.coverage < 1) {
        out.rest << u"empty"_s << NewsRules::emptyMessage(result.lookbackHours);
        return out;
    }
    if (NewsRules::hasSignals(result.signals)) {
        out.rest << u"signals"_s;
        for (const QList<NewsSignalTerm> *terms : {&result.signals.catalysts, &result.signals.risks, &result.signals.conflicts}) {
            out.rest << QString::number(terms->size());
            for (const NewsSignalTerm &term : *terms)
                out.rest << term.term << NewsRules::signalCountText(term.count);
        }
    }
    out.rest << u"themes"_s << NewsRules::topThemes(result.digest.bullets);
    return out;
}

void NewsView::rebuildResult(const NewsGatherResult &result)
{
    const bool sameMarket = m_shownMarket == m_market && m_shownResult.has_value();
    m_shownResult = result;
    m_shownState = m_app.news().newsState;
    m_shownMarket = m_market;
    // A gather that shows the same strip, notices, signals and themes (the wire's usual new time stamp) keeps
    // them; only the headlines take the new stories.
    Pieces shown = pieces(result);
    const bool same = sameMarket && shown == m_shownPieces;
    m_shownPieces = std::move(shown);
    if (same) {
        if (result.coverage >= 1)
            setHeadlines(result);
        return;
    }
    KeptPlace::Remaking remaking(m_resultLayout->parentWidget());
    remaking.empty(m_resultLayout);

    m_strip = coverageStrip(result, NewsRules::marketFeeds(m_app.news().newsState, m_market), *m_ticks, m_resultBox);
    m_resultLayout->addWidget(m_strip);
    for (const NewsRules::Notice &notice : NewsRules::notices(result)) {
        auto *frame = new TintedFrame(notice.tint, 0.07, notice.tint, 0.25, s(6), m_resultBox);
        frame->setObjectName(notice.objectName);
        auto *h = new QHBoxLayout(frame);
        h->setContentsMargins(s(12), s(8), s(12), s(8));
        h->setSpacing(s(8));
        h->addWidget(symbolLabel(notice.symbol, s(12), notice.tint, frame));
        auto *message = Themed::label(notice.message, Theme::ui(11), ThemeColor::ink, frame, true);
        message->setObjectName(notice.objectName + u".message"_s);
        h->addWidget(message, 1);
        h->addWidget(gatherButton(notice.button, false, frame));
        m_resultLayout->addWidget(frame);
    }

    if (result.coverage < 1) {
        CardFrame *card = stateCard(m_resultBox);
        card->setObjectName(u"news.empty"_s);
        auto *content = new QWidget;
        auto *v = new QVBoxLayout(content);
        v->setContentsMargins(0, s(32), 0, s(32));
        v->setSpacing(12);
        v->addWidget(symbolLabel(u"newspaper"_s, s(34), ThemeColor::inkMuted, content), 0, Qt::AlignHCenter);
        auto *title = Themed::label(NewsRules::emptyMessage(result.lookbackHours), Theme::display(15), ThemeColor::ink,
                                    content, true);
        title->setObjectName(u"news.empty.title"_s);
        HeadingRole::mark(title);
        title->setAlignment(Qt::AlignCenter);
        v->addWidget(title);
        auto *message = Themed::label(u"The wire keeps listening — new coverage appears here automatically."_s,
                                      Theme::body(12), ThemeColor::inkSecondary, content, true);
        message->setAlignment(Qt::AlignCenter);
        v->addWidget(message);
        v->addSpacing(4);
        v->addWidget(gatherButton(u"Gather now"_s, true, content), 0, Qt::AlignHCenter);
        card->setContent(content);
        m_resultLayout->addWidget(card);
        m_grid->setItems({}, NewsPreferences::instance().showThumbnails());
        orderTabs();
        return;
    }

    if (NewsRules::hasSignals(result.signals)) {
        // The three signal columns side by side, sharing the width equally, while their chips fit; stacked
        // otherwise, so a narrow page or a large zoom never asks for more width than it has.
        auto *signalsRow = new BesideOrUnder(s(12), m_resultBox);
        signalsRow->setObjectName(u"news.signals"_s);
        signalsRow->addShare(signalColumn(u"arrow.up.right"_s, ThemeColor::up, u"Catalysts"_s, result.signals.catalysts, signalsRow));
        signalsRow->addShare(signalColumn(u"arrow.down.right"_s, ThemeColor::down, u"Risks"_s, result.signals.risks, signalsRow));
        signalsRow->addShare(signalColumn(u"arrow.left.arrow.right"_s, ThemeColor::warn, u"Mixed signals"_s,
                                           result.signals.conflicts, signalsRow));
        m_resultLayout->addWidget(signalsRow);
    }
    const QStringList themes = NewsRules::topThemes(result.digest.bullets);
    if (!themes.isEmpty()) {
        auto *section = new RuledSection(u"Top themes"_s, digestList(themes, nullptr), m_resultBox);
        section->setObjectName(u"news.themes"_s);
        HeadingRole::mark(section->titleLabel());
        m_resultLayout->addWidget(section);
    }
    setHeadlines(result);
    orderTabs();
}

void NewsView::setHeadlines(const NewsGatherResult &result)
{
    m_grid->setItems(result.items, NewsPreferences::instance().showThumbnails(), result.asOf);
    // The count is of the cards shown: a story that repeats (same link and title) shows, and counts, once.
    static_cast<RuledSection *>(m_headlines)->setTitle(NewsRules::headlinesTitle(m_grid->storyCount()));
}

void NewsView::rebuildStrip(const NewsGatherResult &result)
{
    m_shownState = m_app.news().newsState;
    QStringList shown = stripPiece(result);
    if (m_shownPieces && shown == m_shownPieces->strip)
        return; // the state's change shows nowhere in the strip
    if (m_shownPieces)
        m_shownPieces->strip = std::move(shown);
    QWidget *strip = coverageStrip(result, NewsRules::marketFeeds(m_app.news().newsState, m_market), *m_ticks, m_resultBox);
    // Shown in the same turn as the old one goes, so it never blinks out.
    KeptPlace::Remaking(m_strip->parentWidget()).put(m_strip, strip);
    m_strip = strip;
}

void NewsView::orderTabs()
{
    // Reading order: the toolbar, the market chips, then the body top to bottom. Buttons made after the page
    // (notices, cards, the panel's) would otherwise come last.
    QList<QWidget *> order{m_update, m_thumbs, m_retry};
    for (QPushButton *chip : std::as_const(m_chips))
        order << chip;
    const auto addFrom = [&order](QWidget *root) {
        for (QWidget *w : root->findChildren<QWidget *>()) {
            // Contents made again are replaced: the old ones wait hidden for their deletion.
            if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !KeptPlace::hiddenOnPurpose(w, root))
                order << w;
        }
    };
    addFrom(m_resultBox);
    order << m_grid->list();
    addFrom(m_panel);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void NewsView::rebuildPanel()
{
    const NewsRules::Panel panel =
        NewsRules::panel(m_app.conn().connection, m_app.conn().lastError, m_app.news().newsRefreshFailed);
    if (m_panel->property("quorvanta.panelTitle").toString() == panel.title
        && m_panel->property("quorvanta.panelText").toString() == panel.message + panel.detail)
        return;
    m_panel->setProperty("quorvanta.panelTitle", panel.title);
    m_panel->setProperty("quorvanta.panelText", panel.message + panel.detail);
    KeptPlace::Remaking remaking(m_panelLayout->parentWidget());
    remaking.empty(m_panelLayout);
    QWidget *host = m_panelLayout->parentWidget();
    if (panel.art == NewsRules::Panel::Art::spinner)
        m_panelLayout->addWidget(new Spinner(Spinner::Size::large, host), 0, Qt::AlignHCenter);
    else
        m_panelLayout->addWidget(symbolLabel(panel.symbol, s(34), panel.symbolColor, host), 0, Qt::AlignHCenter);
    auto *title = Themed::label(panel.title, Theme::display(15), ThemeColor::ink, host, true);
    title->setObjectName(u"news.panel.title"_s);
    HeadingRole::mark(title);
    title->setAlignment(Qt::AlignCenter);
    m_panelLayout->addWidget(title);
    for (const QString &text : {panel.message, panel.detail}) {
        if (text.isEmpty())
            continue;
        auto *line = Themed::label(text, Theme::ui(11), ThemeColor::inkSecondary, host, true);
        line->setObjectName(text == panel.message ? u"news.panel.message"_s : u"news.panel.detail"_s);
        line->setAlignment(Qt::AlignCenter);
        line->setMaximumWidth(420);
        // Centred by a row of its own, not by an alignment: an aligned item keeps the height of its size hint, and a
        // message that wraps to more lines than the hint's width gives would be cut.
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(line, 1000);
        row->addStretch(1);
        m_panelLayout->addLayout(row);
    }
    using Action = NewsRules::Panel::Action;
    if (panel.action == Action::restart || panel.action == Action::restartProminent) {
        if (panel.action == Action::restartProminent)
            m_panelLayout->addSpacing(4);
        auto *restart = new QPushButton(u"Restart Core"_s, host);
        restart->setObjectName(u"news.restartCore"_s);
        restart->setFont(Theme::body(11));
        Themed::setBordered(restart, panel.action == Action::restartProminent);
        connect(restart, &QPushButton::clicked, this, [this] {
            QCoro::Task<> task = m_app.restartCore();
            Q_UNUSED(task);
        });
        m_panelLayout->addWidget(restart, 0, Qt::AlignHCenter);
    } else if (panel.action == Action::gather) {
        m_panelLayout->addSpacing(4);
        m_panelLayout->addWidget(gatherButton(u"Gather now"_s, true, host), 0, Qt::AlignHCenter);
    }
    orderTabs();
}

} // namespace quorvanta

#include "moc_NewsView.cpp"
