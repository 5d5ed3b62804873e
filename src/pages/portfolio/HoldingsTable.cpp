#include "pages/portfolio/HoldingsTable.h"

#include "app/kit/CardStyle.h"
#include "app/kit/DayChangeBadge.h"
#include "app/kit/Icons.h"
#include "app/kit/Money.h"
#include "app/kit/PnlText.h"
#include "app/kit/RowHover.h"
#include "app/kit/SignedFigures.h"
#include "app/kit/Sparkline.h"
#include "app/kit/TextTone.h"
#include "pages/portfolio/HoldingsModel.h"
#include "pages/portfolio/PortfolioRules.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

constexpr int sparkWidth = 64;
constexpr int sparkHeight = 20;

int rowHeight()
{
    return UiScale::scaled(12) * 2 + 36;
}

class HoldingDelegate final : public QStyledItemDelegate
{
public:
    HoldingDelegate(HoldingsTable *table) : QStyledItemDelegate(table), m_table(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *proxy = static_cast<const QSortFilterProxyModel *>(index.model());
        const QModelIndex source = proxy->mapToSource(index);
        const EnrichedHolding &h = m_table->model()->holdingAt(source.row());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Hover and selection lie behind the whole row.
        if (index.row() == m_table->hoveredRow())
            painter->fillRect(option.rect, RowHover::fill(1.0));
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, Theme::color(ThemeColor::accentSoft));
        // The divider under every row.
        painter->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1),
                          Theme::color(ThemeColor::hairline));

        const QRect cell = option.rect.adjusted(UiScale::scaled(6), 0, -UiScale::scaled(6), 0);
        const auto column = HoldingsModel::Column(source.column());
        auto text = [&](const QString &s, const QFont &font, ThemeColor color, Qt::Alignment align = Qt::AlignRight) {
            painter->setFont(font);
            painter->setPen(Theme::color(color));
            painter->drawText(cell, int(align | Qt::AlignVCenter),
                              QFontMetrics(font).elidedText(s, Qt::ElideRight, cell.width()));
        };
        const QString dash = SignedFigures::emDash;
        switch (column) {
        case HoldingsModel::holding: {
            const int gap = UiScale::scaled(12);
            const bool spark = !m_table->isCompact();
            QRect textRect = cell;
            if (spark)
                textRect.setRight(cell.right() - sparkWidth - gap);
            const QFont symbolFont = Theme::body(13);
            const QFont subFont = Theme::ui(11);
            const QFontMetrics sm(symbolFont);
            const QFontMetrics bm(subFont);
            QStringList sub;
            if (h.exchange && !h.exchange->isEmpty())
                sub << *h.exchange;
            if (h.venue && !h.venue->isEmpty())
                sub << *h.venue;
            const int block = sm.height() + (sub.isEmpty() ? 0 : 2 + bm.height());
            int y = cell.center().y() - block / 2;
            painter->setFont(symbolFont);
            painter->setPen(Theme::color(ThemeColor::ink));
            painter->drawText(QRect(textRect.left(), y, textRect.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              sm.elidedText(h.symbol, Qt::ElideRight, textRect.width()));
            if (!sub.isEmpty()) {
                painter->setFont(subFont);
                painter->setPen(Theme::color(ThemeColor::inkMuted));
                painter->drawText(QRect(textRect.left(), y + sm.height() + 2, textRect.width(), bm.height()),
                                  Qt::AlignLeft | Qt::AlignVCenter,
                                  bm.elidedText(sub.join(QStringLiteral("   ")), Qt::ElideRight, textRect.width()));
            }
            if (spark) {
                const QRectF frame(cell.right() - sparkWidth, cell.center().y() - sparkHeight / 2.0, sparkWidth,
                                   sparkHeight);
                Sparkline::paintFull(*painter, frame, h.sparkline, PortfolioRules::sparkDirection(h.dayChangePct),
                                     std::nullopt, false);
            }
            break;
        }
        case HoldingsModel::qty:
            text(PortfolioRules::quantityText(h.qty), Theme::mono(13), ThemeColor::inkSecondary);
            break;
        case HoldingsModel::avgCost:
            text(PortfolioRules::avgCostText(h), Theme::mono(13),
                 h.hasCostBasis ? ThemeColor::inkSecondary : ThemeColor::inkMuted);
            break;
        case HoldingsModel::ltp:
            text(PortfolioRules::moneyOrDash(h.price, h.priceCurrency), Theme::mono(13),
                 h.price ? ThemeColor::ink : ThemeColor::inkMuted);
            break;
        case HoldingsModel::value:
            text(PortfolioRules::moneyOrDash(h.marketValue, h.priceCurrency), Theme::mono(13, QFont::DemiBold),
                 h.marketValue ? ThemeColor::ink : ThemeColor::inkMuted);
            break;
        case HoldingsModel::gain: {
            const QFont font = Theme::mono(13);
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
            const bool keyboard = option.state.testFlag(QStyle::State_HasFocus);
            CardStyle{qreal(UiScale::scaled(5)), ThemeColor::surface,
                      keyboard ? ThemeColor::accent : ThemeColor::hairlineStrong, 0}
                .paint(*painter, button);
            const int icon = 12;
            painter->drawPixmap(QRect(button.center().x() - icon / 2 + 1, button.center().y() - icon / 2 + 1, icon, icon),
                                Icons::pixmap(QStringLiteral("text.magnifyingglass"), icon,
                                              Theme::color(ThemeColor::ink), painter->device()->devicePixelRatioF()));
            painter->drawPixmap(QRect(button.right() + 6, button.center().y() - icon / 2 + 1, icon, icon),
                                Icons::pixmap(QStringLiteral("chart.line.uptrend.xyaxis"), icon,
                                              Theme::color(ThemeColor::inkMuted), painter->device()->devicePixelRatioF()));
            break;
        }
        default:
            Q_UNUSED(dash);
            break;
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(HoldingsModel::width(HoldingsModel::Column(index.column())), rowHeight());
    }

private:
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
        QString shown = text;
        if (sortIndicatorSection() == logicalIndex && isSortIndicatorShown())
            shown += sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral(" \u2191") : QStringLiteral(" \u2193");
        painter->drawText(cell, int((logicalIndex == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter), shown);
        painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Theme::color(ThemeColor::hairline));
        painter->restore();
    }
};

} // namespace

