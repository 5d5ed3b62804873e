#include "pages/portfolio/HoldingsTable.h"

#include "app/kit/AppStyle.h"
#include "app/kit/CardStyle.h"
#include "app/kit/DayChangeBadge.h"
#include "app/kit/EasedState.h"
#include "app/kit/Icons.h"
#include "app/kit/Money.h"
#include "app/kit/PageShell.h"
#include "app/kit/PnlText.h"
#include "app/kit/RowHover.h"
#include "app/kit/SignedFigures.h"
#include "app/kit/Sparkline.h"
#include "app/kit/SteadyLabel.h"
#include "app/kit/TextTone.h"
#include "pages/portfolio/HoldingsAccessible.h"
#include "pages/portfolio/HoldingsModel.h"
#include "pages/portfolio/PortfolioRules.h"
#include "state/UiScale.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVarLengthArray>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quorvanta {

namespace {

constexpr int sparkWidth = 64;

// The row actions' symbols are sized like the row's text, and so follow the zoom, as does the gap beside them.
int actionSymbolSize()
{
    return UiScale::scaled(12);
}

int actionGap()
{
    return UiScale::scaled(6);
}
constexpr int sparkHeight = 20;

int rowHeight()
{
    return UiScale::scaled(12) * 2 + 36;
}

QFont figureFont()
{
    return Theme::mono(13);
}

QFont valueFont()
{
    return Theme::mono(13, QFont::DemiBold);
}

// The sub line of the holding cell: exchange and venue, each when present.
QString subLine(const EnrichedHolding &h)
{
    QStringList sub;
    if (h.exchange && !h.exchange->isEmpty())
        sub << *h.exchange;
    if (h.venue && !h.venue->isEmpty())
        sub << *h.venue;
    return sub.join(QStringLiteral("   "));
}

// `text` cut to `width` with an ellipsis. Most symbols are far narrower than their cell: a plain text whose
// letters, each as wide as the face's widest, still fit is drawn as it is without being measured.
QString elided(const QString &text, const QFontMetrics &metrics, int width)
{
    bool plain = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || c.unicode() < 0x20) {
            plain = false;
            break;
        }
    }
    if (plain && text.size() * metrics.maxWidth() <= width)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}

