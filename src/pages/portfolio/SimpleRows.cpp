#include "pages/portfolio/SimpleRows.h"

#include "app/kit/Icons.h"
#include "pages/portfolio/PortfolioRules.h"
#include "state/UiScale.h"

#include <QGuiApplication>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace quorvanta {

namespace {

// The banknote beside a cash balance, grown with the zoom as the text beside it.
int cashSymbolSize() { return UiScale::scaled(14); }
// Between the symbol and the reason under it.
constexpr int kDetailGap = 2;

// A label's text flags: one line, or wrapped at the words.
constexpr int kLineFlags = Qt::AlignLeft | Qt::TextExpandTabs;
constexpr int kWrapFlags = kLineFlags | Qt::TextWordWrap;

int padding()
{
    return UiScale::scaled(12);
}

int spacing()
{
    return UiScale::scaled(12);
}

// The width of one line of `text` as a label measures it.
int lineWidth(const QFontMetrics &metrics, const QString &text)
{
    return metrics.boundingRect(QRect(0, 0, 2000, 2000), kLineFlags, text).width();
}

// The height of `text` wrapped at `width`.
int wrappedHeight(const QFontMetrics &metrics, const QString &text, int width)
{
    return metrics.boundingRect(QRect(0, 0, std::max(1, width), 2000), kWrapFlags, text).height();
}

// Runs of neighbouring rows, first and last.
QList<std::pair<int, int>> runs(const QList<int> &rows)
{
    QList<std::pair<int, int>> out;
    for (int row : rows) {
        if (!out.isEmpty() && out.last().second == row - 1)
            out.last().second = row;
        else
            out.append({row, row});
    }
    return out;
}

} // namespace

// ---- model ----

bool SimpleRowsModel::Row::sameTexts(const Row &other) const
{
    return title == other.title && detail == other.detail && amount == other.amount && amountTone == other.amountTone
           && accessibleName == other.accessibleName;
}

SimpleRowsModel::SimpleRowsModel(Kind kind, QObject *parent) : QAbstractListModel(parent), m_kind(kind) {}

int SimpleRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SimpleRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString(row.title + QLatin1Char(' ') + row.amount);
    case Qt::AccessibleTextRole:
        return row.accessibleName;
    case IdRole:
        return row.id;
    default:
        return {};
    }
}

SimpleRowsModel::Row SimpleRowsModel::rowFor(const EnrichedHolding &h) const
{
    Row row;
    row.id = h.id;
    if (m_kind == Kind::cash) {
        row.title = PortfolioRules::cashLabel(h);
        row.amount = PortfolioRules::moneyOrDash(h.qty, h.currency);
        row.accessibleName = row.title + QStringLiteral(", ") + row.amount;
        return row;
    }
    row.title = h.symbol;
    row.detail = h.chartReason;
    row.amount = PortfolioRules::moneyOrDash(h.marketValue, h.priceCurrency);
    row.amountTone = h.marketValue ? ThemeColor::inkSecondary : ThemeColor::inkMuted;
    row.accessibleName = h.symbol + (h.chartReason ? QStringLiteral(", ") + *h.chartReason : QString())
                         + QStringLiteral(", ") + row.amount;
    return row;
}

