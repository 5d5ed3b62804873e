/*
 * Builds the portfolio page's total card, allocation bar, performance lines and prices footer, and
 * refills them as new figures arrive. The figures and most texts come ready from PortfolioRules;
 * the code here turns them into labels, rows and painted shapes. A setter reuses the widgets it
 * already has and rebuilds, adds or drops rows when the currencies or the number of lines call for
 * it. Rows keep no pointers to their labels: these are found again by object name, so a name given
 * at creation must match the one used in the setters, size hints and text getters. The total card
 * also refits its font after a new text or a new width.
 */
#include "pages/portfolio/PortfolioSections.h"
#include "core/PrintfText.h"

#include "pages/portfolio/PortfolioWidgets.h"
#include "app/kit/BesideOrUnder.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Money.h"
#include "app/kit/PnlText.h"
#include "app/kit/QuietSet.h"
#include "app/kit/SteadyLabel.h"
#include "app/kit/SymbolView.h"
#include "app/kit/TextTone.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvanta {

namespace {

// Takes the font by value, so the caller's own font keeps its spacing. The spacing is absolute:
// 0.4 adds 0.4 pixels after a letter whatever the font size.
QFont tracked(QFont font, double spacing)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// One tile: caption, figure and an optional note.
QLabel *addTile(BesideOrUnder *row, const QString &caption, QLabel **note, QWidget *parent)
{
    // `note` is an out parameter: pass null for a tile without a note, or the address of a pointer
    // that receives the new label. The figure's label is returned for the caller to fill later, as
    // it starts out empty.
    auto *tile = new QWidget(parent);
    auto *v = new QVBoxLayout(tile);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(UiScale::scaled(4));
    v->addWidget(PortfolioWidgets::label(caption.toUpper(), tracked(Theme::ui(10), 0.4), ThemeColor::inkMuted, tile));
    auto *value = PortfolioWidgets::label(QString(), Theme::mono(13, QFont::DemiBold), ThemeColor::ink, tile);
    v->addWidget(value);
    if (note) {
        *note = PortfolioWidgets::label(QString(), Theme::ui(11), ThemeColor::inkSecondary, tile);
        v->addWidget(*note);
    }
    // Takes up spare height, so caption and figure stay together at the top when a neighbouring
    // tile is taller because it has a note.
    v->addStretch(1);
    row->addPart(tile, Qt::AlignTop, {});
    return value;
}

// The total's figure keeps its size while it fits the card and grows smaller where it does not (a total in
// crores at 200 % in the smallest window), down to this share of its size.
constexpr double kSmallestFigure = 0.4;

// Shared by measuring and drawing: figureWidth must measure the very face that fitFigure then
// sets, or a figure judged to fit could still be cut.
QFont figureFont(double size)
{
    return Theme::mono(size, QFont::DemiBold);
}

// The width of `amount`'s text in its face at `size`, with the label's own margins.
int figureWidth(const QLabel *amount, double size)
{
    // Measures the text in a face the label need not have at the moment, so sizes can be tried
    // without touching the widget. The label's margin counts twice, once for the left and once for
    // the right.
    const QMargins m = amount->contentsMargins();
    return QFontMetrics(figureFont(size)).horizontalAdvance(amount->text()) + 2 * amount->margin() + m.left() + m.right();
}

// Gives `amount` the largest face (up to its own size) whose text fits `room`.
void fitFigure(QLabel *amount, int room)
{
    // The full size is kept as a property on the label because its current font may already be a
    // shrunken one. A label without the property reads as 0 and keeps its face.
    const double full = amount->property("figureSize").toDouble();
    if (full <= 0)
        return;
    // Starts from the full size at each call, so a figure that was shrunk grows back when the card
    // widens. Steps are half a point and the floor is tested before a step: from 24 the floor is
    // 9.6, so the last step goes from 10 to 9.5. At the floor the loop ends even if the text is
    // still too wide.
    double size = full;
    while (size > full * kSmallestFigure && figureWidth(amount, size) > room)
        size -= 0.5;
    // Set only when it differs, since a new font makes the label ask for a new layout, which can
    // lead back here through resizeEvent.
    const QFont font = figureFont(size);
    if (amount->font() != font)
        amount->setFont(font);
}

} // namespace

