/*
 * Gives a screen reader a tree three levels deep: the list, its rows and, under an error turn, a
 * Retry button. install() hands Qt a factory that builds the list's interface; the list makes row
 * interfaces when asked for them, and a row makes its button the same way. Rows and buttons are
 * registered with QAccessible and kept by id, so their owner looks them up through Qt's cache and
 * deletes them by id. A reader's item numbers and the model's rows differ by firstRow(), so code
 * that goes from one to the other has to apply it.
 */
#include "pages/chat/ChatTranscriptAccessible.h"

#include "pages/chat/ChatRowDelegate.h"
#include "pages/chat/ChatTranscriptModel.h"
#include "pages/chat/ChatView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace quorvanta::ChatTranscriptAccessible {

using namespace Qt::Literals::StringLiterals;

namespace {

// With no model, or a model of another class, the cast gives null and the answer is false, so
// firstRow() is 0 and no row is left out.
bool loadOlderOffersNothing(const ChatTranscriptView &view)
{
    const auto *model = qobject_cast<const ChatTranscriptModel *>(view.model());
    return model && model->rowCount() > 0 && model->loadOlder() == ChatTranscriptModel::LoadOlder::none;
}

// The first row a reader meets: the load-older row only while it offers something.
int firstRow(const ChatTranscriptView &view)
{
    return loadOlderOffersNothing(view) ? 1 : 0;
}

QRect onScreen(const ChatTranscriptView &view, const QRectF &inViewport)
{
    const QRect r = inViewport.toAlignedRect();
    return {view.viewport()->mapToGlobal(r.topLeft()), r.size()};
}

// The kind is tested first because other rows give an empty value for TurnRoleRole, which toInt()
// turns into 0 and which would then be read as whatever role has that number.
bool isError(const QModelIndex &index)
{
    return ChatTranscriptModel::Kind(index.data(ChatTranscriptModel::KindRole).toInt()) == ChatTranscriptModel::Kind::turn
           && ChatTurn::Role(index.data(ChatTranscriptModel::TurnRoleRole).toInt()) == ChatTurn::Role::error;
}

// The model answers LoadOlderRole alike on all its rows, so without the test of the kind every
// turn would count as pressable while the button shows. The spinner state offers nothing to press.
bool offersLoadOlder(const QModelIndex &index)
{
    return ChatTranscriptModel::Kind(index.data(ChatTranscriptModel::KindRole).toInt())
               == ChatTranscriptModel::Kind::loadOlder
           && ChatTranscriptModel::LoadOlder(index.data(ChatTranscriptModel::LoadOlderRole).toInt())
                  == ChatTranscriptModel::LoadOlder::button;
}

// What the interfaces below share: the view and the row they stand for, followed as rows come and go.
class RowPart : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowPart(ChatTranscriptView *view, const QModelIndex &index) : m_view(view), m_index(index) {}

    QPersistentModelIndex index() const { return m_index; }