class HoldingDelegate final : public QStyledItemDelegate
{
public:
    HoldingDelegate(HoldingsTable *table) : QStyledItemDelegate(table), m_table(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const EnrichedHolding &h = m_table->model()->holdingAt(index.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Hover and selection lie behind the whole row. The selection is the page's soft accent over its own
        // background (never the style's saturated highlight, which would drown the row's coloured figures).
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, Theme::color(ThemeColor::canvas));
        const double hover = m_table->hoverProgress(index.row());
        if (hover > 0)
            painter->fillRect(option.rect, RowHover::fill(hover));
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, Theme::color(ThemeColor::accentSoft));
        // The divider under every row.
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                          Theme::color(ThemeColor::hairline));
        // The keyboard's current row shows a ring while the table has the focus: whole bands of the focus colour
        // along the row's edges above the divider, as wide as the style's rings (a line of one pixel is smeared
        // over two half-tinted ones and reads faint against the row). The ring goes round the whole row, its
        // actions included: the holding cell draws the leading edge, the actions cell the trailing one.
        const QModelIndex current = m_table->view()->currentIndex();
        if (m_table->view()->hasFocus() && current.isValid() && current.row() == index.row()) {
            const QColor ring = AppStyle::focusRing();
            const int band = AppStyle::focusRingWidth();
            const QRect r = option.rect.adjusted(0, 0, 0, -1);
            painter->fillRect(QRect(r.left(), r.top(), r.width(), band), ring);
            painter->fillRect(QRect(r.left(), r.bottom() - band + 1, r.width(), band), ring);
            if (index.column() == HoldingsModel::holding)
                painter->fillRect(QRect(r.left(), r.top(), band, r.height()), ring);
            if (index.column() == HoldingsModel::actions)
                painter->fillRect(QRect(r.right() - band + 1, r.top(), band, r.height()), ring);
        }

        const QRect cell = option.rect.adjusted(UiScale::scaled(6), 0, -UiScale::scaled(6), 0);
        const auto column = HoldingsModel::Column(index.column());
        auto text = [&](const QString &s, const QFont &font, ThemeColor color, Qt::Alignment align = Qt::AlignRight) {
            painter->setFont(font);
            painter->setPen(Theme::color(color));
            painter->drawText(cell, int(align | Qt::AlignVCenter), s);
        };
        const bool compact = m_table->isRowCompact(index.row());
        switch (column) {
        case HoldingsModel::holding: {
            const int gap = UiScale::scaled(12);
            QRect textRect = cell;
            if (compact) {
                // Value above the day move, trailing; the holding takes what is left.
                const QString value = PortfolioRules::moneyOrDash(h.marketValue, h.priceCurrency);
                const QFontMetrics vm(valueFont());
                const int stack = std::max(vm.horizontalAdvance(value), DayChangeBadge::idealWidth(h.dayChangePct));
                const int badgeHeight = QFontMetrics(Theme::mono(11, QFont::DemiBold)).height();
                const int block = vm.height() + 2 + badgeHeight;
                const int top = cell.center().y() - block / 2;
                painter->setFont(valueFont());
                painter->setPen(Theme::color(ThemeColor::ink));
                painter->drawText(QRect(cell.right() - stack, top, stack + 1, vm.height()),
                                  Qt::AlignRight | Qt::AlignVCenter, value);
                DayChangeBadge::paint(*painter, QRect(cell.right() - stack, top + vm.height() + 2, stack + 1, badgeHeight),
                                      h.dayChangePct, Qt::AlignRight);
                textRect.setRight(cell.right() - stack - gap);
            } else {
                textRect.setRight(cell.right() - sparkWidth - gap);
            }
            const QFont symbolFont = Theme::body(13);
            const QFont subFont = Theme::ui(11);
            const QFontMetrics sm(symbolFont);
            const QFontMetrics bm(subFont);
            const QString sub = subLine(h);
            const int block = sm.height() + (sub.isEmpty() ? 0 : 2 + bm.height());
            int y = cell.center().y() - block / 2;
            painter->setFont(symbolFont);
            painter->setPen(Theme::color(ThemeColor::ink));
            painter->drawText(QRect(textRect.left(), y, textRect.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              elided(h.symbol, sm, textRect.width()));
            if (!sub.isEmpty()) {
                painter->setFont(subFont);
                painter->setPen(Theme::color(ThemeColor::inkMuted));
                painter->drawText(QRect(textRect.left(), y + sm.height() + 2, textRect.width(), bm.height()),
                                  Qt::AlignLeft | Qt::AlignVCenter, elided(sub, bm, textRect.width()));
            }
            if (!compact) {
                const QRectF frame(cell.right() - sparkWidth, cell.center().y() - sparkHeight / 2.0, sparkWidth,
                                   sparkHeight);
                Sparkline::paintFull(*painter, frame, h.sparkline, PortfolioRules::sparkDirection(h.dayChangePct),
                                     std::nullopt, false);
            }
            break;
        }
        case HoldingsModel::qty:
            text(PortfolioRules::quantityText(h.qty), figureFont(), ThemeColor::inkSecondary);
            break;
        case HoldingsModel::avgCost:
            text(PortfolioRules::avgCostText(h), figureFont(), ThemeColor::inkSecondary);
            break;
        case HoldingsModel::ltp:
            text(PortfolioRules::moneyOrDash(h.price, h.priceCurrency), figureFont(), ThemeColor::ink);
            break;
        case HoldingsModel::value:
            text(PortfolioRules::moneyOrDash(h.marketValue, h.priceCurrency), valueFont(), ThemeColor::ink);
            break;
        case HoldingsModel::gain: {
            const QFont font = figureFont();
            const QString amount = PnlText::amountText(h.gain, h.priceCurrency);
            const QString pct = PnlText::percentText(h.gain, h.gainPct);
            const QFontMetrics fm(font);
            painter->setFont(font);
            int right = cell.right();
            if (!pct.isEmpty()) {
                painter->setPen(Theme::color(ThemeColor::inkSecondary));
                const int w = fm.horizontalAdvance(pct);
                painter->drawText(QRect(right - w, cell.top(), w + 1, cell.height()), Qt::AlignRight | Qt::AlignVCenter, pct);
                right -= w + 4;
            }
            painter->setPen(Theme::color(SignedFigures::signColor(h.gain)));
            painter->drawText(QRect(cell.left(), cell.top(), right - cell.left() + 1, cell.height()),
                              Qt::AlignRight | Qt::AlignVCenter, amount);
            break;
        }
        case HoldingsModel::day:
            DayChangeBadge::paint(*painter, cell, h.dayChangePct, Qt::AlignRight);
            break;
        case HoldingsModel::actions: {
            const QRect button = HoldingsTable::researchButtonRect(option.rect);
            // The keyboard reaches the button by moving to this cell (Right arrow); Return then opens the dossier.
            const bool keyboard = option.state.testFlag(QStyle::State_HasFocus) && m_table->view()->hasFocus();
            CardStyle{qreal(UiScale::scaled(5)), ThemeColor::surface, ThemeColor::hairlineStrong, 0}.paint(*painter, button);
            if (keyboard)
                AppStyle::paintFocusRing(*painter, QRectF(button), UiScale::scaled(5));
            const int icon = actionSymbolSize();
            painter->drawPixmap(QRect(button.center().x() - icon / 2 + 1, button.center().y() - icon / 2 + 1, icon, icon),
                                Icons::pixmap(QStringLiteral("text.magnifyingglass"), icon,
                                              Theme::color(ThemeColor::ink), painter->device()->devicePixelRatioF()));
            painter->drawPixmap(QRect(button.right() + 1 + actionGap(), button.center().y() - icon / 2 + 1, icon, icon),
                                Icons::pixmap(QStringLiteral("chart.line.uptrend.xyaxis"), icon,
                                              Theme::color(ThemeColor::inkMuted), painter->device()->devicePixelRatioF()));
            break;
        }
        default:
            break;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(m_table->columnWidth(index.column()), rowHeight());
    }

private:
    HoldingsTable *m_table;
};