OverviewHeader::OverviewHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewHeader"));
    auto *layout = new QVBoxLayout(this);
    const int pad = UiScale::scaled(20);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(UiScale::scaled(16));
    // The card's narrowest width is its own (a total and its gain may stack), not the sum of a total's row.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    block->addWidget(PortfolioWidgets::label(QStringLiteral("TOTAL EQUITY VALUE"), tracked(Theme::ui(10), 0.5), ThemeColor::inkMuted, this));
    // Stays empty until setOverview adds a row per currency, or a dash when there are no totals.
    m_totals = new QVBoxLayout;
    m_totals->setSpacing(4);
    block->addLayout(m_totals);
    layout->addLayout(block);

    // The tiles share a row while they fit; on a narrow card they stand under one another.
    auto *tiles = new BesideOrUnder(UiScale::scaled(24), this);
    m_tiles = tiles;
    m_invested = addTile(tiles, QStringLiteral("Invested"), &m_investedNote, this);
    m_holdings = addTile(tiles, QStringLiteral("Holdings"), nullptr, this);
    // A local pointer is enough: this note's text is fixed, while the one under Invested changes
    // with the overview and is kept as a member.
    QLabel *valuedNote = nullptr;
    m_valued = addTile(tiles, QStringLiteral("Valued"), &valuedNote, this);
    valuedNote->setText(QStringLiteral("live price available"));
    m_invested->setObjectName(QStringLiteral("tile.invested"));
    m_investedNote->setObjectName(QStringLiteral("tile.investedNote"));
    m_holdings->setObjectName(QStringLiteral("tile.holdings"));
    m_valued->setObjectName(QStringLiteral("tile.valued"));
    layout->addWidget(tiles);
    // qOverload<>() picks the update() without arguments from its several overloads. The card's
    // colours are looked up while painting, so a repaint is enough to take on a new appearance.
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

// The overloads form a chain: equities, then their totals, then the valued text, and the last one
// does the work. A caller that already has some of these can enter further down and spare the
// computation.
void OverviewHeader::setOverview(const PortfolioOverview &overview)
{
    setOverview(overview, overview.equityHoldings());
}

// The overview itself goes unread here; the totals are taken from `equities`, so that list alone
// decides what the card shows.
void OverviewHeader::setOverview(const PortfolioOverview &, const QList<EnrichedHolding> &equities)
{
    setOverview(equities, PortfolioOverview::currencyTotals(equities));
}

void OverviewHeader::setOverview(const QList<EnrichedHolding> &equities, const QList<CurrencyTotal> &totals)
{
    setOverview(equities, totals, PortfolioRules::valuedText(equities));
}

