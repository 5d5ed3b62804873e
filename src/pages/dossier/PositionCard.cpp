/*
 * Builds a column of widgets that sets one holding beside its recent price levels and the bear,
 * base and bull values found in the dossier's stages. The inputs are pulled from the page on each
 * refresh() and joined into one text key; an unchanged key leaves the widgets alone, a changed one
 * empties the column and builds it again from the top. Each section copes with its own missing
 * data, by a dash, a note or by being left out, so a partly loaded page still gives a card. The
 * return value tells the caller whether there is a holding to show.
 */
#include "pages/dossier/PositionCard.h"

#include "app/kit/FlowLayout.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/Money.h"
#include "pages/dossier/DossierDetailView.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"
#include "pages/dossier/FairValueRangeBar.h"
#include "pages/dossier/FindingsRules.h"

#include <state/UiScale.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

// Stands for a figure that is absent. A figure of zero is a value and is formatted as one.
const QString kDash = u"—"_s;

// A missing amount gives the dash whatever the currency. A missing currency still shows the
// amount, through the overload of Money::format that takes the number alone.
QString moneyOr(std::optional<double> amount, const std::optional<QString> &currency)
{
    if (!amount)
        return kDash;
    return currency ? Money::format(*amount, QStringView(*currency)) : Money::format(*amount);
}

// The cells are children of the row, so deleting the row when the card is rebuilt takes them with
// it. They keep the order of the list.
QWidget *metricRow(const QList<std::pair<QString, QString>> &cells, QWidget *parent)
{
    // Side by side from the left; a narrow card (the smallest window at a large zoom) takes the last onto a row below.
    auto *row = new QWidget(parent);
    auto *flow = new FlowLayout(row, UiScale::scaled(24));
    for (const auto &[caption, value] : cells)
        flow->addWidget(makeMetricCell(caption, value, row));
    return row;
}

} // namespace