// The table's view. A poll that moved only market figures repaints the cells that show them (the holding's tape,
// price, value, gain and day move), not the rows' quantity, cost and research cells; a row laid out compact
// (one cell across the figure columns) is repainted whole.
class HoldingsView final : public QTableView
{
public:
    explicit HoldingsView(HoldingsTable *table) : QTableView(table), m_table(table) {}

    // The view is as tall as its rows and scrolls with the page: where Qt scrolls a view to its current row (a
    // move of the keyboard, a row the program sets) the page follows that row while the table has the focus, as
    // it follows the focus itself.
    void scrollTo(const QModelIndex &index, ScrollHint hint) override
    {
        QTableView::scrollTo(index, hint);
        if (!index.isValid() || !hasFocus())
            return;
        const QRect cell = visualRect(index);
        PageShell::reveal(viewport(), QRect(0, cell.top(), viewport()->width(), cell.height()));
    }

protected:
    // The table is as tall as its rows, so Qt's pages (its own height) would be the whole table: a page here is what
    // the page shows of it, less a row kept in view.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = currentIndex();
        const int rows = model() ? model()->rowCount() : 0;
        if (!current.isValid() || rows == 0 || (action != MovePageUp && action != MovePageDown))
            return QTableView::moveCursor(action, modifiers);
        const int row = current.row() + (action == MovePageDown ? rowsPerPage() : -rowsPerPage());
        return model()->index(std::clamp(row, 0, rows - 1), current.column());
    }

    // A move with nowhere to go (Down on the last row, Up on the first) is Qt's to hand on to the page, which would
    // scroll on and leave the row behind: the table keeps it, and its current row stays in view.
    void keyPressEvent(QKeyEvent *event) override
    {
        QTableView::keyPressEvent(event);
        if (event->isAccepted() || !currentIndex().isValid() || (event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
            return;
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            event->accept();
            scrollTo(currentIndex(), EnsureVisible);
            break;
        default:
            break;
        }
    }

    // The keyboard's way in shows the row it lands on: the whole table, taller than the page, is what the page
    // follows first, and Qt makes the first row current without scrolling to it.
    void focusInEvent(QFocusEvent *event) override
    {
        QTableView::focusInEvent(event);
        // A click's row is where the pointer is; the focus the window or a popup gives back finds the page where
        // the user left it, as everywhere in the pages.
        const Qt::FocusReason reason = event->reason();
        const bool givenBack = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (reason != Qt::MouseFocusReason && !givenBack && currentIndex().isValid())
            scrollTo(currentIndex(), EnsureVisible);
    }

    // A click scrolls nothing: the row is where the pointer is (Qt would scroll to it once the double-click time
    // has passed).
    void mousePressEvent(QMouseEvent *event) override
    {
        setAutoScroll(false);
        QTableView::mousePressEvent(event);
        setAutoScroll(true);
    }

    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override
    {
        HoldingsModel *rows = m_table->model();
        if (model() != rows || !rows->figuresOnly() || topLeft.column() != HoldingsModel::holding
            || bottomRight.column() != HoldingsModel::columnCount_ - 1) {
            QTableView::dataChanged(topLeft, bottomRight, roles);
            return;
        }
        const int first = topLeft.row();
        const int last = bottomRight.row();
        QTableView::dataChanged(topLeft, rows->index(last, HoldingsModel::holding), roles);
        QTableView::dataChanged(rows->index(first, HoldingsModel::ltp), rows->index(last, HoldingsModel::day), roles);
        if (m_table->isCompact())
            return;
        for (int row = first; row <= last; ++row)
            if (m_table->isRowCompact(row))
                viewport()->update(visualRect(rows->index(row, HoldingsModel::holding)));
    }

private:
    // The rows the page shows of the table at once, less one kept from the page before: at least one.
    int rowsPerPage() const
    {
        int shown = viewport()->height();
        for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                shown = std::min(shown, scroll->viewport()->height());
                break;
            }
        }
        return std::max(1, shown / verticalHeader()->defaultSectionSize() - 1);
    }

    HoldingsTable *m_table;
};

