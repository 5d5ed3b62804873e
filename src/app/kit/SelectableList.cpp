/*
 * Shows a column, or a caller's own arrangement, of rows made by a factory and keyed by string id,
 * with one selected id and one hovered id kept by the list itself. Rows hold no choice of their
 * own: they pass clicks and pointer moves to the list, which updates its ids and pushes the result
 * back through restate, which also places the focus ring. Keyboard focus stays on the list widget,
 * so the ring and the accessibility classes stand in for focus on the selected row. Rows are made,
 * reordered and dropped in setIds, and a selected or hovered id that loses its row is cleared
 * there.
 */
#include "app/kit/SelectableList.h"

#include <QSet>

#include "app/kit/Motion.h"
#include "app/kit/PageShell.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

// The ring round the selected row while the list has the keyboard focus; drawn over the rows.
class FocusRing final : public QWidget
{
public:
    explicit FocusRing(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        // The ring lies over the rows, so without this it would take the clicks and hover meant
        // for the row beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Theme::color(ThemeColor::accent), 2.0));
        p.setBrush(Qt::NoBrush);
        const qreal r = UiScale::scaled(6);
        // The pen is 2 wide and centred on its path, so the path is moved in by 1 on each side; on
        // the bare edge the outer half of the stroke would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
    }
};

// Presents the list's rows to assistive technology in the order of ids(), not in widget order, and
// leaves out helper children such as the focus ring. An empty list has the visible placeholder as
// its one child, so its message can still be reached.
class ListAccessible final : public QAccessibleWidget
{
public:
    explicit ListAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::List) {}

    SelectableList *list() const { return static_cast<SelectableList *>(widget()); }

    int childCount() const override
    {
        if (list()->count() == 0)
            return list()->placeholder() && list()->placeholder()->isVisibleTo(list()) ? 1 : 0;
        return list()->count();
    }
    QAccessibleInterface *child(int index) const override
    {
        if (list()->count() == 0)
            return index == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(list()->placeholder())
                                                   : nullptr;
        if (index < 0 || index >= list()->count())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list()->row(list()->ids().at(index)));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        // Children are matched by the object behind them, since two interface pointers need not be
        // equal to stand for the same row.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *mine = this->child(i);
            if (mine && mine->object() == child->object())
                return i;
        }
        return -1;
    }
};

// Presents a row as a list item. The row widget never holds the focus in this scheme, so its
// focusable and focused states are worked out from the list's focus and the row's selection.
class RowAccessible final : public QAccessibleWidget
{
public:
    explicit RowAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::ListItem) {}

    SelectableRow *row() const { return static_cast<SelectableRow *>(widget()); }

    // One element: what the row shows is read through its name.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *parent() const override
    {
        if (SelectableList *list = row()->list())
            return QAccessible::queryAccessibleInterface(list);
        return QAccessibleWidget::parent();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        s.hotTracked = row()->isHovered();
        SelectableList *list = row()->list();
        s.focusable = list && list->focusPolicy() != Qt::NoFocus;
        s.focused = list && list->hasFocus() && row()->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // A press from assistive technology takes the same path as a click or Return, so listeners
        // of activated cannot tell them apart.
        if (name == pressAction()) {
            if (SelectableList *list = row()->list())
                list->activate(row()->id());
        }
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (name == pressAction())
            return {QStringLiteral("Return")};
        return {};
    }
};

// Qt asks the factory with each class name from the object's own class up through its bases, so
// classes derived from the list or the row are matched too. Returning null lets Qt go on to the
// next name or factory.
QAccessibleInterface *listFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("quorvanta::SelectableList"))
        return new ListAccessible(static_cast<QWidget *>(object));
    if (className == QLatin1String("quorvanta::SelectableRow"))
        return new RowAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

void installAccessibility()
{
    QAccessible::installFactory(listFactory); // a factory installed again is kept once
}

} // namespace

// Gives the row its final width and matching height before it is shown, so that it does not first
// appear at a default size. A width of 0 means the width is not known yet, and the sizing is left
// to the layout.
void showAtWidth(QWidget *row, int width)
{
    if (width > 0)
        row->resize(width, row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height());
    row->show();
}

SelectableRow::SelectableRow(QString id, QWidget *parent) : QWidget(parent), m_id(std::move(id))
{
    installAccessibility();
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void SelectableRow::stateChanged(bool)
{
    update();
}

void SelectableRow::setState(bool selected, bool hovered, bool animate)
{
    // The first call always goes through, even for a row neither selected nor hovered, so a new
    // row gets one stateChanged to set up its look. Later calls that change nothing stop here,
    // which keeps restate cheap over many rows.
    if (m_initialised && selected == m_selected && hovered == m_hovered)
        return;
    m_selected = selected;
    m_hovered = hovered;
    m_initialised = true;
    stateChanged(animate);
}

void SelectableRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside does not activate it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_list)
        m_list->activate(m_id);
    QWidget::mouseReleaseEvent(event);
}

