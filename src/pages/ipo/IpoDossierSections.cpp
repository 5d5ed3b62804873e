/*
 * Builds the cards of an IPO dossier page out of one IPOStateResponse. dossierSections() calls the
 * section functions in page order; each makes an IpoCard and fills its column from top to bottom
 * with text, tiles, rows and links. A section that has nothing to say without data returns nullptr
 * and is dropped, while the others stay and put a note or an empty reading in the gap. The state
 * is only read, and widgets hang on the parent they are given, so Qt's parent and child tree frees
 * them. Layouts adapt to narrow pages through TileColumns and the lead-and-trail rows, and links
 * are made only from addresses that safeExternalURL() lets through.
 */
#include "pages/ipo/IpoDossierSections.h"

#include "app/kit/Appearance.h"
#include "app/kit/FigureTable.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/ToneDot.h"
#include "pages/ipo/IpoRules.h"
#include "pages/ipo/IpoWidgets.h"
#include "state/UiScale.h"

#include <model/SafeExternalURL.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvanta::ipo {

namespace {

// Tiles in as many columns as fit, up to a most, sharing the width: in a narrow page (the smallest window at a large
// zoom) they take fewer columns instead of cutting their texts. A column is as wide as the widest tile asks: its
// ideal width, or its least width for tiles that share out whatever they get (a metric tile wraps its caption).
class TileColumns final : public QWidget
{
public:
    // Chooses which hint columnLeast() reads from a tile: sizeHint() for idealWidth,
    // minimumSizeHint() for leastWidth.
    enum class Least { idealWidth, leastWidth };

    // Takes the tiles over from the parent they were made with. mostColumns must be at least 1: it
    // is the upper bound of a clamp that starts at 1, and place() divides by the column count. The
    // list is moved into m_tiles, so the body must use the member and not the emptied parameter.
    TileColumns(QList<QWidget *> tiles, int mostColumns, double spacing, Least least, QWidget *parent)
        : QWidget(parent), m_tiles(std::move(tiles)), m_most(mostColumns), m_least(least), m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(UiScale::scaled(spacing));
        // The grid's columns follow the width: the most columns' least width is no least of the whole.
        m_grid->setSizeConstraint(QLayout::SetNoConstraint);
        // as_const keeps the loop from detaching the shared list, which a range-for over a
        // non-const Qt container may do.
        for (QWidget *tile : std::as_const(m_tiles))
            tile->setParent(this);
        // Fills the grid before any resize has come, so the size hint already describes the widest
        // arrangement; resizeEvent() then cuts the columns down to the real width.
        place(m_most);
    }