// The header titles, painted small and muted with the row's alignment.
class HoldingsHeader final : public QHeaderView
{
public:
    explicit HoldingsHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        connect(&Appearance::instance(), &Appearance::changed, viewport(), qOverload<>(&QWidget::update));
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        painter->save();
        // The header lies on the page's own background in light and dark.
        painter->fillRect(rect, Theme::color(ThemeColor::canvas));
        const QString text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        QFont font = Theme::ui(10);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        painter->setFont(font);
        painter->setPen(Theme::color(ThemeColor::inkMuted));
        const QRect cell = rect.adjusted(UiScale::scaled(6), 0, -UiScale::scaled(6), 0);
        painter->drawText(cell, int((logicalIndex == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter), text);
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Theme::color(ThemeColor::hairline));
        painter->restore();
    }
};

} // namespace

QRect HoldingsTable::researchButtonRect(const QRect &cell)
{
    // A small bordered button round its symbol, both as large as the zoom makes the row's text.
    const int size = UiScale::scaled(22);
    return QRect(cell.left() + actionGap(), cell.center().y() - size / 2, size + actionGap(), size);
}

HoldingsTable::HoldingsTable(QWidget *parent)
    : QWidget(parent), m_model(new HoldingsModel(this)), m_hoverIn(new EasedState(this)), m_hoverOut(new EasedState(this))
{
    setObjectName(QStringLiteral("holdingsTable"));
    for (int c = 0; c < HoldingsModel::columnCount_; ++c)
        m_columnWidth.append(HoldingsModel::width(HoldingsModel::Column(c)));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_view = new HoldingsView(this);
    m_view->setObjectName(QStringLiteral("holdingsView"));
    m_view->setAccessibleName(QStringLiteral("Holdings"));
    HoldingsAccessible::expose(m_view);
    m_view->setHorizontalHeader(new HoldingsHeader(m_view));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new HoldingDelegate(this));
    m_view->setShowGrid(false);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(rowHeight());
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);
    // One Tab stop: the arrows move within the table, Tab leaves it.
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setTabKeyNavigation(false);
    // The table keeps the core's order: its header sorts nothing.
    m_view->setSortingEnabled(false);
    m_view->horizontalHeader()->setSectionsClickable(false);
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_view->horizontalHeader()->setFixedHeight(QFontMetrics(Theme::ui(10)).height() + UiScale::scaled(8) * 2);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    m_view->horizontalHeader()->setSectionResizeMode(HoldingsModel::holding, QHeaderView::Stretch);
    for (int c = HoldingsModel::qty; c < HoldingsModel::columnCount_; ++c)
        m_view->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) { activate(index, {}); });
    // The focus ring follows the current row.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, m_view->viewport(),
            qOverload<>(&QWidget::update));
    for (EasedState *state : {m_hoverIn, m_hoverOut})
        connect(state, &EasedState::progressChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    layout->addWidget(m_view);

    m_countRow = new QWidget(this);
    auto *count = new QHBoxLayout(m_countRow);
    count->setContentsMargins(0, 8, 0, 8);
    m_count = new QLabel(m_countRow);
    m_count->setObjectName(QStringLiteral("holdingsCount"));
    m_count->setFont(Theme::ui(11));
    setTextTone(m_count, ThemeColor::inkMuted);
    count->addWidget(m_count);
    count->addStretch(1);
    m_totalsLayout = new QHBoxLayout;
    m_totalsLayout->setSpacing(UiScale::scaled(12));
    count->addLayout(m_totalsLayout);
    layout->addWidget(m_countRow);
    fitColumns();
    fitHeight();
    // Faces registered later measure otherwise: what the rows' texts need is measured again.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        m_labelWidths.clear();
        applyLayout();
    });
}