// The layout is installed on the card at once, which is what lets refresh() reach the card through
// m_column->parentWidget(). The column stays empty until refresh() is called.
PositionCard::PositionCard(DossierDetailView &page, QWidget *parent)
    : QWidget(parent), m_page(page), m_column(new QVBoxLayout(this))
{
    setObjectName(u"dossier.position"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(UiScale::scaled(12));
}

// Works in three steps: no holding empties the card and returns false; an unchanged key returns
// true without touching a widget; otherwise the sections are made again in order. A new value
// shown on the card must also go into the key, or a change in it alone would not appear.
bool PositionCard::refresh()
{
    const std::optional<EnrichedHolding> holding = m_page.holding();
    if (!holding) {
        // The key is forgotten along with the widgets. If the same holding came back with the same
        // figures, a kept key would match and the card would stay empty. A built key contains
        // separators, so it cannot equal this empty one.
        m_shownKey.clear();
        KeptPlace::Remaking remaking(m_column->parentWidget());
        remaking.empty(m_column);
        return false;
    }
    const auto &state = m_page.pageState();
    const ResearchListResponse *detail = m_page.detail();
    // Only this subject's own Stage 6 range is set against the holding.
    const std::optional<ValuationFindings> findings =
        detail && detail->stages ? ResearchStage::valuationFindings(*detail->stages) : std::nullopt;

    // Rebuilt only when an input changes.
    QString key;
    {
        // An absent value gets a mark of its own, so that an unset text differs from an empty one
        // and an unset number from 0.
        const auto t = [](const std::optional<QString> &v) { return v.value_or(u"\u2205"_s); };
        // Seventeen significant digits are enough to tell any two different doubles apart, so even
        // the smallest change of a figure changes the key.
        const auto n = [](const std::optional<double> &v) { return v ? QString::number(*v, 'g', 17) : u"\u2205"_s; };
        QStringList parts{holding->symbol, QString::number(holding->qty, 'g', 17), n(holding->avg_cost),
                          n(holding->price), t(holding->currency), t(holding->priceCurrency), n(holding->gainPct),
                          t(holding->priceSource), QString::number(state.levelsLoaded)};
        // The 100-day and 200-day answers go in one after the other, always in this order. One
        // that has not arrived leaves a single dash in place of its fields, so its arrival changes
        // the key.
        for (const std::optional<PriceLevels> *l : {&state.levels100, &state.levels200}) {
            if (!*l) {
                parts << u"-"_s;
                continue;
            }
            const PriceLevels &v = **l;
            parts << QString::number(v.ok) << t(v.error) << n(v.high52w) << n(v.low52w) << n(v.recentHigh)
                  << t(v.currency) << t(v.basis) << t(v.provider) << n(v.lastClose)
                  << (v.windowDays ? QString::number(*v.windowDays) : u"-"_s);
        }
        if (findings) {
            const auto &r = findings->fair_value_range;
            parts << (r ? n(r->bear) + n(r->base) + n(r->bull) : u"-"_s) << n(findings->upside_pct)
                  << t(findings->verdict);
        }
        // The unit separator is a control character not expected in symbols or messages, which
        // keeps neighbouring fields from running together: "1","23" and "12","3" give different
        // keys.
        key = parts.join(QChar(0x1f));
    }
    if (key == m_shownKey)
        return true;
    // From here on the function builds to its end, so the key can be stored before the widgets
    // exist.
    m_shownKey = key;
    KeptPlace::Remaking remaking(m_column->parentWidget());
    remaking.empty(m_column);

    // The quote may be in another currency than the cost. Without a currency of its own the price
    // text falls back to the holding's; the average cost text uses holding->currency.
    const std::optional<QString> priceCurrency = holding->priceCurrency ? holding->priceCurrency : holding->currency;

    // Header.
    auto *header = new QHBoxLayout;
    header->addWidget(makeHeading(u"Your position"_s, Theme::display(15, QFont::DemiBold), ThemeColor::ink, this));
    header->addStretch(1);
    auto *source = new Chip(priceSourceLabel(holding->priceSource), Theme::ui(10, QFont::Medium), ThemeColor::inkMuted,
                            ThemeColor::sunken, 1.0, this, UiScale::scaled(8), UiScale::scaled(2));
    source->setObjectName(u"dossier.priceSource"_s);
    header->addWidget(source);
    m_column->addLayout(header);

    // Holding row.
    m_column->addWidget(metricRow({{u"Avg cost"_s, moneyOr(holding->avg_cost, holding->currency)},
                                   {u"Price"_s, moneyOr(holding->price, priceCurrency)},
                                   {u"Qty"_s, Money::plain(holding->qty)},
                                   {u"Unrealised"_s, holding->gainPct ? signedPercent2(*holding->gainPct) : kDash}},
                                  this));

    // Price levels.
    if (state.levels100 && state.levels100->ok) {
        const PriceLevels &l = *state.levels100;
        m_column->addWidget(makeDivider(this));
        auto *levels = new QWidget(this);
        levels->setObjectName(u"dossier.priceLevels"_s);
        auto *v = new QVBoxLayout(levels);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(UiScale::scaled(4));
        std::optional<double> high200;
        std::optional<QString> currency200;
        // The 200-day high comes from a separate answer. Until that is there, high200 stays unset
        // and its cell shows the dash while the other three show their figures.
        if (state.levels200) {
            high200 = state.levels200->recentHigh;
            currency200 = state.levels200->currency;
        }
        v->addWidget(metricRow({{u"52-week high"_s, moneyOr(l.high52w, l.currency)},
                                {u"52-week low"_s, moneyOr(l.low52w, l.currency)},
                                {u"100-day high"_s, moneyOr(l.recentHigh, l.currency)},
                                {u"200-day high"_s,
                                 moneyOr(high200, currency200)}},
                               levels));
        if (const std::optional<QString> sentence = pricePositionSentence(*holding, l)) {
            auto *s = makeText(*sentence, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, levels);
            s->setObjectName(u"dossier.pricePosition"_s);
            v->addWidget(s);
        }
        v->addWidget(makeText(extremesBasisSentence(l), Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, levels));
        m_column->addWidget(levels);
    } else if (state.levelsLoaded) {
        // Reached when the 100-day levels are missing or not ok, and only after loading has ended.
        // While loading still runs neither branch applies, so no note about missing history
        // appears too early.
        m_column->addWidget(makeDivider(this));
        auto *note = makeText(noHistoryNote(state.levels100), Theme::ui(11, QFont::Medium), ThemeColor::warn, this);
        note->setObjectName(u"dossier.noHistory"_s);
        m_column->addWidget(note);
    }

    // Range comparison.
    m_column->addWidget(makeDivider(this));
    const auto range = findings ? findings->fair_value_range : std::nullopt;
    // The comparison needs the three values together: a range with bear and bull but no base gets
    // the note as well.
    if (!range || !range->bear || !range->base || !range->bull) {
        auto *none = makeText(u"This dossier has not filed a fair-value range yet, so there is nothing to call your "
                              "entry cheap or rich against. Run Stage 6 — Valuation."_s,
                              Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, this);
        none->setObjectName(u"dossier.noRange"_s);
        m_column->addWidget(none);
        // Still true: the holding exists and the card is worth showing without a range.
        return true;
    }
    // Reading the optionals directly is valid here because the return above has taken the cases
    // where one is unset.
    const double bear = *range->bear, base = *range->base, bull = *range->bull;
    auto *compare = new QWidget(this);
    compare->setObjectName(u"dossier.rangeComparison"_s);
    auto *v = new QVBoxLayout(compare);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(UiScale::scaled(8));
    v->addWidget(new FairValueRangeBar(bear, base, bull, holding->price, holding->avg_cost, priceCurrency, compare));
    QList<std::pair<QString, QString>> cells{
        {u"Dossier verdict"_s, capitalizedWords(findings->verdict.value_or(u"unclear"_s))}};
    // The cell is left out when there is no figure, rather than shown with a dash; the verdict
    // cell is there either way, as "unclear" when none was filed.
    if (findings->upside_pct)
        cells.append({u"Upside to base"_s, signedPercent1(*findings->upside_pct)});
    v->addWidget(metricRow(cells, compare));
    if (holding->price) {
        const PriceZone z = priceZone(*holding->price, bear, base, bull);
        const QString upside = findings->upside_pct ? u", with "_s + signedPercent1(*findings->upside_pct) + u" to base"_s
                                                    : QString();
        auto *s = makeText(u"At "_s + moneyOr(holding->price, priceCurrency) + u" the price sits "_s + z.zone + u" — "_s
                               + z.relation + upside + u'.',
                           Theme::ui(11, QFont::Medium), ThemeColor::ink, compare);
        s->setObjectName(u"dossier.priceZone"_s);
        v->addWidget(s);
    }
    // The entry is placed in the same range as the price but independently of it, so a holding
    // without a current price can still get this sentence.
    if (holding->avg_cost) {
        const PriceZone z = priceZone(*holding->avg_cost, bear, base, bull);
        auto *s = makeText(u"You bought at "_s + moneyOr(holding->avg_cost, holding->currency) + u" — "_s + z.zone + u'.',
                           Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, compare);
        s->setObjectName(u"dossier.entryZone"_s);
        v->addWidget(s);
    }
    v->addWidget(makeText(u"Stage 6's range, not a target. Informational assessment, not investment advice."_s,
                          Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, compare));
    m_column->addWidget(compare);
    return true;
}

} // namespace quorvanta

#include "moc_PositionCard.cpp"