void OverviewHeader::setOverview(const QList<EnrichedHolding> &equities, const QList<CurrencyTotal> &totals,
                                 const QString &valued)
{
    // One line per currency; lines are rebuilt only when the set of currencies changes.
    QStringList currencies;
    // The comparison below is of lists, so the same currencies in another order also count as a
    // change. Row i then always belongs to total i.
    for (const CurrencyTotal &t : totals)
        currencies << t.currency;
    QStringList shown;
    for (QWidget *row : std::as_const(m_totalRows))
        shown << row->property("currency").toString();
    // The second test is for the first call with no totals: both lists are empty and equal then,
    // yet the dash still has to be made.
    if (shown != currencies || m_totalRows.isEmpty()) {
        // Deleting a widget also takes it out of its layout, so m_totals needs no clean-up of its
        // own. The list must be cleared at once, as its pointers are dead from here on.
        qDeleteAll(m_totalRows);
        m_totalRows.clear();
        if (totals.isEmpty()) {
            // The dash is itself the row and has neither a currency nor a figure size. Code that
            // walks m_totalRows must therefore cope with a row that has no amount label inside it.
            auto *dash = PortfolioWidgets::label(QStringLiteral("\u2014"), Theme::mono(30, QFont::DemiBold), ThemeColor::inkMuted, this);
            dash->setObjectName(QStringLiteral("total.amount"));
            m_totals->addWidget(dash);
            m_totalRows.append(dash);
        }
        for (const CurrencyTotal &t : totals) {
            // A total and its gain share a line while they fit; on a narrow card the gain goes under the total.
            auto *row = new BesideOrUnder(UiScale::scaled(8), this);
            row->setProperty("currency", t.currency);
            // A lone total is set at 30, several at 24. The number of totals cannot change without
            // a rebuild, so the stored size stays right for the rows on show.
            const double figureSize = totals.size() == 1 ? 30 : 24;
            auto *amount = PortfolioWidgets::figureLabel(figureFont(figureSize), ThemeColor::ink, row);
            amount->setObjectName(QStringLiteral("total.amount"));
            amount->setProperty("figureSize", figureSize);
            row->addPart(amount, Qt::AlignBaseline, {});
            auto *pnl = new PnlText(std::nullopt, std::nullopt, std::nullopt, Theme::mono(13, QFont::DemiBold), row);
            pnl->setObjectName(QStringLiteral("total.gain"));
            row->addPart(pnl, Qt::AlignBaseline, {});
            row->addStretch();
            m_totals->addWidget(row);
            m_totalRows.append(row);
        }
    }
    // With no totals the loop does not run, which keeps the lookups below, whose results are used
    // unchecked, away from the dash.
    for (qsizetype i = 0; i < totals.size() && i < m_totalRows.size(); ++i) {
        const CurrencyTotal &t = totals.at(i);
        m_totalRows[i]->findChild<SteadyLabel *>(QStringLiteral("total.amount"))->setText(Money::format(t.marketValue, QStringView(t.currency)));
        auto *pnl = m_totalRows[i]->findChild<PnlText *>(QStringLiteral("total.gain"));
        // A total without a gain hides the label rather than showing an empty figure.
        pnl->setVisible(t.gain.has_value());
        pnl->setFigure(t.gain, t.currency, t.gainPct);
    }
    const PortfolioRules::InvestedFigure invested = PortfolioRules::investedFigure(totals);
    m_invested->setText(invested.value);
    m_investedNote->setText(invested.note.value_or(QString()));
    m_investedNote->setVisible(invested.note.has_value());
    m_holdings->setText(QString::number(equities.size()));
    m_valued->setText(valued);
    // Needed here as well as in resizeEvent: a longer amount can outgrow the card while its width
    // stays the same.
    fitTotals();
}

// The least width is the widest of the tiles, the amounts at their smallest face and the gains,
// because parts that do not fit side by side stack. An amount of full size 30 is measured at 30 ×
// 0.4 = 12. Measuring its current face instead would let the minimum change with the fitting. The
// dash has no inner amount, so its own hint is used.
QSize OverviewHeader::minimumSizeHint() const
{
    const QMargins m = layout()->contentsMargins();
    // The tiles go under one another when they do not fit side by side: the widest one is the least.
    int width = m_tiles->minimumSizeHint().width();
    for (QWidget *row : m_totalRows) {
        const auto *amount = row->findChild<QLabel *>(QStringLiteral("total.amount"));
        const auto *pnl = row->findChild<PnlText *>(QStringLiteral("total.gain"));
        const double figureSize = amount ? amount->property("figureSize").toDouble() : 0;
        width = std::max(width, figureSize > 0 ? figureWidth(amount, figureSize * kSmallestFigure)
                                               : amount ? amount->minimumSizeHint().width() : row->minimumSizeHint().width());
        if (pnl)
            width = std::max(width, pnl->minimumSizeHint().width());
    }
    return QSize(width + m.left() + m.right(), layout()->minimumSize().height());
}

QSize OverviewHeader::sizeHint() const
{
    return layout()->sizeHint().expandedTo(minimumSizeHint());
}

void OverviewHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitTotals();
}

// An amount is given the full width inside the margins, without taking off its gain, since the
// gain can move below it.
void OverviewHeader::fitTotals()
{
    const QMargins m = layout()->contentsMargins();
    const int room = width() - m.left() - m.right();
    for (QWidget *row : std::as_const(m_totalRows))
        if (auto *amount = row->findChild<QLabel *>(QStringLiteral("total.amount")))
            fitFigure(amount, room);
}

