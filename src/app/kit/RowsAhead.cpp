#include "app/kit/RowsAhead.h"

#include "app/kit/SelectableList.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace quorvanta {

RowsAhead::RowsAhead(QWidget *list, Rows rows, int first, int perTurn)
    : QObject(list), m_list(list), m_rows(std::move(rows)), m_first(first), m_perTurn(perTurn)
{
    setObjectName(QStringLiteral("rowsAhead"));
    list->installEventFilter(this);
}

void RowsAhead::start()
{
    m_filling = ++m_generation;
    watchView();
    fillToView(); // a list scrolled far down shows its rows there at once
    scheduleTurn();
}

void RowsAhead::stop()
{
    m_filling = 0;
}

void RowsAhead::scheduleTurn()
{
    if (!filling() || m_turnFor == m_filling)
        return;
    m_turnFor = m_filling;
    QTimer::singleShot(0, this, [this, filling = m_filling] { turn(filling); });
}

void RowsAhead::turn(quint64 filling)
{
    if (m_turnFor == filling)
        m_turnFor = 0;
    if (m_filling != filling)
        return; // a newer list took over, or every row is made
    // Rows more than a screen below the view wait until it moves towards them.
    if (!wantsMore() || !make(m_perTurn))
        return;
    scheduleTurn();
}

bool RowsAhead::make(int count)
{
    const bool left = m_rows.make(count);
    if (!left)
        m_filling = 0;
    return left;
}

bool RowsAhead::wantsMore() const
{
    if (!m_view || !m_view->isAncestorOf(m_list))
        return true;
    if (!m_list->isVisible())
        return false; // made as it shows, at the width it is placed at then
    const QWidget *viewport = m_view->viewport();
    const int viewBottom = m_list->mapFrom(viewport, QPoint(0, viewport->height())).y();
    return m_rows.madeHeight() < viewBottom + viewport->height();
}

void RowsAhead::fillToView()
{
    if (!m_view)
        return; // outside a scroll area every row comes in the batches
    while (filling() && wantsMore()) {
        if (!make(m_first))
            break;
    }
}

void RowsAhead::watchView()
{
    QScrollArea *view = nullptr;
    for (QWidget *w = m_list->parentWidget(); w && !view; w = w->parentWidget())
        view = qobject_cast<QScrollArea *>(w);
    if (view == m_view)
        return;
    if (m_view) {
        m_view->viewport()->removeEventFilter(this);
        disconnect(m_view->verticalScrollBar(), nullptr, this, nullptr);
    }
    m_view = view;
    if (!view)
        return;
    view->viewport()->installEventFilter(this);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowsAhead::fillToView);
}

void RowsAhead::keepRoom(QWidget *list, int madeHeight, qsizetype made, qsizetype all, int spacing)
{
    const qint64 room = made > 0 && all > made ? (qint64(madeHeight) + spacing) * (all - made) / made : 0;
    list->setMinimumHeight(room > 0 ? int(madeHeight + room) : 0);
}

bool RowsAhead::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_view && watched == m_view->viewport()) {
        fillToView();
    } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && watched == m_list) {
        if (event->type() == QEvent::Show)
            watchView();
        fillToView();
    } else if (auto *selectable = qobject_cast<SelectableList *>(m_list);
               selectable && event->type() == QEvent::KeyPress && watched == m_list && filling()) {
        // The keyboard reaches every row: End goes to the last one, Down never stops at the last row made.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_End) {
            while (make(m_perTurn)) {
            }
        } else if (key == Qt::Key_Down) {
            const QStringList shown = selectable->ids();
            const qsizetype at = selectable->selectedId() ? shown.indexOf(*selectable->selectedId()) : -1;
            if (at + 1 >= shown.size() - 1)
                make(m_first);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvanta

#include "moc_RowsAhead.cpp"
