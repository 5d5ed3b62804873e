/*
 * Presents a marked table view to screen readers as a grid of titles, row headers and cells.
 * expose marks the view and installs the factory, which builds a TableAccessible for it. That
 * object makes header and cell interfaces when they are asked for, registers them with QAccessible
 * and keeps their ids, while the interfaces read texts and geometry from the model and view at
 * each call. Cells reach their headers back through the table. The kept interfaces are dropped
 * when the model's shape changes and when the table's interface goes.
 */
#include "pages/portfolio/HoldingsAccessible.h"

#include "app/kit/AccessibleKind.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QWindow>

namespace quorvanta::HoldingsAccessible {

namespace {

// The mark expose sets and factory looks for; both must use this same name, or the view falls back
// to Qt's own interface.
constexpr char kHoldingsViewProperty[] = "quorvanta.holdingsView";

// The children are numbered as Qt's table views number them in the events they send (a cell becoming current, a
// row chosen): a row of titles first, and each row led by its row header, the table's corner leading the titles'
// row. The table's row headers are hidden, and so are they for a reader.
int stride(const QTableView *view)
{
    // The number of children in one row, with one added for the header that leads it: four columns
    // give 5. childCount, child and indexOfChild all build on it and must stay in step.
    return (view->model() ? view->model()->columnCount() : 0) + 1;
}

// Readers expect screen coordinates; just the corner is mapped and the size is kept.
QRect onScreen(const QWidget *widget, const QRect &inWidget)
{
    return {widget->mapToGlobal(inWidget.topLeft()), inWidget.size()};
}

// A title as a reader hears it: its spoken text where the model gives one (a column whose title is not shown),
// else the title shown.
QString spokenTitle(const QAbstractItemModel *model, int section, Qt::Orientation orientation)
{
    const QString spoken = model->headerData(section, orientation, Qt::AccessibleTextRole).toString();
    return spoken.isEmpty() ? model->headerData(section, orientation).toString() : spoken;
}

// What a cell and a title share: the table they belong to.
class TablePart : public QAccessibleInterface
{
public:
    // The pointer clears itself when the view is destroyed, and an interface can outlive the view,
    // so the methods test it before use.
    explicit TablePart(QTableView *view) : m_view(view) {}

    // Cells and titles have no QObject behind them; they are therefore found through registered
    // ids instead of an object.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    // Asks QAccessible for the view's interface, which for a marked view is the TableAccessible;
    // the cells' header lookups cast this result.
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Texts come from the model, so a reader's attempt to set one is ignored.
    void setText(QAccessible::Text, const QString &) override {}

protected:
    QPointer<QTableView> m_view;
};

// A column's title in the titles' row (section -1: the table's corner), or a row's header.
class HeaderAccessible final : public TablePart
{
public:
    HeaderAccessible(QTableView *view, Qt::Orientation orientation, int section)
        : TablePart(view), m_orientation(orientation), m_section(section)
    {
    }

