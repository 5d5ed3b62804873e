/*
 * Shows lines of a name and its figures in one of four arrangements, from a single row down to
 * titles stacked over figures, chosen by the table's width. Adding a line forgets the current
 * arrangement; the next layout request or resize calls arrange(), which asks fitting() for the
 * choice and refills the grids if it changed. Each line has a grid of its own, so columns line up
 * because their widths are measured over all lines. Screen readers get the same lines through an
 * accessible interface that asks the table for the reading order.
 */
#include "app/kit/FigureTable.h"

#include "app/kit/AccessibleKind.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvanta {

namespace {

// Marks a widget as a line of a table. add() sets it and the accessibility factory looks for it,
// since a line may be of a class the factory does not know.
constexpr char kLineProperty[] = "quorvanta.figureLine";

// The width a part of a line asks for: its size hint, or more where its least width is more.
int asks(const QWidget *part)
{
    return part->sizeHint().expandedTo(part->minimumSize()).width();
}

// What a part of a line says: its accessible name, else the text it shows.
QString spoken(const QWidget *part)
{
    if (!part)
        return {};
    if (!part->accessibleName().isEmpty())
        return part->accessibleName();
    if (const auto *label = qobject_cast<const QLabel *>(part))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(part))
        return button->text();
    return {};
}

} // namespace