int SimpleRowsModel::setHoldings(const QList<EnrichedHolding> &holdings)
{
    QSet<qint64> wanted;
    wanted.reserve(holdings.size());
    for (const EnrichedHolding &h : holdings)
        wanted.insert(h.id);
    // Vanished holdings leave, a run of neighbouring rows at a time (from the end, so the rows before keep their places).
    for (int last = int(m_rows.size()) - 1; last >= 0;) {
        if (wanted.contains(m_rows.at(last).id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Then each place takes its holding: the row already there, a row moved up from further down, or new rows.
    QSet<qint64> held;
    held.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        held.insert(row.id);
    QList<int> refreshed; // rows kept whose texts changed
    int inserted = 0;
    const int count = int(holdings.size());
    for (int i = 0; i < count;) {
        const qint64 id = holdings.at(i).id;
        if (i < m_rows.size() && m_rows.at(i).id == id) {
            Row next = rowFor(holdings.at(i));
            Row &row = m_rows[i];
            if (!row.sameTexts(next)) {
                if (next.title == row.title)
                    next.titleWidth = row.titleWidth;
                if (next.amount == row.amount)
                    next.amountWidth = row.amountWidth;
                row = std::move(next);
                refreshed.append(i);
            }
            ++i;
            continue;
        }
        if (held.contains(id)) {
            int from = i + 1;
            while (from < m_rows.size() && m_rows.at(from).id != id)
                ++from;
            if (from < m_rows.size()) {
                beginMoveRows({}, from, from, {}, i);
                m_rows.move(from, i);
                endMoveRows();
                continue; // its texts are compared at its new place
            }
        }
        // New holdings: the run of them that stands here comes in at once.
        int end = i;
        while (end < count && !held.contains(holdings.at(end).id))
            ++end;
        if (end == i)
            end = i + 1; // a holding listed twice: its second place is a row of its own
        beginInsertRows({}, i, end - 1);
        for (int n = i; n < end; ++n)
            m_rows.insert(n, rowFor(holdings.at(n)));
        endInsertRows();
        for (int n = i; n < end; ++n)
            held.insert(holdings.at(n).id);
        inserted += end - i;
        i = end;
    }
    if (m_rows.size() > count) {
        beginRemoveRows({}, count, int(m_rows.size()) - 1);
        m_rows.resize(count);
        endRemoveRows();
    }
    // Rows whose texts changed repaint, a run of neighbours in one signal (rows are only ever changed at the place
    // being filled, so they come in order); new rows were announced as such.
    for (const auto &[first, last] : runs(refreshed))
        Q_EMIT dataChanged(index(first), index(last), {Qt::DisplayRole, Qt::AccessibleTextRole});
    return int(refreshed.size()) + inserted;
}

// ---- list ----

struct SimpleRows::Fonts
{
    double scale = 0;
    QFont title;
    QFont detail;
    QFont amount;
    int titleLine = 0;
    int detailLine = 0;
    int amountLine = 0;
};

namespace {

class RowsDelegate final : public QStyledItemDelegate
{
public:
    explicit RowsDelegate(SimpleRows *rows) : QStyledItemDelegate(rows), m_rows(rows) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const SimpleRowsModel::Row &row = m_rows->model()->rowAt(index.row());
        const SimpleRows::Geometry g = m_rows->geometry(row, option.rect);
        const bool cash = m_rows->model()->kind() == SimpleRows::Kind::cash;
        painter->save();
        if (cash)
            painter->drawPixmap(g.symbol, Icons::pixmap(QStringLiteral("banknote"), cashSymbolSize(),
                                                        Theme::color(ThemeColor::inkMuted),
                                                        painter->device()->devicePixelRatioF()));
        painter->setFont(cash ? Theme::ui(13) : Theme::body(13));
        painter->setPen(Theme::color(ThemeColor::ink));
        painter->drawText(g.title, kLineFlags | Qt::AlignVCenter, row.title);
        if (row.detail && !g.detail.isEmpty()) {
            painter->setFont(Theme::ui(11));
            painter->setPen(Theme::color(ThemeColor::inkMuted));
            painter->drawText(g.detail, kWrapFlags | Qt::AlignVCenter, *row.detail);
        }
        painter->setFont(cash ? Theme::mono(13, QFont::DemiBold) : Theme::mono(13));
        painter->setPen(Theme::color(row.amountTone));
        painter->drawText(g.amount, kLineFlags | Qt::AlignVCenter, row.amount);
        painter->fillRect(g.hairline, Theme::color(ThemeColor::hairline));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int width = m_rows->width();
        return {width, m_rows->rowHeight(index.row(), width)};
    }

private:
    SimpleRows *m_rows;
};

// The list itself: it never scrolls (its section is as tall as its rows) and lays its rows out again at once when
// its width changes, so a row never stands at the height of an earlier width.
class RowsView final : public QListView
{
public:
    explicit RowsView(QWidget *parent) : QListView(parent) {}

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListView::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            scheduleDelayedItemsLayout();
    }
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

} // namespace

SimpleRows::SimpleRows(Kind kind, QWidget *parent)
    : QWidget(parent), m_model(new SimpleRowsModel(kind, this)), m_view(new RowsView(this))
{
    setObjectName(kind == Kind::cash ? QStringLiteral("cashRows") : QStringLiteral("unclassifiedRows"));
    // The rows span the section's width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_view->setObjectName(kind == Kind::cash ? QStringLiteral("cashList") : QStringLiteral("unclassifiedList"));
    m_view->setAccessibleName(kind == Kind::cash ? QStringLiteral("Cash Balances") : QStringLiteral("Unclassified"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new RowsDelegate(this));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setUniformItemSizes(false);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setLayoutMode(QListView::SinglePass);
    m_view->setSpacing(0);
    // Rows to read, not to act on: no selection, no editing, and no stop of the Tab key.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));

    connect(&Appearance::instance(), &Appearance::changed, m_view->viewport(), qOverload<>(&QWidget::update));
    // Faces registered later measure otherwise: every kept measure is taken again.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        m_fonts.reset();
        forgetMeasures();
        rowsChanged();
    });
}

void SimpleRows::setHoldings(const QList<EnrichedHolding> &holdings)
{
    const int before = m_model->rowCount();
    if (m_model->setHoldings(holdings) > 0 || before != m_model->rowCount())
        rowsChanged();
}

void SimpleRows::rowsChanged()
{
    // The kept heights per width are worked out again from the rows' own measures; the page is laid out again
    // only when the list's height at its width changed.
    const int was = m_totals.value(width(), -1);
    m_totals.clear();
    m_minimumWidth = -1;
    // Reasons of holdings that left are not kept for ever: a table grown well past the rows starts again.
    if (m_details.size() > 2 * m_model->rowCount() + 16)
        m_details.clear();
    if (width() <= 0 || heightForWidth(width()) != was)
        updateGeometry();
}

void SimpleRows::forgetMeasures()
{
    m_details.clear();
    m_totals.clear();
    m_minimumWidth = -1;
    for (const SimpleRowsModel::Row &row : m_model->rows()) {
        row.titleWidth = -1;
        row.amountWidth = -1;
    }
}

QStringList SimpleRows::rowTexts() const
{
    QStringList out;
    for (const SimpleRowsModel::Row &row : m_model->rows())
        out << row.title + QLatin1Char(' ') + row.amount;
    return out;
}

const SimpleRows::Fonts &SimpleRows::fonts() const
{
    const double scale = UiScale::uiScale();
    if (!m_fonts || m_fonts->scale != scale) {
        if (m_fonts)
            const_cast<SimpleRows *>(this)->forgetMeasures();
        const bool cash = m_model->kind() == Kind::cash;
        auto f = std::make_shared<Fonts>();
        f->scale = scale;
        f->title = cash ? Theme::ui(13) : Theme::body(13);
        f->detail = Theme::ui(11);
        f->amount = cash ? Theme::mono(13, QFont::DemiBold) : Theme::mono(13);
        // The height of one line does not hang on its text.
        f->titleLine = QFontMetrics(f->title).boundingRect(QRect(0, 0, 2000, 2000), kLineFlags, QStringLiteral("X")).height();
        f->detailLine = QFontMetrics(f->detail).boundingRect(QRect(0, 0, 2000, 2000), kLineFlags, QStringLiteral("X")).height();
        f->amountLine = QFontMetrics(f->amount).boundingRect(QRect(0, 0, 2000, 2000), kLineFlags, QStringLiteral("X")).height();
        m_fonts = std::move(f);
    }
    return *m_fonts;
}

int SimpleRows::keptWidth(int &kept, const QFont &font, const QString &text) const
{
    if (kept < 0) {
        kept = lineWidth(QFontMetrics(font), text);
        ++m_measured;
    }
    return kept;
}

int SimpleRows::titleWidth(const SimpleRowsModel::Row &row) const
{
    return keptWidth(row.titleWidth, fonts().title, row.title);
}

int SimpleRows::amountWidth(const SimpleRowsModel::Row &row) const
{
    return keptWidth(row.amountWidth, fonts().amount, row.amount);
}

SimpleRows::DetailMeasure &SimpleRows::detailMeasure(const QString &text) const
{
    const Fonts &f = fonts();
    DetailMeasure &m = m_details[text];
    if (m.oneLine < 0) {
        const QFontMetrics metrics(f.detail);
        m.oneLine = lineWidth(metrics, text);
        // Wrapped at no width at all, the text is as wide as its widest word.
        m.widestWord = metrics.boundingRect(QRect(0, 0, 0, 2000), kWrapFlags, text).width();
        ++m_measured;
    }
    return m;
}

int SimpleRows::detailHeight(const QString &text, int width) const
{
    const Fonts &f = fonts();
    DetailMeasure &m = detailMeasure(text);
    // Most reasons fit on one line: those are not wrapped to be measured.
    if (m.oneLine <= width)
        return f.detailLine;
    auto it = m.heights.constFind(width);
    if (it != m.heights.constEnd())
        return *it;
    // A window dragged through many widths does not leave a height for each of them.
    if (m.heights.size() > 64)
        m.heights.clear();
    ++m_wrapped;
    return *m.heights.insert(width, wrappedHeight(QFontMetrics(f.detail), text, width));
}

SimpleRows::Geometry SimpleRows::geometry(const SimpleRowsModel::Row &row, const QRect &rect) const
{
    const Fonts &f = fonts();
    const int pad = padding();
    const int gap = spacing();
    const int amount = amountWidth(row);
    Geometry g;
    if (m_model->kind() == Kind::cash) {
        const int content = std::max({cashSymbolSize(), f.titleLine, f.amountLine});
        const int top = rect.top() + pad;
        g.symbol = QRect(rect.left(), top + (content - cashSymbolSize()) / 2, cashSymbolSize(), cashSymbolSize());
        const int titleLeft = g.symbol.right() + 1 + gap;
        g.amount = QRect(rect.right() + 1 - amount, top, amount, content);
        g.title = QRect(titleLeft, top, std::max(0, std::min(titleWidth(row), g.amount.left() - gap - titleLeft)), content);
        g.hairline = QRect(rect.left(), top + content + pad, rect.width(), 1);
        return g;
    }
    // The symbol over its reason on the leading side, the amount at the trailing edge of what is left.
    const int text = std::max(1, rect.width() - amount - gap);
    const int detail = row.detail ? detailHeight(*row.detail, text) : 0;
    const int block = f.titleLine + (row.detail ? kDetailGap + detail : 0);
    const int content = std::max(block, f.amountLine);
    const int top = rect.top() + pad;
    g.amount = QRect(rect.left() + text + gap, top, amount, content);
    g.title = QRect(rect.left(), top, text, content - (row.detail ? kDetailGap + detail : 0));
    if (row.detail)
        g.detail = QRect(rect.left(), g.title.bottom() + 1 + kDetailGap, text, detail);
    g.hairline = QRect(rect.left(), top + content + pad, rect.width(), 1);
    return g;
}

int SimpleRows::rowHeight(int row, int width) const
{
    const Geometry g = geometry(m_model->rowAt(row), QRect(0, 0, std::max(1, width), 1));
    return g.hairline.bottom() + 1;
}

int SimpleRows::heightForWidth(int width) const
{
    auto it = m_totals.constFind(width);
    if (it != m_totals.constEnd())
        return *it;
    int total = 0;
    for (int row = 0; row < m_model->rowCount(); ++row)
        total += rowHeight(row, width);
    // A page settling runs through a few widths; far more means the kept ones are stale.
    if (m_totals.size() > 16)
        m_totals.clear();
    m_totals.insert(width, total);
    return total;
}

QSize SimpleRows::minimumSizeHint() const
{
    if (m_minimumWidth < 0) {
        // The widest row at its narrowest: its symbol (and the reason's widest word), or banknote and name, then
        // the amount.
        int widest = 0;
        const int gap = spacing();
        for (const SimpleRowsModel::Row &row : m_model->rows()) {
            int lead = titleWidth(row);
            if (m_model->kind() == Kind::cash)
                lead += cashSymbolSize() + gap;
            else if (row.detail)
                lead = std::max(lead, detailMeasure(*row.detail).widestWord);
            widest = std::max(widest, lead + gap + amountWidth(row));
        }
        m_minimumWidth = widest;
    }
    return QSize(m_minimumWidth, 0);
}

QSize SimpleRows::sizeHint() const
{
    // A section placed at its top takes the lesser of this height and the height at its width: this is the
    // tallest the rows can be.
    const int narrowest = minimumSizeHint().width();
    return QSize(narrowest, heightForWidth(narrowest));
}

void SimpleRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

} // namespace quorvanta

#include "moc_SimpleRows.cpp"