QRect HoldingsTable::researchButtonRect(const QRect &cell)
{
    const int size = 22;
    return QRect(cell.left() + 6, cell.center().y() - size / 2, size + 6, size);
}

HoldingsTable::HoldingsTable(QWidget *parent)
    : QWidget(parent), m_model(new HoldingsModel(this)), m_proxy(new QSortFilterProxyModel(this))
{
    setObjectName(QStringLiteral("holdingsTable"));
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(HoldingsModel::SortRole);
    m_proxy->setDynamicSortFilter(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("holdingsView"));
    m_view->setAccessibleName(QStringLiteral("Holdings"));
    m_view->setHorizontalHeader(new HoldingsHeader(m_view));
    m_view->setModel(m_proxy);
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
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(-1, Qt::AscendingOrder); // the core's order until the user sorts
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    connect(m_view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this] { m_view->horizontalHeader()->setSortIndicatorShown(true); });
    m_view->horizontalHeader()->setFixedHeight(QFontMetrics(Theme::ui(10)).height() + UiScale::scaled(8) * 2);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    for (int c = 0; c < HoldingsModel::columnCount_; ++c) {
        if (c == HoldingsModel::holding) {
            m_view->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
        } else {
            m_view->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
            m_view->horizontalHeader()->resizeSection(c, HoldingsModel::width(HoldingsModel::Column(c)) + UiScale::scaled(12));
        }
    }
    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) { activate(index, {}); });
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
    fitHeight();
}

int HoldingsTable::setHoldings(const QList<EnrichedHolding> &holdings, const QList<EnrichedHolding> &equities)
{
    const int rowsBefore = m_model->rowCount();
    const int changed = m_model->setHoldings(holdings);
    if (rowsBefore != m_model->rowCount())
        fitHeight();
    // A user's sort is applied again at most once per tick, after the values landed.
    if (changed > 0 && m_proxy->sortColumn() >= 0 && !m_resortQueued) {
        m_resortQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_resortQueued = false;
            m_proxy->sort(m_proxy->sortColumn(), m_proxy->sortOrder());
        });
    }

    m_countRow->setVisible(!equities.isEmpty());
    m_count->setText(PortfolioRules::holdingCountText(equities.size()));
    const QList<CurrencyTotal> totals = PortfolioOverview::currencyTotals(equities);
    while (m_totals.size() > totals.size())
        delete m_totals.takeLast();
    while (m_totals.size() < totals.size()) {
        auto *label = new QLabel(m_countRow);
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

void HoldingsTable::fitHeight()
{
    const int rows = m_model->rowCount();
    m_view->setFixedHeight(m_view->horizontalHeader()->height() + rows * rowHeight() + 2);
}

void HoldingsTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void HoldingsTable::applyLayout()
{
    // The wide layout needs the fixed columns, their gaps and room for the holding cell.
    int fixed = 0;
    for (int c = HoldingsModel::qty; c < HoldingsModel::columnCount_; ++c)
        fixed += HoldingsModel::width(HoldingsModel::Column(c)) + UiScale::scaled(12);
    const bool compact = width() < fixed + 200;
    if (compact == m_compact)
        return;
    m_compact = compact;
    for (int c : {HoldingsModel::qty, HoldingsModel::avgCost, HoldingsModel::ltp, HoldingsModel::gain})
        m_view->setColumnHidden(c, compact);
    m_view->viewport()->update();
}

bool HoldingsTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const int row = m_view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).row();
            if (row != m_hoveredRow) {
                m_hoveredRow = row;
                m_view->viewport()->update();
            }
        } else if (event->type() == QEvent::Leave) {
            m_hoveredRow = -1;
            m_view->viewport()->update();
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
    const QModelIndex source = m_proxy->mapToSource(index);
    if (!source.isValid())
        return;
    const EnrichedHolding &h = m_model->holdingAt(source.row());
    // The research button: clicked, or the keyboard's current cell when Return is pressed.
    if (source.column() == HoldingsModel::actions
        && (pos.isNull() || researchButtonRect(m_view->visualRect(index)).contains(pos))) {
        Q_EMIT researchRequested(h);
        return;
    }
    Q_EMIT chartRequested(ChartSubject::fromHolding(h));
}

} // namespace quorvanta

#include "moc_HoldingsTable.cpp"
