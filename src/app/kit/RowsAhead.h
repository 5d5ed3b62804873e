#pragma once

// A long list's rows made a screen ahead of what its scroll area shows. The rows of the first screens are made at
// once, the others in batches on the next turns of the event loop while they stay within a screen below the view,
// and the rest as the area scrolls or grows towards them (in the same turn, before the moved view is drawn: Tab
// to a control below the view scrolls it there) or as the keyboard walks on in a selectable list (End makes every
// row, Down never stops at the last row made). Outside a scroll area every row comes in the batches. The list's
// owner makes the rows; this decides when.

#include <QObject>
#include <QPointer>

#include <functional>

class QScrollArea;

namespace quorvanta {

class RowsAhead final : public QObject
{
    Q_OBJECT
public:
    struct Rows
    {
        // Makes up to `count` more rows after those made; true while rows are left to make.
        std::function<bool(int count)> make;
        // The height from the list's top to the bottom of the rows made, as the list is placed now.
        std::function<int()> madeHeight;
    };
    // `first` rows at a time while the made rows fall short of the view, `perTurn` on each later turn. The helper
    // is a child of `list`: a SelectableList, or any widget whose rows are made from its top down.
    RowsAhead(QWidget *list, Rows rows, int first, int perTurn);

    // Rows are left to make: those within a screen below the view now, then a batch a turn while they stay in
    // that reach. A list replaced while it was filling starts again.
    void start();
    // Every row is made, or the list was replaced by one made whole.
    void stop();
    // Whether rows are left to make.
    bool filling() const { return m_filling != 0; }
    // Whether rows are being made on the coming turns without the view moving.
    bool making() const { return m_turnFor != 0 && m_turnFor == m_filling; }

    // Keeps the room of the rows not made yet below the `made` of `all`, as `list`'s least height: each row as
    // tall as the made ones on average, `spacing` between two; none once every row is made. The page's length and
    // its scroll bar then stay put while the rows are made.
    static void keepRoom(QWidget *list, int madeHeight, qsizetype made, qsizetype all, int spacing = 0);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void turn(quint64 filling);
    void scheduleTurn();
    bool make(int count);
    // Whether the rows made end above a screen below what the scroll area shows (always, outside one).
    bool wantsMore() const;
    // Makes rows, at once, until they reach a screen below what the scroll area shows.
    void fillToView();
    // Follows the enclosing scroll area's scrolling and size.
    void watchView();

    QWidget *m_list;
    Rows m_rows;
    int m_first;
    int m_perTurn;
    QPointer<QScrollArea> m_view;
    quint64 m_generation = 0;
    quint64 m_filling = 0; // the generation whose rows are still being made, 0 once all are
    quint64 m_turnFor = 0; // the generation a turn is queued for, 0 when none is
};

} // namespace quorvanta