void SelectableRow::enterEvent(QEnterEvent *event)
{
    if (m_list)
        m_list->rowHovered(this, true);
    QWidget::enterEvent(event);
}

void SelectableRow::leaveEvent(QEvent *event)
{
    if (m_list)
        m_list->rowHovered(this, false);
    QWidget::leaveEvent(event);
}

SelectableList::SelectableList(RowFactory factory, QWidget *parent)
    : SelectableList(std::move(factory), new QVBoxLayout, parent)
{
}

SelectableList::SelectableList(RowFactory factory, QLayout *arrangement, QWidget *parent)
    : QWidget(parent), m_factory(std::move(factory)), m_layout(arrangement), m_ring(new FocusRing(this))
{
    installAccessibility();
    setObjectName(QStringLiteral("selectableList"));
    // Tab brings the focus here but a click does not, so picking a row with the mouse leaves the
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setLayout(m_layout);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    addStretch();
}

void SelectableList::addStretch()
{
    // Rows of a column sit at its top; an arrangement of the caller's places them itself.
    if (auto *column = qobject_cast<QBoxLayout *>(m_layout))
        column->addStretch(1);
}

SelectableRow *SelectableList::row(const QString &id) const
{
    return m_rows.value(id);
}

SelectableRow *SelectableList::makeRow(const QString &id)
{
    SelectableRow *row = m_factory(id, this);
    row->m_list = this;
    row->installEventFilter(this); // the focus ring follows the selected row's place
    return row;
}

// Tells whether the new ids are the shown ones plus new, distinct ones at the end. With a, b
// shown, "a, b, c" passes, while "a, c, b" fails at the second id and "a, b, c, c" fails on the
// repeat. An empty list fails as well, so its first rows go through placeRows, which also hides
// the placeholder.
bool SelectableList::appendsRows(const QStringList &ids) const
{
    if (m_ids.isEmpty() || ids.size() <= m_ids.size())
        return false;
    for (qsizetype i = 0; i < m_ids.size(); ++i) {
        if (ids[i] != m_ids[i])
            return false;
    }
    QSet<QString> added;
    for (qsizetype i = m_ids.size(); i < ids.size(); ++i) {
        if (m_rows.contains(ids[i]) || added.contains(ids[i]))
            return false;
        added.insert(ids[i]);
    }
    return true;
}