    Qt::Orientation orientation() const { return m_orientation; }
    int section() const { return m_section; }
    bool isValid() const override
    {
        if (!m_view || !m_view->model())
            return false;
        const QAbstractItemModel *model = m_view->model();
        // A section of -1 passes, so the corner is a valid child though it has no title. A section
        // past the end, after columns or rows were removed, makes the interface invalid.
        return m_section < (m_orientation == Qt::Horizontal ? model->columnCount() : model->rowCount());
    }
    QAccessible::Role role() const override
    {
        return m_orientation == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QString text(QAccessible::Text t) const override
    {
        // The corner is turned away here, as -1 is no section the model could be asked about.
        if (t != QAccessible::Name || !isValid() || m_section < 0)
            return {};
        return spokenTitle(m_view->model(), m_section, m_orientation);
    }
    QRect rect() const override
    {
        if (!isValid() || m_section < 0)
            return {};
        const QHeaderView *header = m_orientation == Qt::Horizontal ? m_view->horizontalHeader() : m_view->verticalHeader();
        // The section's position already allows for scrolling; it runs along the header's length,
        // and the header's full thickness gives the other side.
        const int at = header->sectionViewportPosition(m_section);
        const int size = header->sectionSize(m_section);
        return onScreen(header, m_orientation == Qt::Horizontal ? QRect(at, 0, size, header->height())
                                                                : QRect(0, at, header->width(), size));
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = !isValid();
        const QHeaderView *header = m_view ? (m_orientation == Qt::Horizontal ? m_view->horizontalHeader() : m_view->verticalHeader()) : nullptr;
        // The order of the tests matters: isValid rules out a missing view, and so a null header,
        // and the section test keeps -1 from isSectionHidden.
        s.invisible = !isValid() || m_section < 0 || header->isHidden() || header->isSectionHidden(m_section);
        return s;
    }

private:
    Qt::Orientation m_orientation;
    int m_section;
};

// One cell of a holding's row.
class CellAccessible final : public TablePart, public QAccessibleTableCellInterface, public QAccessibleActionInterface
{
public:
    // The index is kept as persistent, so it follows its row when the model reorders and turns
    // invalid when the row is removed. cellAt relies on this to notice a cell that has moved.
    CellAccessible(QTableView *view, const QModelIndex &index) : TablePart(view), m_index(index) {}

    QPersistentModelIndex index() const { return m_index; }
    // Besides a live index, the view must still show the model the index belongs to; after a
    // change of model the old cells are invalid.
    bool isValid() const override { return m_view && m_index.isValid() && m_index.model() == m_view->model(); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // With several base classes each base has its own address inside the object. The cast to
        // the exact interface is needed because the caller turns the bare pointer straight back
        // into that type.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            const QString spoken = m_index.data(Qt::AccessibleTextRole).toString();
            // The spoken text wins where the model gives one; otherwise the reader hears what the
            // cell displays.
            return spoken.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : spoken;
        }
        if (t == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    // Cells are laid out in the viewport, not in the table widget, whose area also includes the
    // headers.
    QRect rect() const override { return isValid() ? onScreen(m_view->viewport(), m_view->visualRect(m_index)) : QRect(); }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            // An invalid cell reports this flag alone, since everything below needs a live view
            // and index.
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.selected = m_view->selectionModel() && m_view->selectionModel()->isSelected(m_index);
        // The current cell has the focus only while its table does.
        s.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        // Two different things: a cell in a hidden column is invisible, while one merely scrolled
        // out of the viewport is offscreen.
        s.invisible = m_view->isColumnHidden(m_index.column());
        s.offscreen = !m_view->viewport()->rect().intersects(m_view->visualRect(m_index));
        return s;
    }