    // One column at the least: a narrower grid takes fewer columns, so it never holds the page wider.
    QSize minimumSizeHint() const override { return {columnLeast(), QWidget::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // n columns need n * least + (n - 1) * spacing. Adding one spacing to both sides turns
        // that into a plain division: with a least width of 100 and a spacing of 8, a width of 320
        // gives 328 / 108 = 3 columns, and 315 gives 323 / 108 = 2, as three would need 316. The
        // clamp keeps one column where not even that fits, and stops at m_most on a wide page.
        const int spacing = m_grid->horizontalSpacing();
        place(std::clamp((width() + spacing) / (columnLeast() + spacing), 1, m_most));
    }

private:
    // Reads the tiles' hints afresh at each call, so hints that have changed since are taken up at
    // the next resize. All columns are counted as wide as the neediest tile, because they share
    // the width equally.
    int columnLeast() const
    {
        // Starting at 1 keeps the result positive for an empty list, or for tiles whose hint is
        // the invalid -1, so the division in resizeEvent() has a usable divisor.
        int least = 1;
        for (const QWidget *tile : m_tiles)
            least = std::max(least, m_least == Least::idealWidth ? tile->sizeHint().width()
                                                                 : tile->minimumSizeHint().width());
        return least;
    }

    // Puts the tiles into the given number of columns, row by row. The order of m_tiles is kept
    // whatever the count, so reading order does not change with the width.
    void place(int columns)
    {
        // Most resizes leave the count as it is; returning here spares emptying and refilling the
        // grid, and the new layout pass that would bring, for every step of a window drag.
        if (columns == m_columns)
            return;
        m_columns = columns;
        // A grid layout cannot move an item to another cell, so it is emptied and filled again.
        while (m_grid->count() > 0)
            delete m_grid->takeAt(0); // the item only; the tile stays
        // The quotient is the row and the remainder the column: with 3 columns, tile 4 goes to row
        // 1, column 1.
        for (qsizetype i = 0; i < m_tiles.size(); ++i)
            m_grid->addWidget(m_tiles[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
        // Runs over the most columns and not just those in use, because the grid remembers a
        // column's stretch after its items are gone. Going from 3 columns to 2, column 2 must drop
        // back to 0 or it would still claim a third of the width.
        for (int col = 0; col < m_most; ++col)
            m_grid->setColumnStretch(col, col < columns ? 1 : 0);
    }

    // Display order only; the tiles are children of this widget, which deletes them.
    QList<QWidget *> m_tiles;
    int m_most;
    Least m_least;
    QGridLayout *m_grid;
    // 0 means nothing is placed yet. No real count equals it, so the constructor's call to place()
    // is not taken for a repeat.
    int m_columns = 0;
};

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    // Wrapped at its spaces where the card is narrow for it (the smallest window at a large zoom).
    QLabel *title = headingLabel(text, Face::displaySemiBold, 15, ThemeColor::ink, parent, true);
    title->setObjectName(QStringLiteral("sectionTitle"));
    return title;
}

// Makes an empty card that carries its section's name as object name. A caller that wants another
// frame or fill passes its own look, as the demand and gaps cards do.
IpoCard *card(const QString &name, double spacing, QWidget *parent, const IpoCard::Look &look = IpoCard::standard())
{
    auto *c = new IpoCard(look, spacing, parent);
    c->setObjectName(name);
    return c;
}

// A row of metric tiles sharing the width, 24 apart; fewer to a row where the page is narrow for their captions.
QWidget *tileRow(const QList<MetricTileText> &tiles, QWidget *parent)
{
    // The tiles get the row's parent first, since the TileColumns does not exist yet; its
    // constructor then makes them its own children.
    QList<QWidget *> shown;
    for (const MetricTileText &tile : tiles)
        shown << metricTile(tile.label, tile.value, parent);
    // As many columns as there are tiles puts them all in one row when the width allows. An empty
    // list still asks for one column, which keeps TileColumns' lower bound of 1 valid.
    return new TileColumns(shown, int(std::max<qsizetype>(1, shown.size())), 24, TileColumns::Least::leastWidth, parent);
}

// A label and its content in one row, e.g. title … badge: the content at the row's end, or under the label where
// the row is narrow for both.
QWidget *spacedRow(QWidget *lead, QWidget *trail, QWidget *parent)
{
    // Without a trail there is no row to build, and the lead itself comes back. The result may
    // thus be the caller's own label and not a wrapper, so giving it an object name would
    // overwrite the lead's. Flags without a severity take this path.
    if (!trail) {
        lead->setParent(parent);
        return lead;
    }
    return leadAndTrail(lead, trail, parent);
}

// The source cell of a financial row. It gives a link or a dash but never null, so each row has a
// widget for its last column.
QWidget *linkOrDash(const std::optional<QString> &url, const std::optional<qint64> &page, const QString &what,
                    UrlOpener &opener, QWidget *parent)
{
    // Only the checked URL reaches the button. The raw one is used for nothing but the visible
    // text, and a missing or refused address ends in the dash.
    const std::optional<QUrl> safe = safeExternalURL(url);
    if (!safe)
        return label(dash(), Face::displayMedium, 11, ThemeColor::inkMuted, parent);
    QPushButton *link = linkButton(sourceLinkLabel(url, page), std::nullopt, *safe, 10, opener, parent);
    link->setObjectName(QStringLiteral("sourceLink"));
    // The visible text is made from the address and page alone, so it does not tell which row it
    // belongs to. The accessible name adds that, for example "Source of Revenue, FY24" when what
    // is "Revenue, FY24".
    link->setAccessibleName(QStringLiteral("Source of ") + what);
    return link;
}

} // namespace

// Shown whatever the state holds: the tiles come from the fixed stage table and the state only
// fills in their status, so an IPO with no stages yet still lists them.
IpoCard *stageSection(const IPOStateResponse &state, QWidget *parent)
{
    IpoCard *c = card(QStringLiteral("stageSection"), 12, parent);
    const int filed = filedCount(state.stages);
    QLabel *count = label(QString::number(filed) + QStringLiteral(" / 9 filed"), Face::monoMedium, 11,
                          ThemeColor::inkSecondary, c);
    count->setObjectName(QStringLiteral("filedCount"));
    c->column()->addWidget(spacedRow(sectionTitle(QStringLiteral("Nine-stage IPO analysis"), c), count, c));

    auto *bar = new QProgressBar(c);
    bar->setObjectName(QStringLiteral("filedProgress"));
    bar->setRange(0, 9);
    // The cap is needed because QProgressBar ignores a value outside its range: an uncapped 10
    // would leave the bar as it was and not full.
    bar->setValue(std::min(filed, 9)); // more than nine filed entries fill the bar
    bar->setTextVisible(false);
    bar->setFixedHeight(UiScale::scaled(6));
    bar->setAccessibleName(QStringLiteral("Stages filed"));
    // The theme colours are looked up inside the callback, so each run takes the values that hold
    // at that moment. Setting the palette once outside it would freeze them.
    Appearance::follow(
        bar,
        [bar] {
            // Starts from the bar's present palette, so roles other than the three set here keep
            // their colours. Base and Window both get the track's colour, as styles differ in
            // which of them they paint behind the filled part.
            QPalette p = bar->palette();
            p.setColor(QPalette::Highlight, Theme::color(ThemeColor::accent));
            p.setColor(QPalette::Base, Theme::color(ThemeColor::sunken));
            p.setColor(QPalette::Window, Theme::color(ThemeColor::sunken));
            bar->setPalette(p);
        },
        QStringLiteral("ipo.progress"));
    c->column()->addWidget(bar);

    QList<QWidget *> tiles;
    const QList<StageLabel> &table = stageTable();
    // Goes through the table and not through state.stages, so the order and number of tiles do not
    // depend on what the state lists, or in which order.
    for (int i = 0; i < table.size(); ++i) {
        // Stage positions count from 1 while the table counts from 0: the first entry is looked
        // up, numbered and named as stage 1.
        const int position = i + 1;
        const IPOStage *stage = stageAt(state.stages, position);
        // stage is null where the state has no entry at this position. It must be tested before
        // its status is read; the style is then chosen from nullopt.
        const StageStatusStyle style = stageStatusStyle(stage ? std::optional<QString>(stage->status) : std::nullopt);
        IpoCard::Look look;
        look.fill = ThemeColor::sunken;
        look.stroked = false;
        look.radius = 6;
        look.pad = 8;
        auto *tile = new IpoCard(look, 0, c);
        tile->setObjectName(QStringLiteral("stageTile%1").arg(position));
        auto *tileRowLayout = row(8);
        QLabel *icon = symbol(style.icon, 14, style.color, tile);
        // The icon is named after its symbol, so the object name changes with the stage's status.
        icon->setObjectName(style.icon);
        tileRowLayout->addWidget(icon);
        auto *lines = new QVBoxLayout;
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        QLabel *name = label(QString::number(position) + QStringLiteral(" · ") + table.at(i).label, Face::displayMedium,
                             10, ThemeColor::ink, tile);
        QLabel *status = label(stageTileStatus(stage), Face::displayMedium, 10, ThemeColor::inkMuted, tile);
        status->setObjectName(QStringLiteral("stageStatus"));
        lines->addWidget(name);
        lines->addWidget(status);
        tileRowLayout->addLayout(lines);
        tileRowLayout->addStretch(1);
        tile->column()->addLayout(tileRowLayout);
        // Joins the two lines into one phrase for assistive tools, in the form "1 · name: status",
        // since the icon says nothing there.
        tile->setAccessibleName(name->text() + QStringLiteral(": ") + status->text());
        tiles << tile;
    }
    // The tiles' texts are plain labels and not wrapped ones, so columns are measured by the ideal
    // width: at three columns too narrow for them, the grid goes to two or one.
    auto *grid = new TileColumns(tiles, 3, 8, TileColumns::Least::idealWidth, c);
    grid->setObjectName(QStringLiteral("stageGrid"));
    c->column()->addWidget(grid);
    return c;
}

// Always gives a card. Price and dates stand above the rule and the issue's figures below it, in
// two separate tile rows, so each picks its own column count for the same width.
IpoCard *offerTermsSection(const IPOStateResponse &state, UrlOpener &opener, QWidget *parent)
{
    IpoCard *c = card(QStringLiteral("offerSection"), 16, parent);
    c->column()->addWidget(sectionTitle(QStringLiteral("Offer terms & timeline"), c));
    c->column()->addWidget(tileRow(priceAndDatesTiles(state), c));
    c->column()->addWidget(divider(ThemeColor::hairline, c));
    c->column()->addWidget(tileRow(issueTiles(state.terms), c));
    // The link needs both an offering and an address that passes the check. If either is missing
    // the row is left out altogether, with no dash as in the financial table.
    if (state.offering) {
        if (const std::optional<QUrl> url = safeExternalURL(state.offering->officialSourceURL)) {
            QPushButton *link = linkButton(QStringLiteral("Open official offering record"),
                                           QStringLiteral("arrow.up.right.square"), *url, 11, opener, c);
            link->setObjectName(QStringLiteral("officialOffering"));
            // The stretch after the button takes up the spare width, so the button keeps its own
            // size at the left edge.
            auto *linkRow = row(0);
            linkRow->addWidget(link);
            linkRow->addStretch(1);
            c->column()->addLayout(linkRow);
        }
    }
    return c;
}

// Returns nullptr when there are no events. The rows follow the order of state.timeline; nothing
// is sorted by date here.
IpoCard *timelineSection(const IPOStateResponse &state, QWidget *parent)
{
    if (state.timeline.isEmpty())
        return nullptr;
    IpoCard *c = card(QStringLiteral("timelineSection"), 12, parent);
    c->column()->addWidget(sectionTitle(QStringLiteral("Official lifecycle"), c));
    for (const IPOTimelineEvent &event : state.timeline) {
        auto *eventRow = new QWidget(c);
        eventRow->setObjectName(QStringLiteral("timelineRow"));
        auto *layout = row(12);
        eventRow->setLayout(layout);
        // Only an official field that compares equal to false gets the caution dot; any other
        // value is drawn as official. The object name below repeats the same test, so the two must
        // be changed together.
        auto *dot = new ToneDot(7, event.official == false ? ThemeColor::caution : ThemeColor::accent, eventRow);
        dot->setObjectName(event.official == false ? QStringLiteral("unofficialDot") : QStringLiteral("officialDot"));
        layout->addWidget(dot, 0, Qt::AlignVCenter);
        QLabel *text = wrappedLabel(timelineEventText(event), Face::displayRegular, 13, ThemeColor::ink, eventRow);
        text->setObjectName(QStringLiteral("eventText"));
        // The text takes all spare width and wraps within it, which keeps the date at the row's
        // end at its own width.
        layout->addWidget(text, 1);
        QLabel *date = label(timelineDate(event), Face::monoMedium, 11, ThemeColor::inkSecondary, eventRow);
        date->setObjectName(QStringLiteral("eventDate"));
        layout->addWidget(date);
        c->column()->addWidget(eventRow);
    }
    return c;
}

// Two independent parts on one card: the table of disclosed rows, or a note in its place, and the
// computed comparisons. Comparisons are shown even when there are no rows, so the card is always
// built.
IpoCard *financialsSection(const IPOStateResponse &state, UrlOpener &opener, QWidget *parent)
{
    IpoCard *c = card(QStringLiteral("financialsSection"), 12, parent);
    c->column()->addWidget(spacedRow(sectionTitle(QStringLiteral("Restated financial statements"), c),
                                     wrappedLabel(QStringLiteral("YoY / interim periods stay on their disclosed basis"),
                                                  Face::displayMedium, 10, ThemeColor::inkMuted, c),
                                     c));
    if (state.financials.isEmpty()) {
        c->column()->addWidget(sectionNote(QStringLiteral("No verified financial rows have been extracted yet."), c));
    } else {
        // The columns side by side where the card is wide enough; else each row's metric above its cells, or
        // (the smallest window at a large zoom) each cell under the one before after its column's head.
        FigureTable::Look look;
        look.columnSpacing = UiScale::scaled(20);
        look.innerSpacing = UiScale::scaled(4);
        look.lineSpacing = UiScale::scaled(8);
        // At the left edge whatever a cell's own direction: a link button runs right to left to put its symbol last.
        look.figureAlignment = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter;
        auto *table = new FigureTable(look, c);
        table->setObjectName(QStringLiteral("financialTable"));
        table->setAccessibleName(QStringLiteral("Restated financial statements"));
        const QStringList heads{QStringLiteral("Metric"), QStringLiteral("Period"), QStringLiteral("Value"),
                                QStringLiteral("Basis"),  QStringLiteral("Status"), QStringLiteral("Source")};
        // Shown in capitals, read as written (each cell is read with its column's head).
        const auto head = [&](qsizetype col) -> QWidget * {
            // Makes a new label at each call. A widget can be in only one place, so the header and
            // the table lines cannot share their heads.
            QLabel *shown = label(heads.at(col).toUpper(), Face::displayMedium, 10, ThemeColor::inkMuted, table);
            shown->setAccessibleName(heads.at(col));
            return shown;
        };
        // Gives the five heads after the metric, from index 1, because the metric's head is handed
        // to the table separately. It is called once for the header and once for each line.
        const auto cellHeads = [&] {
            QList<QWidget *> out;
            for (qsizetype col = 1; col < heads.size(); ++col)
                out << head(col);
            return out;
        };
        table->setHeader(head(0), cellHeads());
        table->addRule(divider(ThemeColor::hairline, table));
        // Shows the first kFinancialRowCap rows in the state's order and leaves out the rest. The
        // template argument is spelled out so that both sides of min have the same type.
        const qsizetype shown = std::min<qsizetype>(state.financials.size(), kFinancialRowCap);
        for (qsizetype i = 0; i < shown; ++i) {
            const IPOFinancialRow &financial = state.financials.at(i);
            const FinancialCells cells = financialCells(financial);
            QLabel *metric = label(cells.metric, Face::displayRegular, 13, ThemeColor::ink, table);
            metric->setObjectName(QStringLiteral("metricCell"));
            QLabel *value = label(cells.value, Face::monoSemiBold, 11, ThemeColor::ink, table);
            value->setObjectName(QStringLiteral("valueCell"));
            QLabel *status = label(cells.status, Face::displayMedium, 10, cells.statusTone, table);
            status->setObjectName(QStringLiteral("statusCell"));
            // The five cells must stand in the order of heads from index 1: period, value, basis,
            // status, source. The table pairs cells with heads by position alone, so a new column
            // has to be added to both lists at the same place.
            table->addLine(nullptr, metric,
                           {label(cells.period, Face::monoMedium, 11, ThemeColor::inkSecondary, table), value,
                            label(cells.basis, Face::displayMedium, 10, ThemeColor::inkSecondary, table), status,
                            linkOrDash(financial.sourceURL, financial.sourcePage,
                                       cells.metric + QStringLiteral(", ") + cells.period, opener, table)},
                           cellHeads());
        }
        c->column()->addWidget(table);
    }
    if (!state.financialComparisons.isEmpty()) {
        c->column()->addWidget(divider(ThemeColor::hairlineStrong, c));
        c->column()->addWidget(wrappedLabel(QStringLiteral("Code-computed period comparisons"), Face::displayMedium, 11,
                                            ThemeColor::ink, c));
        // Not capped, unlike the table's rows: each comparison gets a line.
        for (const IPOFinancialComparison &comparison : state.financialComparisons) {
            const ComparisonText text = comparisonText(comparison);
            // The metric, its kind and periods (wrapping onto lines of their own where the card is narrow), and
            // the growth at the row's end or under them.
            auto *names = new QWidget(c);
            auto *flow = new FlowLayout(names, UiScale::scaled(12));
            flow->setCentredRows(true);
            flow->addWidget(label(text.metric, Face::displayRegular, 13, ThemeColor::ink, names));
            flow->addWidget(label(text.kind, Face::displayMedium, 9, ThemeColor::inkMuted, names));
            flow->addWidget(label(text.periods, Face::monoMedium, 10, ThemeColor::inkSecondary, names));
            // There are three cases. With a known sign the growth is a figure in the up or down
            // colour; without one the text is set in the smaller caution style. The first test
            // must stay ahead of the dereference, as growthPositive may be unset.
            QLabel *growth = text.growthPositive
                                 ? label(text.growth, Face::monoSemiBold, 12,
                                         *text.growthPositive ? ThemeColor::up : ThemeColor::down, c)
                                 : label(text.growth, Face::displayMedium, 10, ThemeColor::caution, c);
            growth->setObjectName(QStringLiteral("growth"));
            auto *line = leadAndTrail(names, growth, c);
            line->setObjectName(QStringLiteral("comparisonRow"));
            c->column()->addWidget(line);
        }
    }
    return c;
}

// Always gives a card, with the quality flags first and the earnings drivers after them.
IpoCard *earningsSection(const IPOStateResponse &state, QWidget *parent)
{
    IpoCard *c = card(QStringLiteral("earningsSection"), 12, parent);
    c->column()->addWidget(sectionTitle(QStringLiteral("Earnings quality & durability"), c));
    // The note stands for both lists, so it appears only when both are empty; a single flag or
    // driver is enough to replace it.
    if (state.earningsDrivers.isEmpty() && state.qualityFlags.isEmpty())
        c->column()->addWidget(sectionNote(QStringLiteral("No verified operating, exceptional, FX, inflation, "
                                                          "policy-beneficiary, or one-time driver attribution has "
                                                          "been filed yet."),
                                           c));
    for (const IPOQualityFlag &flag : state.qualityFlags) {
        IpoCard::Look look;
        look.fill = ThemeColor::sunken;
        look.stroked = false;
        look.radius = 6;
        look.pad = 12;
        auto *box = new IpoCard(look, 4, c);
        box->setObjectName(QStringLiteral("qualityFlag"));
        // A flag counts as temporary only when the field equals true. Any other value is treated
        // as lasting, and the symbol, the colour and the object name all follow this one result.
        const bool temporary = flag.temporary == true;
        const ThemeColor tint = temporary ? ThemeColor::caution : ThemeColor::ink;
        QWidget *title = symbolLabel(temporary ? QStringLiteral("clock.badge.exclamationmark")
                                               : QStringLiteral("exclamationmark.triangle"),
                                     flag.title, Face::displayMedium, 11, tint, box);
        title->setObjectName(temporary ? QStringLiteral("temporaryFlag") : QStringLiteral("lastingFlag"));
        // A null label is a valid result: spacedRow() then gives back the title alone.
        QLabel *severity = flag.severity ? label(flag.severity->toUpper(), Face::displayMedium, 9, ThemeColor::inkMuted, box)
                                         : nullptr;
        box->column()->addWidget(spacedRow(title, severity, box));
        if (flag.detail)
            box->column()->addWidget(wrappedLabel(*flag.detail, Face::displayRegular, 13, ThemeColor::inkSecondary, box));
        c->column()->addWidget(box);
    }
    for (const IPOEarningsDriver &driver : state.earningsDrivers) {
        auto *box = new QWidget(c);
        box->setObjectName(QStringLiteral("earningsDriver"));
        auto *layout = column(4);
        // Replaces the layout's margins, leaving room above and below only, so a driver's text
        // stays in line with the card's other content.
        layout->setContentsMargins(0, UiScale::scaled(8), 0, UiScale::scaled(8));
        box->setLayout(layout);
        // The category and metric, then the durability at the row's end, or under them where the card is narrow.
        auto *names = new QWidget(box);
        auto *flow = new FlowLayout(names, UiScale::scaled(8));
        flow->setCentredRows(true);
        flow->addWidget(label(driverCategoryLabel(driver), Face::displayMedium, 11, ThemeColor::ink, names));
        // The metric is optional; without it the category stands alone in the flow and no gap is
        // left.
        if (driver.metric)
            flow->addWidget(label(*driver.metric, Face::monoMedium, 10, ThemeColor::inkMuted, names));
        QLabel *durability = label(driverDurabilityLabel(driver), Face::displayMedium, 10, driverTone(driver), box);
        durability->setObjectName(QStringLiteral("durability"));
        layout->addWidget(leadAndTrail(names, durability, box));
        if (driver.narrative)
            layout->addWidget(wrappedLabel(*driver.narrative, Face::displayRegular, 13, ThemeColor::inkSecondary, box));
        QLabel *footer = wrappedLabel(driverFooterLine(driver), Face::displayMedium, 10, ThemeColor::inkMuted, box);
        footer->setObjectName(QStringLiteral("driverFooter"));
        layout->addWidget(footer);
        c->column()->addWidget(box);
        // Each driver ends with a rule, the last one too.
        c->column()->addWidget(divider(ThemeColor::hairline, c));
    }
    return c;
}

// Either half is enough for the card; nullptr comes back only when valuation and synthesis are
// both missing.
IpoCard *valuationAndSynthesis(const IPOStateResponse &state, QWidget *parent)
{
    if (!state.valuation && !state.synthesis)
        return nullptr;
    IpoCard *c = card(QStringLiteral("valuationSection"), 16, parent);
    // Binds a reference to the optional and tests it in one step, so nothing is copied and the
    // block runs only when there is a value to dereference.
    if (const std::optional<IPOValuation> &valuation = state.valuation) {
        // The badge is there for every valuation: a missing exclusion is shown as a warning and
        // not left out, so the reader is never left to assume it.
        QWidget *badge = valuation->gmpExcluded
                             ? symbolLabel(QStringLiteral("checkmark.shield.fill"), QStringLiteral("GMP excluded"),
                                           Face::displayMedium, 10, ThemeColor::up, c)
                             : symbolLabel(QStringLiteral("exclamationmark.triangle.fill"),
                                           QStringLiteral("GMP boundary unresolved"), Face::displayMedium, 10,
                                           ThemeColor::down, c);
        badge->setObjectName(QStringLiteral("gmpBadge"));
        c->column()->addWidget(spacedRow(sectionTitle(QStringLiteral("Price-band valuation"), c), badge, c));
        QWidget *tiles = tileRow(valuationTiles(*valuation), c);
        tiles->setObjectName(QStringLiteral("valuationTiles"));
        c->column()->addWidget(tiles);
        // Assessment and earnings basis are each added only when set, so an incomplete valuation
        // leaves no empty lines.
        if (valuation->assessment)
            c->column()->addWidget(
                wrappedLabel(*valuation->assessment, Face::displayRegular, 13, ThemeColor::inkSecondary, c));
        if (valuation->earningsBasis)
            c->column()->addWidget(wrappedLabel(QStringLiteral("Earnings basis: ") + *valuation->earningsBasis,
                                                Face::displayMedium, 11, ThemeColor::inkMuted, c));
        for (const QString &assumption : valuation->assumptions) {
            QWidget *a = symbolLabel(QStringLiteral("function"), assumption, Face::displayMedium, 11,
                                     ThemeColor::inkSecondary, c, true);
            a->setObjectName(QStringLiteral("assumption"));
            c->column()->addWidget(a);
        }
    }
    if (const std::optional<IPOSynthesis> &synthesis = state.synthesis) {
        // The rule only parts the two halves. Without a valuation the synthesis title is the first
        // thing on the card and needs none above it.
        if (state.valuation)
            c->column()->addWidget(divider(ThemeColor::hairlineStrong, c));
        c->column()->addWidget(sectionTitle(QStringLiteral("Synthesis & durability"), c));
        // The five texts are independent of one another. They are added in this fixed order, each
        // only when set; if none is, the title stands alone.
        if (synthesis->thesis)
            c->column()->addWidget(wrappedLabel(*synthesis->thesis, Face::displayRegular, 13, ThemeColor::ink, c));
        if (synthesis->durabilitySummary)
            c->column()->addWidget(
                wrappedLabel(*synthesis->durabilitySummary, Face::displayRegular, 13, ThemeColor::inkSecondary, c));
        if (synthesis->valuationSummary)
            c->column()->addWidget(wrappedLabel(QStringLiteral("Valuation: ") + *synthesis->valuationSummary,
                                                Face::displayMedium, 11, ThemeColor::inkSecondary, c));
        if (synthesis->governanceSummary)
            c->column()->addWidget(wrappedLabel(QStringLiteral("Governance: ") + *synthesis->governanceSummary,
                                                Face::displayMedium, 11, ThemeColor::inkSecondary, c));
        if (synthesis->confidenceSummary)
            c->column()->addWidget(wrappedLabel(QStringLiteral("Confidence: ") + *synthesis->confidenceSummary,
                                                Face::displayMedium, 11, ThemeColor::inkMuted, c));
    }
    return c;
}

// Always gives a card. Official demand and grey-market quotes are kept in two widgets of their own
// with a strong rule between them, so a row of one kind cannot end up among the other; a new
// reading should go into the group its source belongs to.
IpoCard *demandAndGreyMarket(const IPOStateResponse &state, QWidget *parent)
{
    // Only the stroke and its opacity are changed; the other fields keep the defaults of Look.
    IpoCard::Look look;
    look.stroke = ThemeColor::caution;
    look.strokeOpacity = 0.28;
    IpoCard *c = card(QStringLiteral("demandSection"), 16, parent, look);

    auto *official = new QWidget(c);
    official->setObjectName(QStringLiteral("officialDemand"));
    auto *officialColumn = column(8);
    official->setLayout(officialColumn);
    officialColumn->addWidget(sectionTitle(QStringLiteral("Official subscription demand"), official));
    officialColumn->addWidget(wrappedLabel(QStringLiteral("Exchange-reported demand is a market signal, not evidence "
                                                          "of business quality."),
                                           Face::displayMedium, 11, ThemeColor::inkSecondary, official));
    // An empty list is spelled out in words, so missing data is not mistaken for a subscription of
    // zero.
    if (state.subscriptions.isEmpty())
        officialColumn->addWidget(sectionNote(QStringLiteral("No official subscription snapshot is available."), official));
    for (const MultipleRowText &multiple : multipleRows(state.subscriptions)) {
        // The category, then its multiple and status at the row's end, or under it where the card is narrow.
        auto *reading = new QWidget(official);
        // The multiple keeps its own width, and the status beside it takes the rest and wraps.
        auto *readingRow = row(8);
        reading->setLayout(readingRow);
        readingRow->addWidget(label(multiple.value, Face::monoSemiBold, 12, ThemeColor::ink, reading));
        readingRow->addWidget(wrappedLabel(multiple.status, Face::displayMedium, 10, ThemeColor::inkMuted, reading), 1);
        auto *line = leadAndTrail(wrappedLabel(multiple.label, Face::displayMedium, 10, ThemeColor::inkSecondary, official),
                                  reading, official);
        line->setObjectName(QStringLiteral("multipleRow"));
        // Label, value and status are separate widgets; the row's accessible name joins them with
        // spaces so that they can be read as one reading.
        line->setAccessibleName(multiple.label + QLatin1Char(' ') + multiple.value + QLatin1Char(' ') + multiple.status);
        officialColumn->addWidget(line);
    }
    c->column()->addWidget(official);
    c->column()->addWidget(divider(ThemeColor::hairlineStrong, c));

    auto *grey = new QWidget(c);
    grey->setObjectName(QStringLiteral("greyMarket"));
    auto *greyColumn = column(8);
    grey->setLayout(greyColumn);
    greyColumn->addWidget(symbolLabel(QStringLiteral("exclamationmark.shield.fill"),
                                      QStringLiteral("Unofficial grey market — not an exchange market"),
                                      Face::displaySemiBold, 15, ThemeColor::caution, grey, true));
    // Stands above the quotes and does not depend on state.gmp, so the warning is shown even when
    // there is no observation.
    greyColumn->addWidget(wrappedLabel(QStringLiteral("GMP, Kostak and subject-to-sauda quotes are unregulated "
                                                      "observations from third parties. They may be stale, "
                                                      "unverifiable or manipulated. They are excluded from "
                                                      "fundamentals and valuation."),
                                       Face::displayMedium, 11, ThemeColor::caution, grey));
    if (state.gmp.isEmpty())
        greyColumn->addWidget(sectionNote(QStringLiteral("No reviewed GMP provider observation is available. This is an "
                                                         "explicit abstention, not a zero premium."),
                                          grey));
    for (const IPOGMPObservation &observation : state.gmp) {
        // The quote and its provider, then the premium and its time: at the row's end, or under them where the
        // card is narrow for both.
        auto *names = new QVBoxLayout;
        // names is a bare layout here, where other rows pass a widget. Its labels have grey as
        // parent until leadAndTrail() puts the layout into the row.
        names->setContentsMargins(0, 0, 0, 0);
        names->setSpacing(2);
        names->addWidget(wrappedLabel(gmpQuoteTypeLabel(observation), Face::displayMedium, 10, ThemeColor::inkSecondary, grey));
        names->addWidget(wrappedLabel(gmpProviderLine(observation), Face::displayMedium, 10, ThemeColor::inkMuted, grey));
        auto *reading = new QWidget(grey);
        auto *readingRow = row(8);
        reading->setLayout(readingRow);
        // Drawn in the caution colour whatever its sign. The up and down colours used for growth
        // would present the quote as a market figure.
        QLabel *premium = label(gmpPremiumText(observation), Face::monoSemiBold, 12, ThemeColor::caution, reading);
        premium->setObjectName(QStringLiteral("premium"));
        readingRow->addWidget(premium);
        readingRow->addWidget(label(QStringLiteral("as of ") + readingTime(observation.sourceUpdatedAt, observation.fetchedAt),
                                    Face::displayMedium, 10, ThemeColor::inkMuted, reading));
        auto *line = leadAndTrail(names, reading, grey);
        line->setObjectName(QStringLiteral("gmpRow"));
        greyColumn->addWidget(line);
    }
    c->column()->addWidget(grey);
    return c;
}

// Returns nullptr without evidence. Each receipt has a mark, the claim over its meta line, and a
// link where there is an address for it.
IpoCard *evidenceSection(const IPOStateResponse &state, UrlOpener &opener, QWidget *parent)
{
    if (state.evidence.isEmpty())
        return nullptr;
    IpoCard *c = card(QStringLiteral("evidenceSection"), 12, parent);
    c->column()->addWidget(sectionTitle(QStringLiteral("Evidence & source receipts"), c));
    for (const IPOEvidence &evidence : state.evidence) {
        auto *line = new QWidget(c);
        line->setObjectName(QStringLiteral("evidenceRow"));
        auto *layout = row(12);
        line->setLayout(layout);
        // One result decides the symbol, its colour and its object name, so the three cannot
        // disagree.
        const bool verified = isVerifiedEvidence(evidence);
        QLabel *mark = verified ? symbol(QStringLiteral("checkmark.seal.fill"), 14, ThemeColor::up, line)
                                : symbol(QStringLiteral("doc.text.magnifyingglass"), 14, ThemeColor::inkMuted, line);
        mark->setObjectName(verified ? QStringLiteral("verified") : QStringLiteral("unverified"));
        // At the top and not centred, so the mark stays level with the first line of a claim that
        // wraps.
        layout->addWidget(mark, 0, Qt::AlignTop);
        auto *lines = column(4);
        lines->addWidget(wrappedLabel(evidence.claim, Face::displayRegular, 13, ThemeColor::ink, line));
        QLabel *meta = wrappedLabel(evidenceMetaLine(evidence), Face::displayMedium, 10, ThemeColor::inkMuted, line);
        meta->setObjectName(QStringLiteral("evidenceMeta"));
        lines->addWidget(meta);
        layout->addLayout(lines, 1);
        // A receipt whose address is missing or refused keeps its claim and meta line and only
        // loses the button.
        if (const std::optional<QUrl> url = safeExternalURL(evidence.sourceURL)) {
            QPushButton *link = linkButton(QStringLiteral("Source"), QStringLiteral("arrow.up.right.square"), *url, 10,
                                           opener, line);
            link->setObjectName(QStringLiteral("evidenceSource"));
            // Keeps the accessible name short: a claim of 81 characters becomes its first 79 and
            // an ellipsis, 80 in all, while one of exactly 80 stays whole. Only this name is cut;
            // the label above shows the full claim.
            const QString claim = evidence.claim.size() > 80 ? evidence.claim.left(79) + QChar(0x2026) : evidence.claim;
            link->setAccessibleName(QStringLiteral("Source of ") + claim);
            layout->addWidget(link, 0, Qt::AlignTop);
        }
        c->column()->addWidget(line);
        c->column()->addWidget(divider(ThemeColor::hairline, c));
    }
    return c;
}

// Returns nullptr when nothing is unresolved, so the tinted card is seen only when there is a gap
// to list.
IpoCard *gapsSection(const IPOStateResponse &state, QWidget *parent)
{
    if (state.gaps.isEmpty())
        return nullptr;
    IpoCard *c = card(QStringLiteral("gapsSection"), 8, parent, IpoCard::tinted(ThemeColor::caution, 0.06, 0.25));
    c->column()->addWidget(sectionTitle(QStringLiteral("Unresolved gaps"), c));
    for (const QString &gap : state.gaps) {
        QWidget *g = symbolLabel(QStringLiteral("questionmark.diamond"), gap, Face::displayRegular, 13,
                                 ThemeColor::inkSecondary, c, true);
        g->setObjectName(QStringLiteral("gap"));
        c->column()->addWidget(g);
    }
    return c;
}

// The entry point: gives the cards to show, in page order and without nulls. They are children of
// parent already, but they are not in a layout; placing them is left to the caller.
QList<QWidget *> dossierSections(const IPOStateResponse &state, UrlOpener &opener, QWidget *parent)
{
    // The list's order is the page's order. A braced list is evaluated from left to right, so the
    // cards are also created in that order, which is what Qt's default tab order follows.
    QList<QWidget *> out{stageSection(state, parent), offerTermsSection(state, opener, parent),
                         timelineSection(state, parent), financialsSection(state, opener, parent),
                         earningsSection(state, parent), valuationAndSynthesis(state, parent),
                         demandAndGreyMarket(state, parent), evidenceSection(state, opener, parent),
                         gapsSection(state, parent)};
    // Timeline, valuation, evidence and gaps may be nullptr and have to go before the caller uses
    // the list. The other five sections always give a card, so the result is never empty.
    out.removeAll(nullptr);
    return out;
}

} // namespace quorvanta::ipo