QStringList OverviewHeader::totalTexts() const
{
    QStringList out;
    for (QWidget *row : m_totalRows) {
        // The dash row is the label itself; in the other rows the amount is a child.
        auto *label = qobject_cast<QLabel *>(row);
        if (!label)
            label = row->findChild<QLabel *>(QStringLiteral("total.amount"));
        out << label->text();
    }
    return out;
}

void OverviewHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CardStyle{qreal(UiScale::scaled(8)), ThemeColor::surface, ThemeColor::hairline, 0}.paint(painter, QRectF(rect()));
}

// ---- allocation ----

namespace {
constexpr int barHeight = 10;
// Used by both sizeHint and paintEvent, as is legendHeight, so the height reserved matches the
// height drawn.
int captionHeight()
{
    return QFontMetrics(Theme::ui(10)).height();
}
int legendHeight()
{
    return QFontMetrics(Theme::ui(11)).height();
}
} // namespace

AllocationBar::AllocationBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allocationBar"));
    // The height depends on the number of groups and is fixed by setGroups; the width takes what
    // the layout offers.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void AllocationBar::setHoldings(const QList<EnrichedHolding> &holdings)
{
    QList<PortfolioRules::BarGroup> groups;
    // A group without slices would still take up a bar and a legend line, and would count towards
    // the two groups that bring in the captions.
    for (const PortfolioRules::BarGroup &g : PortfolioRules::allocationBars(holdings))
        if (!g.slices.isEmpty())
            groups.append(g);
    setGroups(groups);
}

void AllocationBar::setGroups(const QList<PortfolioRules::BarGroup> &groups)
{
    // Unequal sizes settle the matter before the loop, which can then index both lists safely.
    // Equal groups return early, so a poll that brings the same allocation costs no relayout or
    // repaint.
    const bool sameShape = groups.size() == m_groups.size();
    bool same = sameShape;
    for (qsizetype i = 0; same && i < groups.size(); ++i)
        same = groups[i].currency == m_groups[i].currency && groups[i].slices == m_groups[i].slices;
    if (same)
        return;
    // Must come before the calls below: sizeHint reads m_groups, and the fixed height has to
    // follow the new groups.
    m_groups = groups;
    QuietSet::accessibleName(this, m_groups.isEmpty() ? QString() : PortfolioRules::allocationAccessibilityLabel(m_groups));
    setFixedHeight(sizeHint().height());
    update();
}

QSize AllocationBar::sizeHint() const
{
    if (m_groups.isEmpty())
        return QSize(0, 0);
    const int gap = UiScale::scaled(8);
    // Captions are counted from two groups on, as a single currency needs no heading. With a gap
    // of 8, a caption of 12 and a legend of 14, a group takes 12 + 8 + 10 + 8 + 14 = 52, and two
    // groups take 104 plus one gap between them, 112.
    const int perGroup = (m_groups.size() >= 2 ? captionHeight() + gap : 0) + barHeight + gap + legendHeight();
    return QSize(200, perGroup * int(m_groups.size()) + gap * int(m_groups.size() - 1));
}