    // A table's cell.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override { return isValid() ? m_index.column() : -1; }
    int rowIndex() const override { return isValid() ? m_index.row() : -1; }
    // The lower bound of 1 keeps a cell from claiming to cover no column at all.
    int columnExtent() const override { return isValid() ? std::max(1, m_view->columnSpan(m_index.row(), m_index.column())) : 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // Pressing a cell does what Return on it does; its focus action makes it the table's current cell and gives the
    // table the focus.
    QStringList actionNames() const override
    {
        // A disabled table offers no actions, and doAction makes the same test again because the
        // state may change between the two calls.
        return isValid() && m_view->isEnabled() ? QStringList{pressAction(), setFocusAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        if (!isValid() || !m_view->isEnabled())
            return;
        if (name == pressAction()) {
            // Sends the view's own signal, so whatever is connected to activation runs; the
            // current cell and the focus are left as they are.
            Q_EMIT m_view->activated(m_index);
        } else if (name == setFocusAction()) {
            // The cell is made current before the focus moves, so the table gains focus with the
            // right cell already current.
            m_view->setCurrentIndex(m_index);
            m_view->setFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }

private:
    QPersistentModelIndex m_index;
};

class TableAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TableAccessible(QTableView *view) : QAccessibleWidget(view, QAccessible::Table) {}
    // The children are registered with QAccessible separately and would remain there after the
    // table's interface is gone.
    ~TableAccessible() override
    {
        if (QCoreApplication::instance()) // at the application's end the cache deletes what is left
            forget();
    }

    // The cast needs no check because the constructor accepts nothing but a QTableView.
    QTableView *view() const { return static_cast<QTableView *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Ten rows and four columns give (10 + 1) * 5 = 55 children; without a model there are none,
    // not even the titles' row.
    int childCount() const override { return view()->model() ? (rowCount() + 1) * stride(view()) : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The number is split into row and column, each shifted by one for the leading header.
        // With a stride of 5, child 13 is row 1, column 2; child 5 is the header of row 0; child 0
        // is the corner.
        const int row = index / stride(view()) - 1;
        const int column = index % stride(view()) - 1;
        if (row < 0)
            return header(Qt::Horizontal, column);
        return column < 0 ? header(Qt::Vertical, row) : cellAt(row, column);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // The reverse of child: row 1, column 2 with a stride of 5 gives 2 * 5 + 2 + 1 = 13. An
        // invalid part has no place any more and gives -1, as does a foreign interface or null.
        if (const auto *cell = dynamic_cast<const CellAccessible *>(child); cell && cell->isValid())
            return (cell->rowIndex() + 1) * stride(view()) + cell->columnIndex() + 1;
        if (const auto *part = dynamic_cast<const HeaderAccessible *>(child); part && part->isValid())
            return part->orientation() == Qt::Horizontal ? part->section() + 1 : (part->section() + 1) * stride(view());
        return -1;
    }
    // A column's title, the table's corner (section -1) or a row's header.
    QAccessibleInterface *header(Qt::Orientation orientation, int section) const
    {
        // Titles and row headers share one hash. Columns use -1 and up, rows use -2 and down (row
        // 0 is -2, row 3 is -5), so the keys never meet.
        const qint64 key = orientation == Qt::Horizontal ? section : -2 - qint64(section);
        // An absent key yields id 0, for which no interface is registered, so a part not made yet
        // and one already deleted both lead to a new one.
        if (QAccessibleInterface *made = QAccessible::accessibleInterface(m_headers.value(key)))
            return made;
        auto *part = new HeaderAccessible(view(), orientation, section);
        m_headers.insert(key, QAccessible::registerAccessibleInterface(part));
        return part;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, while indexAt expects the viewport's. Points
        // over a title or below the last row find no cell.
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        // Matches the focused state of CellAccessible: without focus in the table, no cell claims
        // it.
        return view()->hasFocus() && current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    // A table.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        const QAbstractItemModel *model = view()->model();
        if (!model || row < 0 || column < 0 || row >= model->rowCount() || column >= model->columnCount())
            return nullptr;
        // The row fills the upper 32 bits and the column the lower, so each pair has its own key:
        // row 2, column 3 gives 2 * 2^32 + 3. The bounds test above has already ruled out negative
        // numbers.
        const quint64 key = (quint64(quint32(row)) << 32) | quint32(column);
        // A cell follows its holding's row; one whose row has moved since (a new order of the rows) is made anew.
        if (auto *made = static_cast<CellAccessible *>(QAccessible::accessibleInterface(m_cells.value(key)))) {
            // The key names a place but the cell follows its data. After a sort the cell kept for
            // row 0 may point to row 4, and handing it out would read the wrong holding.
            if (made->isValid() && made->index().row() == row && made->index().column() == column)
                return made;
            // Removes the id and deletes the interface together; a pointer to the old cell must
            // not be used after this.
            QAccessible::deleteAccessibleInterface(m_cells.take(key));
        }
        auto *cell = new CellAccessible(view(), model->index(row, column));
        // Registering hands the interface to QAccessible, so deletion goes through its id and
        // never through a plain delete.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    QString columnDescription(int column) const override
    {
        return view()->model() ? spokenTitle(view()->model(), column, Qt::Horizontal) : QString();
    }
    QString rowDescription(int) const override { return {}; }
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    // Makes an interface for each selected cell not asked for before, so even counting the
    // selection through selectedCellCount fills the cache.
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> out;
        if (view()->selectionModel()) {
            for (const QModelIndex &index : view()->selectionModel()->selectedIndexes())
                out << cellAt(index.row(), index.column());
        }
        return out;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override
    {
        QList<int> out;
        if (view()->selectionModel()) {
            // Counts a row when all its columns are selected, so single chosen cells appear in
            // selectedCells but not here.
            for (const QModelIndex &index : view()->selectionModel()->selectedRows())
                out << index.row();
        }
        return out;
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override
    {
        return view()->selectionModel() && view()->selectionModel()->isRowSelected(row, QModelIndex());
    }
    bool selectRow(int row) override
    {
        // The row comes from outside and is checked first, so true means the request reached the
        // view; what it selects follows the view's selection mode.
        if (!view()->model() || row < 0 || row >= rowCount())
            return false;
        view()->selectRow(row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override
    {
        if (!isRowSelected(row))
            return false;
        view()->clearSelection();
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // Changed data needs no clearing, because cells read their texts from the model each time they
    // are asked.
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // Rows or columns that came or went move the cells' places: the cells are made again as they are asked for.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forget();
    }

private:
    // The interfaces are deleted before the ids are cleared, as the ids are the sole way to reach
    // them. Pointers handed out earlier are dead afterwards.
    void forget()
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
        for (QAccessible::Id id : std::as_const(m_headers))
            QAccessible::deleteAccessibleInterface(id);
        m_headers.clear();
    }

    // Mutable because the const lookups fill them. Ids are kept instead of pointers, so an
    // interface deleted elsewhere is looked up as null and not followed.
    mutable QHash<quint64, QAccessible::Id> m_cells;
    mutable QHash<qint64, QAccessible::Id> m_headers;
};

// Defined after TableAccessible because it calls into that class. The cast gives null for a
// missing parent or one of another type, and the list is then empty.
QList<QAccessibleInterface *> CellAccessible::columnHeaderCells() const
{
    const auto *table = isValid() ? dynamic_cast<const TableAccessible *>(parent()) : nullptr;
    return table ? QList<QAccessibleInterface *>{table->header(Qt::Horizontal, m_index.column())}
                 : QList<QAccessibleInterface *>{};
}

QList<QAccessibleInterface *> CellAccessible::rowHeaderCells() const
{
    const auto *table = isValid() ? dynamic_cast<const TableAccessible *>(parent()) : nullptr;
    return table ? QList<QAccessibleInterface *>{table->header(Qt::Vertical, m_index.row())}
                 : QList<QAccessibleInterface *>{};
}

// QAccessible may ask again with the names of base classes, so the name is compared with the
// object's own class. Returning null leaves the object to the other factories, which is why
// unmarked tables keep Qt's interface.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // The view's own class is Qt's: it is known by its mark.
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className())
        || !object->property(kHoldingsViewProperty).toBool())
        return nullptr;
    // The mark is a plain property that any widget could carry, so the type is still checked.
    auto *view = qobject_cast<QTableView *>(object);
    return view ? new TableAccessible(view) : nullptr;
}

} // namespace

// The factory and the mark come before the renewal, because the factory answers just for a view
// already marked.
void expose(QTableView *view)
{
    QAccessible::installFactory(factory); // a factory installed again is kept once
    view->setProperty(kHoldingsViewProperty, true);
    AccessibleKind::renew<TableAccessible>(view, QAccessible::Table);
}

} // namespace quorvanta::HoldingsAccessible