int HoldingsTable::setHoldings(QList<EnrichedHolding> holdings, const QList<EnrichedHolding> &equities)
{
    return setHoldings(std::move(holdings), equities, PortfolioOverview::currencyTotals(equities));
}

int HoldingsTable::setHoldings(QList<EnrichedHolding> holdings, const QList<EnrichedHolding> &equities,
                               const QList<CurrencyTotal> &totals)
{
    return setHoldings(std::move(holdings), equities, totals, nullptr, nullptr);
}

int HoldingsTable::setHoldings(QList<EnrichedHolding> holdings, const QList<EnrichedHolding> &equities,
                               const QList<CurrencyTotal> &totals, const HoldingsModel::RowChanges *known,
                               const WidestFigures *widest)
{
    const int rowsBefore = m_model->rowCount();
    const int changed = m_model->setHoldings(std::move(holdings), known);
    if (changed > 0 && !m_model->labelsKept())
        m_labelWidths.clear(); // rows came, went or were renamed
    if (rowsBefore != m_model->rowCount())
        fitHeight();
    // The layout is worked out once: by fitColumns when a column's width changed, else here. Which rows stack
    // their figures depends on their texts, not their figures: a poll that moved only figures keeps the layout
    // (the changed rows repaint through the model).
    if (changed > 0 && !fitColumns(widest) && !m_model->labelsKept())
        applyLayout();

    m_countRow->setVisible(!equities.isEmpty());
    m_count->setText(PortfolioRules::holdingCountText(equities.size()));
    while (m_totals.size() > totals.size())
        delete m_totals.takeLast();
    while (m_totals.size() < totals.size()) {
        auto *label = new SteadyLabel(m_countRow);
        label->setObjectName(QStringLiteral("holdingsTotal"));
        label->setFont(Theme::mono(12, QFont::DemiBold));
        setTextTone(label, ThemeColor::inkSecondary);
        m_totalsLayout->addWidget(label);
        m_totals.append(label);
    }
    for (qsizetype i = 0; i < totals.size(); ++i)
        m_totals[i]->setText(Money::format(totals[i].marketValue, QStringView(totals[i].currency)));
    return changed;
}

QStringList HoldingsTable::totalsTexts() const
{
    QStringList out;
    for (QLabel *l : m_totals)
        out << l->text();
    return out;
}

bool HoldingsTable::isRowCompact(int row) const
{
    return m_compact || m_rowCompact.value(row, false);
}

double HoldingsTable::hoverProgress(int row) const
{
    if (row < 0)
        return 0;
    if (row == m_hoveredRow)
        return m_hoverIn->progress();
    if (row == m_fadingRow)
        return m_hoverOut->progress();
    return 0;
}

void HoldingsTable::setHovered(int row)
{
    if (row == m_hoveredRow)
        return;
    // The row left fades out from where it stood; the row entered fades in.
    const double was = m_hoverIn->progress();
    m_fadingRow = m_hoveredRow;
    if (m_fadingRow >= 0) {
        m_hoverOut->jump(was > 0);
        m_hoverOut->set(false);
    }
    m_hoveredRow = row;
    m_hoverIn->jump(false);
    if (row >= 0)
        m_hoverIn->set(true);
    m_view->viewport()->update();
}

void HoldingsTable::fitHeight()
{
    const int rows = m_model->rowCount();
    m_view->setFixedHeight(m_view->horizontalHeader()->height() + rows * rowHeight() + 2);
}

struct HoldingsTable::WidestFigures
{
    // The widest text of a figure column, found from the largest magnitude per currency: in the figures'
    // fixed-pitch face the longest number of a currency is the widest.
    struct Widest
    {
        struct Entry
        {
            QString currency;
            double magnitude = -1;
            int row = -1;
        };
        QVarLengthArray<Entry, 4> entries;