void SelectableList::setIds(const QStringList &ids)
{
    // The rows are placed once, after the change: a row shown in a visible list has the whole list placed
    // again at once, which for a batch of new rows in a long list is that long list placed once per row.
    const bool placing = m_layout->isEnabled();
    m_layout->setEnabled(false);
    if (appendsRows(ids)) {
        // New rows after the shown ones (a long list made in batches): the rows in place stay in the layout.
        auto *column = qobject_cast<QBoxLayout *>(m_layout);
        const int width = placing ? rowWidth() : 0;
        for (qsizetype i = m_ids.size(); i < ids.size(); ++i) {
            SelectableRow *row = makeRow(ids[i]);
            m_rows.insert(ids[i], row);
            if (column)
                column->insertWidget(column->count() - 1, row); // before the closing stretch
            else
                m_layout->addWidget(row);
            showAtWidth(row, width);
        }
        m_ids = ids;
    } else {
        placeRows(ids, placing ? rowWidth() : 0);
    }
    // Restores the state found on entry, so a caller that had disabled the layout itself finds it
    // still disabled.
    m_layout->setEnabled(placing);
    // The rows get their places now, because restate below reads the selected row's geometry for
    // the focus ring.
    if (placing && isVisible())
        m_layout->activate();
    // Hover and selection are dropped silently when their row is gone: neither hoverChanged nor
    // selectionMoved is emitted here.
    if (m_hovered && !m_rows.contains(*m_hovered))
        m_hovered.reset();
    if (m_selected && !m_rows.contains(*m_selected))
        m_selected.reset();
    restate(false);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

int SelectableList::rowWidth() const
{
    // A column on screen that was placed before gives its rows its inner width.
    const auto *column = qobject_cast<const QBoxLayout *>(m_layout);
    // Returns 0 when the width cannot be relied on: another kind of layout, a list not on screen,
    // or one never laid out.
    if (!column || column->direction() != QBoxLayout::TopToBottom || !isVisible() || m_layout->geometry().isEmpty())
        return 0;
    return m_layout->contentsRect().width();
}

void SelectableList::placeRows(const QStringList &ids, int width)
{
    // Take every row out of the layout (the widgets stay), then put back in the new order.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    QHash<QString, SelectableRow *> kept;
    for (const QString &id : ids) {
        if (kept.contains(id))
            continue; // an id appears once
        // Taking reused rows out of m_rows leaves just the rows whose ids are gone, which the next
        // loop removes.
        SelectableRow *row = m_rows.take(id);
        if (!row)
            row = makeRow(id);
        kept.insert(id, row);
    }
    for (SelectableRow *gone : std::as_const(m_rows)) {
        gone->hide();
        // Deletion waits for the event loop, since setIds may be called by a listener of activated
        // while that row is still inside its own mouseReleaseEvent.
        gone->deleteLater();
    }
    m_rows = kept;
    m_ids.clear();
    QSet<QString> placed;
    placed.reserve(kept.size());
    for (const QString &id : ids) {
        if (placed.contains(id))
            continue;
        placed.insert(id);
        m_ids << id;
        SelectableRow *row = m_rows.value(id);
        m_layout->addWidget(row);
        if (row->isHidden())
            showAtWidth(row, width);
    }
    if (m_placeholder) {
        if (m_ids.isEmpty())
            m_layout->addWidget(m_placeholder);
        m_placeholder->setVisible(m_ids.isEmpty());
    }
    addStretch();
}

void SelectableList::setSelectedId(const std::optional<QString> &id, bool animate)
{
    // The program's own change: it neither emits selectionMoved nor scrolls to the row.
    select(id, animate, false);
}

void SelectableList::select(const std::optional<QString> &id, bool animate, bool byUser)
{
    // An id without a row counts as no selection, so m_selected always names a row that exists.
    const std::optional<QString> target = id && m_rows.contains(*id) ? id : std::nullopt;
    // Choosing the selected row again sends no signal and no accessibility event; the rows are
    // only brought up to date.
    if (target == m_selected) {
        restate(false);
        return;
    }
    m_selected = target;
    restate(animate);
    if (!m_selected)
        return;
    SelectableRow *row = m_rows.value(*m_selected);
    notifySelection(row);
    if (byUser) {
        if (m_follow)
            reveal(*m_selected);
        Q_EMIT selectionMoved(*m_selected);
    }
}

void SelectableList::notifySelection(SelectableRow *row)
{
    if (!QAccessible::isActive() || !row)
        return;
    QAccessibleEvent selection(row, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    // The real focus is on the list, so the row is announced as focused only while the list has
    // it.
    if (hasFocus()) {
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void SelectableList::restate(bool animate)
{
    // An empty optional equals no key, so with nothing selected or hovered the flags are false for
    // every row.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        it.value()->setState(m_selected == it.key(), m_hovered == it.key(), animate);
    placeFocusRing();
}

void SelectableList::moveSelection(int step)
{
    if (m_ids.isEmpty())
        return;
    const qsizetype at = m_selected ? m_ids.indexOf(*m_selected) : -1;
    // With nothing selected, at is -1, so Down gives 0 and Up gives -2, clamped to 0: both pick
    // the first row. On the last of five rows, Down gives 5, clamped to 4, and select then finds
    // no change.
    const qsizetype next = std::clamp<qsizetype>(at + step, 0, m_ids.size() - 1);
    select(m_ids.at(next), Motion::motionOK(), true);
}

// Reports the activation without touching the selection; a listener that wants the row selected
// has to call setSelectedId.
void SelectableList::activate(const QString &id)
{
    if (!m_rows.contains(id))
        return;
    Q_EMIT activated(id);
}

// Selects a row and gives the list the focus, returning false with nothing changed when the row is
// unknown or the list cannot take focus. The selection comes first so that focusInEvent announces
// the right row.
bool SelectableList::focusRow(const QString &id)
{
    if (!m_rows.contains(id) || !isVisible() || !isEnabled() || focusPolicy() == Qt::NoFocus)
        return false;
    select(id, false, false);
    // Given as a window gives it back: the row is revealed below, not the whole list (which would scroll a page
    // whose list is taller than its view to the list's top first).
    const bool keyboard = window()->testAttribute(Qt::WA_KeyboardFocusChange);
    setFocus(Qt::ActiveWindowFocusReason);
    // This has to follow setFocus: focusInEvent does not count the window reason as keyboard focus
    // and would clear the flag again.
    m_keyboardFocus = keyboard;
    placeFocusRing();
    // With Qt's margin round the row, as the keyboard's focus is followed on every page.
    PageShell::reveal(m_rows.value(id));
    // Reveals once more after pending events, as a layout still due may move the row. It is
    // skipped if the focus or the selection has moved on meanwhile.
    QTimer::singleShot(0, this, [this, id] {
        if (hasFocus() && m_selected == id)
            PageShell::reveal(m_rows.value(id));
    });
    return true;
}

// Returns true for the keys the list owns even when they change nothing, such as Down on the last
// row, so they do not travel on to a parent that might scroll.
bool SelectableList::handleKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Up: moveSelection(-1); return true;
    case Qt::Key_Down: moveSelection(1); return true;
    case Qt::Key_Home:
        if (!m_ids.isEmpty())
            select(m_ids.first(), Motion::motionOK(), true);
        return true;
    case Qt::Key_End:
        if (!m_ids.isEmpty())
            select(m_ids.last(), Motion::motionOK(), true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_selected)
            activate(*m_selected);
        return true;
    default: return false;
    }
}

void SelectableList::setKeyboardFocusable(bool focusable)
{
    // Without a focus policy the ring stays hidden, focusRow refuses, and the rows are no longer
    // reported as focusable.
    setFocusPolicy(focusable ? Qt::TabFocus : Qt::NoFocus);
    placeFocusRing();
}

void SelectableList::setPlaceholder(QWidget *placeholder)
{
    if (m_placeholder == placeholder)
        return;
    if (m_placeholder) {
        m_layout->removeWidget(m_placeholder);
        // The list owns its placeholder and disposes of the old one when another takes its place.
        m_placeholder->deleteLater();
    }
    m_placeholder = placeholder;
    if (placeholder) {
        placeholder->setParent(this);
        placeholder->hide();
    }
    setIds(m_ids);
}

void SelectableList::setRowSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void SelectableList::setMargins(const QMargins &margins)
{
    m_layout->setContentsMargins(margins);
}

bool SelectableList::showsFocusRing() const
{
    return m_ring->isVisible();
}

void SelectableList::placeFocusRing()
{
    SelectableRow *row = m_selected ? m_rows.value(*m_selected) : nullptr;
    const bool show = hasFocus() && focusPolicy() != Qt::NoFocus && m_keyboardFocus;
    if (!show) {
        m_ring->hide();
        return;
    }
    // With nothing selected the ring goes round the whole list, so the focus is still seen.
    const QRect target = row ? row->geometry() : rect();
    // A selected row that has no size yet would give an empty ring, so the whole list is outlined
    // until the row is placed.
    m_ring->setGeometry(target.isValid() && !target.isEmpty() ? target : rect());
    m_ring->show();
    // Rows made after the ring are stacked above it as later siblings, so it is raised each time
    // it is shown.
    m_ring->raise();
    m_ring->update();
}

// Scrolls the nearest enclosing scroll area just far enough to show the row, with no margin;
// without such an area it does nothing.
void SelectableList::reveal(const QString &id)
{
    SelectableRow *row = m_rows.value(id);
    if (!row)
        return;
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            scroll->ensureWidgetVisible(row, 0, 0);
            return;
        }
    }
}