// A line as a reader meets it: its name and its figures in the order they are shown, each figure named with its
// title; nothing of the header line, whose titles are read with each figure.
class FigureLineAccessible final : public QAccessibleWidget
{
public:
    explicit FigureLineAccessible(QWidget *line) : QAccessibleWidget(line) {}

    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface *child(int index) const override
    {
        // The parts are asked from the table at each call, so the interface keeps no list that
        // could go stale. An index out of range gives null.
        const QList<QWidget *> read = parts();
        return index >= 0 && index < read.size() ? QAccessible::queryAccessibleInterface(read.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(parts().indexOf(child->object())) : -1;
    }

private:
    QList<QWidget *> parts() const
    {
        // A widget that is no direct child of a table has no parts to read.
        const auto *table = qobject_cast<const FigureTable *>(widget()->parentWidget());
        return table ? table->readOrder(widget()) : QList<QWidget *>{};
    }
};

namespace {

QAccessibleInterface *figureTableFactory(const QString &className, QObject *object)
{
    // Answered at the object's own class: a line may be a widget of the caller's.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    if (qobject_cast<FigureTable *>(object))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Grouping);
    if (object->property(kLineProperty).toBool())
        return new FigureLineAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

FigureTable::FigureTable(const Look &look, QWidget *parent)
    : QWidget(parent), m_look(look), m_column(new QVBoxLayout(this))
{
    QAccessible::installFactory(figureTableFactory); // a factory installed again is kept once
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(look.lineSpacing);
    // The lines' arrangement follows the width: the wider arrangements' least width is no least of the table.
    m_column->setSizeConstraint(QLayout::SetNoConstraint);
}

// Comes before the lines: add() names a line's figures from the header's titles at the moment the
// line is added.
void FigureTable::setHeader(QWidget *nameTitle, const QList<QWidget *> &titles)
{
    add(nullptr, nameTitle, titles, {}, true);
}

void FigureTable::addLine(QWidget *line, QWidget *name, const QList<QWidget *> &figures,
                          const QList<QWidget *> &captions)
{
    add(line, name, figures, captions, false);
}

// A rule is not recorded among the lines, so it takes no part in the widths and is never
// rearranged.
void FigureTable::addRule(QWidget *rule)
{
    rule->setParent(this);
    m_column->addWidget(rule);
}

void FigureTable::add(QWidget *line, QWidget *name, const QList<QWidget *> &figures, const QList<QWidget *> &captions,
                      bool header)
{
    // The header comes without a widget and gets one here. A caller's line must have no layout
    // yet, because the grid is installed on it.
    QWidget *widget = line ? line : new QWidget(this);
    widget->setParent(this);
    auto *grid = new QGridLayout(widget);
    grid->setContentsMargins(header ? QMargins() : m_look.lineMargins);
    grid->setHorizontalSpacing(m_look.columnSpacing);
    grid->setVerticalSpacing(m_look.innerSpacing);
    name->setParent(widget);
    for (QWidget *part : figures + captions)
        part->setParent(widget);
    m_column->addWidget(widget);
    m_lines.append({widget, grid, name, figures, captions, header});
    if (!header) {
        for (qsizetype i = 0; i < figures.size(); ++i) {
            // The figure's own caption is preferred to the header's title in that column. A title
            // "Price" over a figure "12.50" gives "Price: 12.50"; a name already set is kept. The
            // name is built once, so a figure should have its text before its line is added.
            const QString title = spoken(captions.value(i) ? captions.value(i) : headerTitle(i));
            if (figures[i]->accessibleName().isEmpty() && !title.isEmpty())
                figures[i]->setAccessibleName(title + QStringLiteral(": ") + spoken(figures[i]));
        }
    }
    // Set before the interface is renewed, because the factory recognises a line by this property.
    widget->setProperty(kLineProperty, true);
    AccessibleKind::renew<FigureLineAccessible>(widget, QAccessible::Client);
    // Arranged once the lines are all in, when the layout asks (adding a line asks for it), not at every line.
    m_arranged.reset();
    updateGeometry();
}

QWidget *FigureTable::headerTitle(qsizetype column) const
{
    for (const Line &line : m_lines) {
        // A column past the header's last title gives null, which spoken() turns into an empty
        // string.
        if (line.header)
            return line.figures.value(column);
    }
    return nullptr;
}

QList<QWidget *> FigureTable::readOrder(const QWidget *widget) const
{
    for (const Line &line : m_lines) {
        if (line.widget == widget)
            return line.header ? QList<QWidget *>{} : QList<QWidget *>{line.name} + line.figures;
    }
    return {};
}

// Lines may have different numbers of figures; the longest one, header included, sets the number
// of columns.
int FigureTable::figureCount() const
{
    int count = 0;
    for (const Line &line : m_lines)
        count = std::max(count, int(line.figures.size()));
    return count;
}

int FigureTable::nameWidth() const
{
    int widest = 0;
    for (const Line &line : m_lines)
        widest = std::max(widest, asks(line.name));
    return widest;
}

int FigureTable::captionWidth() const
{
    int widest = 0;
    for (const Line &line : m_lines)
        for (const QWidget *caption : line.captions)
            widest = std::max(widest, asks(caption));
    return widest;
}

// Each figure column's width: its widest text, the header's title included.
QList<int> FigureTable::figureWidths() const
{
    QList<int> widths(figureCount(), 0);
    for (const Line &line : m_lines)
        for (qsizetype i = 0; i < line.figures.size(); ++i)
            widths[i] = std::max(widths[i], asks(line.figures[i]));
    return widths;
}

// Tries the arrangements from the widest to the narrowest and takes the first that fits. Take no
// margins, a spacing of 10, a name of 100, captions of 40, figures of 60 and 50 and a least figure
// width of 70. One line needs 100 + 80 + 80 = 260, the name above needs 60 + 50 + 10 = 120, and
// captions beside figures need 40 + 10 + 60 = 110. Anything narrower puts the titles above.
FigureTable::Arrangement FigureTable::fitting() const
{
    const QList<int> widths = figureWidths();
    const int spacing = m_look.columnSpacing;
    int columns = 0;
    for (int w : widths)
        columns += w;
    // One gap fewer than there are columns; the maximum keeps a table without figures from
    // subtracting one.
    columns += std::max<qsizetype>(0, widths.size() - 1) * spacing;
    int oneLine = nameWidth() + m_look.lineMargins.left() + m_look.lineMargins.right();
    // Here each figure also brings a gap, the one between it and the part before it.
    for (int w : widths)
        oneLine += std::max(w, m_look.leastFigureWidth) + spacing;
    if (width() >= oneLine)
        return Arrangement::oneLine;
    const int margins = m_look.lineMargins.left() + m_look.lineMargins.right();
    if (width() >= std::max(nameWidth(), columns) + margins)
        return Arrangement::nameAbove;
    const int widestFigure = widths.isEmpty() ? 0 : *std::max_element(widths.begin(), widths.end());
    if (width() >= std::max(nameWidth(), captionWidth() + spacing + widestFigure) + margins)
        return Arrangement::underOneAnother;
    return Arrangement::titlesAbove;
}

QSize FigureTable::minimumSizeHint() const
{
    // The least width is that of the narrowest arrangement, where name, caption and figure stand
    // in one column: the widest of them, plus the line margins. Tying it to the present
    // arrangement would keep the table from shrinking into a narrower one.
    int least = std::max(nameWidth(), captionWidth());
    for (int w : figureWidths())
        least = std::max(least, w);
    return {least + m_look.lineMargins.left() + m_look.lineMargins.right(), QWidget::minimumSizeHint().height()};
}

bool FigureTable::event(QEvent *event)
{
    // Arranged before the base class handles the request, so the grids are already in the
    // arrangement that fits.
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void FigureTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void FigureTable::arrange()
{
    const Arrangement arrangement = fitting();
    // Refilling the grids and the updateGeometry() at the end can bring further layout requests;
    // this test ends that round. After a line is added m_arranged is empty, so the test fails and
    // the new, still empty grid gets filled.
    if (m_arranged == arrangement)
        return;
    m_arranged = arrangement;
    const QList<int> widths = figureWidths();
    const int count = int(widths.size());
    const int captions = captionWidth();
    const int widestFigure = widths.isEmpty() ? 0 : *std::max_element(widths.begin(), widths.end());
    for (const Line &line : std::as_const(m_lines)) {
        QGridLayout *grid = line.grid;
        while (grid->count() > 0)
            delete grid->takeAt(0); // the item only; the widget stays
        // A grid keeps its column settings when its items are taken out, so those of the former
        // arrangement are cleared. The highest column is count + 1, which takes the spare width in
        // a single row.
        for (int col = 0; col <= count + 1; ++col) {
            grid->setColumnStretch(col, 0);
            grid->setColumnMinimumWidth(col, 0);
        }
        const bool titled = arrangement == Arrangement::underOneAnother || arrangement == Arrangement::titlesAbove;
        // In the two titled arrangements each line shows its own captions, and the header, whose
        // columns no longer exist, is hidden.
        line.widget->setVisible(!(line.header && titled));
        for (QWidget *caption : line.captions)
            caption->setVisible(titled);
        switch (arrangement) {
        case Arrangement::oneLine:
            grid->addWidget(line.name, 0, 0);
            for (int i = 0; i < line.figures.size(); ++i) {
                grid->addWidget(line.figures[i], 0, i + 1, m_look.figureAlignment);
                grid->setColumnMinimumWidth(i + 1, std::max(widths.value(i), m_look.leastFigureWidth));
            }
            // Every line's name column as wide as the widest name, so the figures line up from line to line.
            grid->setColumnMinimumWidth(0, nameWidth());
            // The spare width goes to the name, pushing the figures to the end, or else to an
            // empty column after the last figure. Every line uses the same columns, also one with
            // fewer figures.
            grid->setColumnStretch(m_look.figuresAtEnd ? 0 : count + 1, 1);
            break;
        case Arrangement::nameAbove:
            // The name spans the figures' columns, and at least one, as a span of zero would be no
            // valid cell.
            grid->addWidget(line.name, 0, 0, 1, std::max(count, 1));
            for (int i = 0; i < line.figures.size(); ++i) {
                grid->addWidget(line.figures[i], 1, i, m_look.figureAlignment);
                grid->setColumnMinimumWidth(i, widths.value(i));
            }
            if (m_look.figuresAtEnd) {
                // Columns grow in proportion to their widest figure: widths of 60 and 30 share the
                // room two to one. The least factor of 1 keeps a column of no width from dropping
                // out.
                for (int col = 0; col < count; ++col)
                    grid->setColumnStretch(col, std::max(1, widths.value(col)));
            } else {
                grid->setColumnStretch(count, 1);
            }
            break;
        case Arrangement::underOneAnother:
            // Captions stand in column 0, figures in column 1 and the spare width in column 2; the
            // name runs across all three.
            grid->addWidget(line.name, 0, 0, 1, 3);
            for (int i = 0; i < line.figures.size(); ++i) {
                if (QWidget *caption = line.captions.value(i))
                    grid->addWidget(caption, i + 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
                grid->addWidget(line.figures[i], i + 1, 1, m_look.figureAlignment);
            }
            // The figures' column as wide as the widest figure, so figures aligned to its end line up too.
            grid->setColumnMinimumWidth(0, captions);
            grid->setColumnMinimumWidth(1, widestFigure);
            grid->setColumnStretch(2, 1);
            break;
        case Arrangement::titlesAbove:
            grid->addWidget(line.name, 0, 0, 1, 2);
            for (int i = 0; i < line.figures.size(); ++i) {
                // Figure 0 has its caption in row 1 and itself in row 2, figure 1 takes rows 3 and
                // 4. A missing caption leaves its row empty and moves nothing else.
                if (QWidget *caption = line.captions.value(i))
                    grid->addWidget(caption, 2 * i + 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
                grid->addWidget(line.figures[i], 2 * i + 2, 0, m_look.figureAlignment);
            }
            grid->setColumnMinimumWidth(0, widestFigure);
            grid->setColumnStretch(1, 1);
            break;
        }
    }
    // The number of rows has changed, and the wanted height with it, so the surrounding layout has
    // to ask again.
    updateGeometry();
}

} // namespace quorvanta

#include "moc_FigureTable.cpp"