        void offer(const std::optional<QString> &currency, std::optional<double> value, int row)
        {
            if (!value || !std::isfinite(*value))
                return;
            const double m = std::fabs(*value);
            static const QString none;
            const QString &code = currency ? *currency : none;
            for (Entry &e : entries) {
                if (e.currency == code) {
                    if (m > e.magnitude) {
                        e.magnitude = m;
                        e.row = row;
                    }
                    return;
                }
            }
            entries.append(Entry{code, m, row});
        }
    };

    QList<EnrichedHolding> rows; // the list they were found in
    Widest qty, avgCost, ltp, value, gain, pct, day;
};

std::shared_ptr<const HoldingsTable::WidestFigures> HoldingsTable::widestFigures(const QList<EnrichedHolding> &holdings)
{
    auto out = std::make_shared<WidestFigures>();
    out->rows = holdings;
    for (int r = 0; r < holdings.size(); ++r) {
        const EnrichedHolding &h = holdings.at(r);
        out->qty.offer(std::nullopt, h.qty, r);
        if (h.hasCostBasis)
            out->avgCost.offer(h.currency, h.avg_cost.value_or(0), r);
        out->ltp.offer(h.priceCurrency, h.price, r);
        out->value.offer(h.priceCurrency, h.marketValue, r);
        out->gain.offer(h.priceCurrency, h.gain, r);
        out->pct.offer(std::nullopt, h.gainPct, r);
        out->day.offer(std::nullopt, h.dayChangePct, r);
    }
    return out;
}

bool HoldingsTable::fitColumns(const WidestFigures *known)
{
    // Found where the overview was decoded when that was the list held now, else here.
    std::shared_ptr<const WidestFigures> found;
    if (!known || known->rows.constData() != m_model->rowsData() || known->rows.size() != m_model->rowCount()) {
        found = widestFigures(m_model->rows());
        known = found.get();
    }
    using Widest = WidestFigures::Widest;
    const Widest &qtyW = known->qty, &avgW = known->avgCost, &ltpW = known->ltp, &valueW = known->value,
                 &gainW = known->gain, &pctW = known->pct, &dayW = known->day;
    const QList<EnrichedHolding> &rows = known->rows;
    const QFontMetrics fm(figureFont());
    const QFontMetrics vm(valueFont());
    const int pad = UiScale::scaled(6) * 2;
    const QString dash = SignedFigures::emDash;
    auto widest = [&](const Widest &w, const QFontMetrics &metrics, auto text) {
        int out = metrics.horizontalAdvance(dash);
        for (const Widest::Entry &e : w.entries)
            out = std::max(out, metrics.horizontalAdvance(text(rows.at(e.row))));
        return out;
    };
    QList<int> need(HoldingsModel::columnCount_, 0);
    need[HoldingsModel::qty] = widest(qtyW, fm, [](const EnrichedHolding &h) { return PortfolioRules::quantityText(h.qty); });
    // A quantity below one has six decimals.
    need[HoldingsModel::qty] = std::max(need[HoldingsModel::qty], fm.horizontalAdvance(QStringLiteral("0.000000")));
    need[HoldingsModel::avgCost] = widest(avgW, fm, [](const EnrichedHolding &h) { return PortfolioRules::avgCostText(h); });
    need[HoldingsModel::ltp] =
        widest(ltpW, fm, [](const EnrichedHolding &h) { return PortfolioRules::moneyOrDash(h.price, h.priceCurrency); });
    need[HoldingsModel::value] =
        widest(valueW, vm, [](const EnrichedHolding &h) { return PortfolioRules::moneyOrDash(h.marketValue, h.priceCurrency); });
    const int amount = widest(gainW, fm, [](const EnrichedHolding &h) { return PnlText::amountText(h.gain, h.priceCurrency); });
    int pct = 0;
    for (const Widest::Entry &e : pctW.entries)
        pct = std::max(pct, fm.horizontalAdvance(PnlText::percentText(rows.at(e.row).gain.value_or(1), rows.at(e.row).gainPct)));
    need[HoldingsModel::gain] = amount + (pct > 0 ? pct + 4 : 0);
    int day = DayChangeBadge::idealWidth(std::nullopt);
    for (const Widest::Entry &e : dayW.entries)
        day = std::max(day, DayChangeBadge::idealWidth(rows.at(e.row).dayChangePct));
    need[HoldingsModel::day] = day;
    // The research button and the chart symbol, with a gap before, between and after them.
    need[HoldingsModel::actions] = researchButtonRect(QRect()).width() + 3 * actionGap() + actionSymbolSize();

    bool widened = false;
    for (int c = HoldingsModel::qty; c < HoldingsModel::columnCount_; ++c) {
        const int base = HoldingsModel::width(HoldingsModel::Column(c));
        const int width = std::max(base, need[c] + (c == HoldingsModel::actions ? 0 : pad)) + UiScale::scaled(12);
        if (width != m_columnWidth[c] || m_view->horizontalHeader()->sectionSize(c) != width) {
            m_columnWidth[c] = width;
            m_view->horizontalHeader()->resizeSection(c, width);
            widened = true;
        }
    }
    if (widened)
        applyLayout();
    return widened;
}

void HoldingsTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void HoldingsTable::applyLayout()
{
    // The wide layout needs the figure columns, their gaps and room for a holding cell.
    int fixed = 0;
    for (int c = HoldingsModel::qty; c < HoldingsModel::columnCount_; ++c)
        fixed += m_columnWidth[c];
    const int holdingWidth = width() - fixed;
    const bool compact = holdingWidth < UiScale::scaled(12) * 2 + sparkWidth + 40;
    if (compact != m_compact) {
        m_compact = compact;
        for (int c = HoldingsModel::qty; c <= HoldingsModel::day; ++c)
            m_view->setColumnHidden(c, compact);
    }
    // Each row decides for itself: one whose holding cell does not fit beside the figures turns compact. A row
    // whose texts cannot be wider than the room (at the widest letter of their face) is not measured.
    const int rows = m_model->rowCount();
    QList<bool> rowCompact(rows, false);
    if (!m_compact) {
        const QFont symbolFont = Theme::body(13);
        const QFont subFont = Theme::ui(11);
        const QFontMetrics sm(symbolFont);
        const QFontMetrics bm(subFont);
        // What a row's texts need is measured once per row, text and face: a layout settling through several
        // widths (a page opening) measures each row at most once.
        if (m_labelWidths.size() != rows || m_labelFonts != std::pair(symbolFont, subFont)) {
            m_labelWidths = QList<int>(rows, -1);
            m_labelFonts = std::pair(symbolFont, subFont);
        }
        const int room = holdingWidth - (UiScale::scaled(12) + sparkWidth + UiScale::scaled(6) * 2);
        const int symbolLetter = sm.maxWidth();
        const int subLetter = bm.maxWidth();
        for (int r = 0; r < rows; ++r) {
            const EnrichedHolding &h = m_model->holdingAt(r);
            const qsizetype subLength = (h.exchange ? h.exchange->size() : 0) + (h.venue ? h.venue->size() : 0) + 3;
            if (h.symbol.size() * symbolLetter <= room && subLength * subLetter <= room)
                continue;
            int &need = m_labelWidths[r];
            if (need < 0)
                need = std::max(sm.horizontalAdvance(h.symbol), bm.horizontalAdvance(subLine(h)));
            rowCompact[r] = need > room;
        }
    }
    if (rowCompact != m_rowCompact) {
        m_view->clearSpans();
        m_rowCompact = rowCompact;
        for (int r = 0; r < rows; ++r) {
            if (m_rowCompact[r])
                m_view->setSpan(r, HoldingsModel::holding, 1, HoldingsModel::day + 1);
        }
    }
    m_view->viewport()->update();
}

bool HoldingsTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            setHovered(m_view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).row());
        } else if (event->type() == QEvent::Leave) {
            setHovered(-1);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
                if (index.isValid())
                    activate(index, mouse->position().toPoint());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HoldingsTable::activate(const QModelIndex &index, const QPoint &pos)
{
    if (!index.isValid() || index.row() >= m_model->rowCount())
        return;
    const EnrichedHolding &h = m_model->holdingAt(index.row());
    // The research button: clicked, or the keyboard's current cell when Return is pressed.
    if (index.column() == HoldingsModel::actions
        && (pos.isNull() || researchButtonRect(m_view->visualRect(index)).contains(pos))) {
        Q_EMIT researchRequested(h);
        return;
    }
    Q_EMIT chartRequested(ChartSubject::fromHolding(h));
}

} // namespace quorvanta

#include "moc_HoldingsTable.cpp"
