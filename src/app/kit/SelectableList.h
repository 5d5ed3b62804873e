#pragma once

// How pages follow: every list whose rows the user can choose (the sidebar's pages, the palette's commands, a
// page's dossiers, holdings, news items, findings) is a SelectableList of SelectableRow subclasses, never a
// column of bare clickable frames.
// - A row subclass draws its own look from isSelected() / isHovered() in stateChanged(), and sets its
//   accessible name to what a sighted user reads on it (its title, then any status worth hearing). A screen
//   reader then meets a list of list items, each with a selected state and an activate action.
// - The list re-uses its rows by id: setIds() keeps the widget of every id that stays, builds rows only for new
//   ids and deletes the rows of ids that went, so a poll that changes one value updates one row in place
//   (rowAs<T>(id) reaches the row to update). Lists of hundreds of rows use a model and view instead; the same
//   accessibility and keyboard rules hold there.
// - The keyboard: the list is one Tab stop (unless the page drives it from a search field, then
//   setKeyboardFocusable(false) and forward the arrows with handleKey()); Up/Down/Home/End move the selection,
//   Return activates the selected row, and the list draws a visible ring round the selected row while the
//   keyboard is in use there (not after a click).
//   selectionMoved() reports a move by the user, activated() a click, Return or an assistive activate.
// - Focus: a page that opens puts the focus on its first control (a field, or its list); titled fields and
//   pickers get their title label as buddy (QLabel::setBuddy) and the same text as accessible name; icon-only
//   buttons get an accessible name; spinners (kit Spinner) carry a name saying what is loading.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QLayout;

namespace quorvanta {

class SelectableList;

// Shows `row`, a new child of a visible column `width` wide, at that width and the height it asks for there: a
// widget shown at its default size lays itself out for that size, then again once its column places it. Only the
// width and height a column would give it; a column that gives it another size still places it again.
void showAtWidth(QWidget *row, int width);

// One row of a SelectableList, identified by a stable id. Subclasses lay out their content and restyle it in
// stateChanged(). The whole row is the hit area: a click activates it, the pointer over it makes it hovered.
class SelectableRow : public QWidget
{
    Q_OBJECT
public:
    explicit SelectableRow(QString id, QWidget *parent = nullptr);

    QString id() const { return m_id; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    SelectableList *list() const { return m_list; }

protected:
    // The row's selected or hovered state changed; `animate` says whether the change may be animated (the
    // user made it and motion is allowed). The default repaints.
    virtual void stateChanged(bool animate);

    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class SelectableList;
    void setState(bool selected, bool hovered, bool animate);

    QString m_id;
    QPointer<SelectableList> m_list;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_initialised = false;
};

// A vertical list of choosable rows with one selected row at most (see the comment at the top of this file).
// Place it in a QScrollArea when it can outgrow its room.
class SelectableList final : public QWidget
{
    Q_OBJECT
public:
    // Builds the row for an id; the list owns it.
    using RowFactory = std::function<SelectableRow *(const QString &id, QWidget *parent)>;

    explicit SelectableList(RowFactory factory, QWidget *parent = nullptr);
    // Rows placed by `arrangement` (a layout of the caller's, which the list takes) instead of one column: a
    // grid of cards, say. The rows keep their reading order for the keyboard and assistive technology.
    SelectableList(RowFactory factory, QLayout *arrangement, QWidget *parent);

    // The rows in this order, re-using the row of every id already shown. The selection stays when its id does,
    // else it becomes none.
    void setIds(const QStringList &ids);
    QStringList ids() const { return m_ids; }
    int count() const { return int(m_ids.size()); }
    SelectableRow *row(const QString &id) const;
    template <class Row>
    Row *rowAs(const QString &id) const
    {
        return static_cast<Row *>(row(id));
    }

    std::optional<QString> selectedId() const { return m_selected; }
    // Sets the selection from the program: no selectionMoved(). An id the list lacks selects nothing.
    void setSelectedId(const std::optional<QString> &id, bool animate = false);
    std::optional<QString> hoveredId() const { return m_hovered; }

    // Moves the selection by `step` rows, clamped to the first and last (no wrap); with nothing selected
    // either direction selects the first row. Reports selectionMoved() when the selection changed.
    void moveSelection(int step);
    // Activates the row of `id` (as a click would).
    void activate(const QString &id);
    // Selects the row of `id` and gives the list the focus there, with the row scrolled into view (now and once the
    // list has its layout): where the user comes back to after leaving from that row. The ring shows while the
    // window is led by the keyboard. False when the list has no such row or cannot take the focus.
    bool focusRow(const QString &id);

    // Up, Down, Home, End move the selection, Return and Enter activate it (when the list has rows); true when
    // the key was one of these, whether or not anything changed.
    bool handleKey(const QKeyEvent &event);

    // Whether the list is a Tab stop of its own (default true).
    void setKeyboardFocusable(bool focusable);
    // Whether a move by the user scrolls an enclosing scroll area to show the selected row (default true).
    void setFollowsSelection(bool follow) { m_follow = follow; }

    // Shown in place of the rows while there are none (the list owns it); nullptr shows nothing.
    void setPlaceholder(QWidget *placeholder);
    QWidget *placeholder() const { return m_placeholder; }
    // Space between rows and round them.
    void setRowSpacing(int spacing);
    void setMargins(const QMargins &margins);

    // Whether the focus ring is drawn now: the list has the focus, and the keyboard brought it there or has been
    // used in it since.
    bool showsFocusRing() const;

Q_SIGNALS:
    // The user moved the selection (keyboard, or an assistive technology's select).
    void selectionMoved(const QString &id);
    // A row was clicked, or activated with Return or by an assistive technology.
    void activated(const QString &id);
    // The pointer entered a row, or left the last one (nullopt).
    void hoverChanged(const std::optional<QString> &id);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SelectableRow;
    void rowHovered(SelectableRow *row, bool inside);
    void select(const std::optional<QString> &id, bool animate, bool byUser);
    void restate(bool animate);
    void placeFocusRing();
    void addStretch();
    SelectableRow *makeRow(const QString &id);
    // Whether `ids` are the shown ids with new ones after them.
    bool appendsRows(const QStringList &ids) const;
    // Puts the rows of `ids` in the layout in this order, making the new ones (shown `width` wide when not 0) and
    // dropping those gone.
    void placeRows(const QStringList &ids, int width);
    // The width of a row of the list as placed now; 0 when it is not a column on screen placed before.
    int rowWidth() const;
    void reveal(const QString &id);
    void notifySelection(SelectableRow *row);

    RowFactory m_factory;
    QLayout *m_layout;
    QStringList m_ids;
    QHash<QString, SelectableRow *> m_rows;
    std::optional<QString> m_selected;
    std::optional<QString> m_hovered;
    QPointer<QWidget> m_placeholder;
    QWidget *m_ring;
    bool m_follow = true;
    bool m_keyboardFocus = false;
};

} // namespace quorvanta