void AllocationBar::paintEvent(QPaintEvent *)
{
    if (m_groups.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int gap = UiScale::scaled(8);
    const double W = width();
    // Top of the part being drawn. It must move on by the same amounts that sizeHint adds up, or
    // the last legend falls outside the widget.
    int y = 0;
    const QColor ink = Theme::color(ThemeColor::inkSecondary);
    auto sliceColor = [&](const PortfolioRules::BarSlice &s) {
        if (s.isOther)
            return Theme::color(ThemeColor::raised);
        QColor c = ink;
        // Multiplies the ink's own alpha instead of replacing it: an ink at 0.8 with palette entry
        // 1 (0.7) gives 0.56.
        c.setAlphaF(c.alphaF() * float(PortfolioRules::paletteOpacity(s.paletteIndex)));
        return c;
    };
    for (const PortfolioRules::BarGroup &g : m_groups) {
        if (m_groups.size() >= 2) {
            painter.setFont(Theme::ui(10));
            painter.setPen(Theme::color(ThemeColor::inkMuted));
            painter.drawText(QRect(0, y, width(), captionHeight()), Qt::AlignLeft | Qt::AlignVCenter, g.currency);
            y += captionHeight() + gap;
        }
        // The bar: segments 2 apart and at least 2 wide, clipped at the trailing end.
        painter.save();
        // Keeps the segments inside the bar's rounded ends. The gaps come on top of the widths: 60
        // % and 40 % of 200 are 120 and 80, so the second segment starts at 122 and would end at
        // 202.
        QPainterPath clip;
        clip.addRoundedRect(QRectF(0, y, W, barHeight), 5, 5);
        painter.setClipPath(clip);
        const QList<double> widths = PortfolioRules::segmentWidths(g.slices, W);
        double x = 0;
        for (qsizetype i = 0; i < g.slices.size(); ++i) {
            QPainterPath seg;
            seg.addRoundedRect(QRectF(x, y, widths[i], barHeight), 2, 2);
            painter.fillPath(seg, sliceColor(g.slices[i]));
            x += widths[i] + 2;
        }
        // Lifts the clip, which would otherwise hide the legend below the bar.
        painter.restore();
        y += barHeight + gap;
        // The legend on one line.
        int lx = 0;
        for (const PortfolioRules::BarSlice &s : g.slices) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(sliceColor(s));
            // Centres the dot of 7 in the line's height. The pen was switched off first because
            // the text drawn before leaves one set, and it would outline the dot.
            painter.drawEllipse(QRectF(lx, y + (legendHeight() - 7) / 2.0, 7, 7));
            lx += 7 + 5;
            painter.setFont(Theme::ui(11));
            painter.setPen(Theme::color(ThemeColor::inkSecondary));
            const int lw = QFontMetrics(Theme::ui(11)).horizontalAdvance(s.label);
            // The rectangle is 2 wider than the measured text, but lx moves on by the measured
            // width alone, so the slack does not add to the spacing.
            painter.drawText(QRect(lx, y, lw + 2, legendHeight()), Qt::AlignLeft | Qt::AlignVCenter, s.label);
            lx += lw + 5;
            const QString pct = printfText("%.0f%%", s.pct);
            painter.setFont(Theme::mono(11));
            painter.setPen(Theme::color(ThemeColor::inkMuted));
            const int pw = QFontMetrics(Theme::mono(11)).horizontalAdvance(pct);
            painter.drawText(QRect(lx, y, pw + 2, legendHeight()), Qt::AlignLeft | Qt::AlignVCenter, pct);
            lx += pw + 12;
        }
        y += legendHeight() + gap;
    }
}

// ---- performance ----

PerformanceSection::PerformanceSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("performance"));
    m_lines = new QVBoxLayout(this);
    // The section's narrowest width is its widest figure: a line that does not fit stacks its figures.
    m_lines->setSizeConstraint(QLayout::SetNoConstraint);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(UiScale::scaled(12));
    m_noCost = PortfolioWidgets::label(PortfolioRules::noCostBasisText(), Theme::ui(11), ThemeColor::inkSecondary, this);
    m_noCost->setObjectName(QStringLiteral("performance.noCost"));
    // Lets the sentence break over several lines, so it does not force its full length on the
    // section as a least width.
    m_noCost->setWordWrap(true);
    m_lines->addWidget(m_noCost);
}

void PerformanceSection::setHoldings(const QList<EnrichedHolding> &holdings)
{
    setPerformance(PortfolioRules::performance(holdings));
}