    // A reader may hold an interface longer than its row lives. The view pointer clears itself
    // when the view goes, and the index turns invalid when its row is removed or the model is
    // reset, so methods that use the view ask this first.
    bool isValid() const override { return m_view && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    void setText(QAccessible::Text, const QString &) override {}
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the second base has to come before the pointer becomes void *, or the caller
        // would get the address of the whole object instead of its action part.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QRect rowRect() const { return isValid() ? m_view->visualRect(m_index) : QRect(); }
    bool shown() const { return isValid() && rowRect().intersects(m_view->viewport()->rect()); }

    QPointer<ChatTranscriptView> m_view;
    QPersistentModelIndex m_index;
};

// The Retry button an error row draws.
class RetryAccessible final : public RowPart
{
public:
    RetryAccessible(ChatTranscriptView *view, const QModelIndex &index, QAccessible::Id row)
        : RowPart(view, index), m_row(row)
    {
    }

    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // The row is looked up by id, so a row interface already deleted gives null here and not a
    // dangling pointer.
    QAccessibleInterface *parent() const override { return QAccessible::accessibleInterface(m_row); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? u"Retry"_s : QString(); }
    QRect rect() const override
    {
        // The place comes from the delegate, worked out from the row's current rectangle, so it
        // follows scrolling and new layouts. A dead row or another delegate gives an empty
        // rectangle.
        const auto *delegate = isValid() ? qobject_cast<ChatRowDelegate *>(m_view->itemDelegate()) : nullptr;
        return delegate ? onScreen(*m_view, delegate->retryRect(rowRect(), m_index)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invalid = !isValid();
        s.offscreen = !shown();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name != pressAction() || !isValid())
            return;
        // Emits the delegate's own signal, so whatever is connected to retryClicked() runs for a
        // reader's press too.
        if (auto *delegate = qobject_cast<ChatRowDelegate *>(m_view->itemDelegate()))
            Q_EMIT delegate->retryClicked();
    }

private:
    QAccessible::Id m_row;
};

// One row of the list.
class RowAccessible final : public RowPart
{
public:
    using RowPart::RowPart;
    ~RowAccessible() override
    {
        // The cache holds the button under its id, so it is deleted by id together with its row.
        // An id of 0 means no button was ever asked for.
        if (m_retry && QCoreApplication::instance())
            QAccessible::deleteAccessibleInterface(m_retry);
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *retry = retryButton();
        return retry && retry->rect().contains(x, y) ? retry : nullptr;
    }
    QAccessibleInterface *parent() const override { return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr; }
    QAccessibleInterface *child(int i) const override { return i == 0 ? retryButton() : nullptr; }
    int childCount() const override { return retryButton() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Without the test for null, a null child would equal the null retryButton() of an
        // ordinary row and be reported as child 0.
        return child && child == retryButton() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return m_index.data(Qt::AccessibleTextRole).toString();
        if (t == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    QRect rect() const override { return isValid() ? onScreen(*m_view, rowRect()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // Returns early because the lines below use m_view, which may be null once the row is
        // invalid.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.offscreen = !shown();
        s.focused = m_view->hasFocus() && m_view->currentIndex() == m_index;
        return s;
    }
    // Pressing the row does what Return on it does.
    QStringList actionNames() const override
    {
        return isValid() && (isError(m_index) || offersLoadOlder(m_index)) ? QStringList{pressAction()} : QStringList();
    }
    void doAction(const QString &name) override
    {
        // An invalid row has no actions, so this test also guarantees a live view for the signal.
        if (name == pressAction() && !actionNames().isEmpty())
            Q_EMIT m_view->activated(m_index);
    }

private:
    QAccessibleInterface *retryButton() const
    {
        if (!isValid() || !isError(m_index))
            return nullptr;
        if (!m_retry) {
            // uniqueId() takes a pointer to non-const, while this runs from const getters. It
            // gives the row's id, registering the row first if it has none yet.
            auto *self = const_cast<RowAccessible *>(this);
            m_retry = QAccessible::registerAccessibleInterface(
                new RetryAccessible(m_view, m_index, QAccessible::uniqueId(self)));
        }
        return QAccessible::accessibleInterface(m_retry);
    }

    mutable QAccessible::Id m_retry = 0;
};

// The list itself. The base class answers for the widget as a whole; the overrides make the
// children the model's rows instead of the view's child widgets.
class TranscriptAccessible final : public QAccessibleWidget
{
public:
    explicit TranscriptAccessible(ChatTranscriptView *view) : QAccessibleWidget(view, QAccessible::List) {}
    ~TranscriptAccessible() override
    {
        if (!QCoreApplication::instance())
            return; // the application's end: the cache deletes what is left
        for (QAccessible::Id id : m_rows)
            QAccessible::deleteAccessibleInterface(id);
    }

    // The cast holds because factory() makes this interface for a ChatTranscriptView and nothing
    // else.
    ChatTranscriptView *view() const { return static_cast<ChatTranscriptView *>(widget()); }

    int childCount() const override
    {
        const QAbstractItemModel *model = view()->model();
        // With three turns and nothing older to load the model has 4 rows, firstRow() is 1 and the
        // reader meets 3 items; once the load-older button shows, it meets 4.
        return model ? std::max(0, model->rowCount() - firstRow(*view())) : 0;
    }
    QAccessibleInterface *child(int i) const override
    {
        const QAbstractItemModel *model = view()->model();
        if (!model || i < 0 || i >= childCount())
            return nullptr;
        return rowInterface(model->index(i + firstRow(*view()), 0));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Any interface may be passed in, a Retry button included, so the type is checked at run
        // time and a stranger gets -1.
        const auto *row = dynamic_cast<const RowAccessible *>(child);
        return row && row->isValid() ? itemOf(*view(), row->index()) : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        // Empty space gives an invalid index and the blank load-older row lies before firstRow();
        // itemOf() answers -1 for both, so neither becomes a child.
        return itemOf(*view(), index) >= 0 ? rowInterface(index) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        if (!view()->hasFocus() || itemOf(*view(), current) < 0)
            return nullptr;
        return rowInterface(current);
    }

private:
    // The row's interface, made once and kept while its row lives.
    QAccessibleInterface *rowInterface(const QModelIndex &index) const
    {
        QAccessibleInterface *found = nullptr;
        // One pass both finds the row and clears out ids whose interface is gone or whose row has
        // died, so m_rows does not grow with rows that were removed or reset. It runs to the end
        // even after a match, to finish the clearing.
        std::erase_if(m_rows, [&](QAccessible::Id id) {
            auto *row = static_cast<RowAccessible *>(QAccessible::accessibleInterface(id));
            if (!row || !row->isValid()) {
                if (row)
                    QAccessible::deleteAccessibleInterface(id);
                return true;
            }
            if (row->index() == index)
                found = row;
            return false;
        });
        if (found)
            return found;
        auto *row = new RowAccessible(view(), index);
        // Registering hands the interface to Qt's cache; from here on it is deleted through its
        // id, not with delete.
        m_rows.push_back(QAccessible::registerAccessibleInterface(row));
        return row;
    }

    mutable std::vector<QAccessible::Id> m_rows;
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    if (className == QLatin1String("quorvanta::ChatTranscriptView") && object && object->isWidgetType())
        return new TranscriptAccessible(static_cast<ChatTranscriptView *>(object));
    // Null tells Qt that this factory has nothing for the class, and it goes on looking elsewhere.
    return nullptr;
}

} // namespace

void install()
{
    QAccessible::installFactory(factory); // a factory installed again is kept once
}

int itemOf(const ChatTranscriptView &view, const QModelIndex &index)
{
    // While row 0 is left out, row 3 is item 2 and row 0 gives -1; while it offers something, row
    // 3 is item 3.
    if (!index.isValid() || index.model() != view.model() || index.row() < firstRow(view))
        return -1;
    return index.row() - firstRow(view);
}

} // namespace quorvanta::ChatTranscriptAccessible