// A leave clears the hover only if it comes from the hovered row. If the pointer enters B before A
// reports its leave, B stays hovered.
void SelectableList::rowHovered(SelectableRow *row, bool inside)
{
    const std::optional<QString> before = m_hovered;
    if (inside)
        m_hovered = row->id();
    else if (m_hovered == row->id())
        m_hovered.reset();
    if (before == m_hovered)
        return;
    restate(false);
    Q_EMIT hoverChanged(m_hovered);
}

void SelectableList::keyPressEvent(QKeyEvent *event)
{
    // Combinations with Ctrl, Alt or Meta are passed on without reaching handleKey, leaving them
    // to shortcuts; Shift alone is still handled here.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || !handleKey(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_keyboardFocus = true; // the user is on the keyboard now: show where it is
    placeFocusRing();
}

void SelectableList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The ring shows for focus the keyboard brought (Tab, a shortcut) or once a key is pressed here, not for
    // focus a click or the program placed.
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    placeFocusRing();
    if (m_selected)
        notifySelection(m_rows.value(*m_selected));
}

void SelectableList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_keyboardFocus = false;
    placeFocusRing();
}

void SelectableList::resizeEvent(QResizeEvent *event)
{
    // With nothing selected the ring surrounds the whole list, so it has to follow the list's own
    // size.
    QWidget::resizeEvent(event);
    placeFocusRing();
}

bool SelectableList::eventFilter(QObject *watched, QEvent *event)
{
    // The layout may move or resize the selected row long after the last restate, and this keeps
    // the ring on it. The event is only observed, so the row still receives it.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_selected
        && watched == m_rows.value(*m_selected))
        placeFocusRing();
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvanta

#include "moc_SelectableList.cpp"