void PerformanceSection::setPerformance(const PortfolioRules::Performance &p)
{
    // The note and the lines exclude one another: without any cost basis the line list is taken as
    // empty, and the loop below removes the rows left from before.
    m_noCost->setVisible(!p.anyCostBasis);
    const QList<PortfolioRules::PerformanceLine> lines = p.anyCostBasis ? p.lines : QList<PortfolioRules::PerformanceLine>{};
    // Rows are a pool and belong to no currency: surplus ones go from the end, missing ones are
    // added, and all texts are set again below. Three lines becoming two deletes the third row and
    // refills the first two.
    while (m_lineWidgets.size() > lines.size())
        delete m_lineWidgets.takeLast();
    while (m_lineWidgets.size() < lines.size()) {
        // A line's figures share a row while they fit, else stand under one another, spaced as the style spaces
        // a row.
        auto *row = new BesideOrUnder(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing), this);
        auto *code = PortfolioWidgets::figureLabel(Theme::mono(12), ThemeColor::inkSecondary, row);
        code->setObjectName(QStringLiteral("line.currency"));
        row->addPart(code, {}, {});
        row->addStretch();
        auto *invested = PortfolioWidgets::figureLabel(Theme::mono(12), ThemeColor::inkSecondary, row);
        invested->setObjectName(QStringLiteral("line.invested"));
        row->addPart(invested, {}, {});
        auto *value = PortfolioWidgets::figureLabel(Theme::mono(12), ThemeColor::ink, row);
        value->setObjectName(QStringLiteral("line.value"));
        row->addPart(value, {}, {});
        auto *pnl = new PnlText(std::nullopt, std::nullopt, std::nullopt, Theme::mono(12, QFont::DemiBold), row);
        pnl->setObjectName(QStringLiteral("line.gain"));
        row->addPart(pnl, {}, {});
        m_lines->addWidget(row);
        m_lineWidgets.append(row);
    }
    // Both lists have the same length by now, so the row lookup by index cannot run past the end.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto &line = lines.at(i);
        QWidget *row = m_lineWidgets.at(i);
        row->findChild<SteadyLabel *>(QStringLiteral("line.currency"))->setText(line.currency);
        row->findChild<SteadyLabel *>(QStringLiteral("line.invested"))
            ->setText(QStringLiteral("Invested ") + Money::format(line.invested, QStringView(line.currency)));
        row->findChild<SteadyLabel *>(QStringLiteral("line.value"))
            ->setText(QStringLiteral("\u2192 ") + Money::format(line.value, QStringView(line.currency)));
        row->findChild<PnlText *>(QStringLiteral("line.gain"))->setFigure(line.gain, line.currency, line.gainPct);
    }
}

QSize PerformanceSection::minimumSizeHint() const
{
    // isVisibleTo asks whether the note would show once the section does; isVisible would be false
    // before the section is on screen and drop the note's width.
    int width = m_noCost->isVisibleTo(this) ? m_noCost->minimumSizeHint().width() : 0;
    for (QWidget *row : m_lineWidgets)
        for (QWidget *part : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            width = std::max(width, part->sizeHint().width());
    return QSize(width, m_lines->minimumSize().height());
}

QSize PerformanceSection::sizeHint() const
{
    return m_lines->sizeHint().expandedTo(minimumSizeHint());
}

// Gives a row as code, invested, value and gain joined by blanks, read back from the labels, so it
// reports what is on show and not the last input.
QStringList PerformanceSection::lineTexts() const
{
    QStringList out;
    for (QWidget *row : m_lineWidgets) {
        QStringList parts;
        for (const char *name : {"line.currency", "line.invested", "line.value"})
            parts << row->findChild<QLabel *>(QLatin1String(name))->text();
        parts << row->findChild<PnlText *>(QStringLiteral("line.gain"))->text();
        out << parts.join(QLatin1Char(' '));
    }
    return out;
}

PricesFooter::PricesFooter(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pricesFooter"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(new SymbolView(QStringLiteral("clock"), UiScale::scaled(10), ThemeColor::inkMuted, this));
    m_label = PortfolioWidgets::label(QString(), Theme::ui(11), ThemeColor::inkMuted, this);
    m_label->setWordWrap(true);
    // The stretch gives the label all the width the icon leaves, which is the room its text wraps
    // in.
    h->addWidget(m_label, 1);
}

void PricesFooter::setAsOf(const QDateTime &now, double asOf)
{
    // The time is kept beside the text, which is worked out for the `now` passed in; nothing here
    // works it out again until the next call.
    m_asOf = asOf;
    m_label->setText(PortfolioRules::pricesFooterText(now, asOf));
}

} // namespace quorvanta

#include "moc_PortfolioSections.cpp"
