#pragma once

// What a page that remakes a part of itself at a refresh keeps of the user's place: the part stays on screen
// where the remade one shows the same, and a part that is swapped hands the focus it holds to the same control
// in the new part (else the nearest one there, else the nearest one beside it: never past the page, to the
// sidebar), without scrolling. The page's scroll position stays, as nothing is taken out of the page before its
// successor stands in its place.

#include <QLayout>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;

namespace quorvanta::KeptPlace {

// Keeps the user's place in every page's scroll area from now on (every page's frame asks for it): the focused
// control, else the first item in view once the page is scrolled, stays where it stands in the view when content
// above it opens, closes, arrives or goes; the user scrolling, or the page scrolling a control into view, sets the
// place anew. A control that takes the focus from the kit in another's place (a part made again) keeps that place.
void keepPlacesInView();

// A scroll area that keeps its own place (a transcript resting at its newest turn): content moving in it moves it.
void keepsItsOwnPlace(QScrollArea *area);

// Whether the widget, or an ancestor of it below `root`, was hidden by a call (replaced content waiting for its
// deletion, a control shown only in some states), not merely not shown yet: a part made a moment ago and not yet
// shown counts as showing what it will show.
bool hiddenOnPurpose(const QWidget *widget, const QWidget *root);

// Everything the widget and the widgets in it show a reader, in a form two of them can be compared by: each one's
// kind, object name, texts, accessible name and description, tool tip, state and value; what is hidden on purpose
// is left out. A part made again from a refresh that gives the same text shows the same.
QString shownText(const QWidget *root);

// One step of a control's place below a part: its kind and object name, and its position among its shown siblings
// of that kind and name.
struct Step
{
    QByteArray kind;
    QString name;
    qsizetype index = 0;
};

// The steps from `root` down to `widget` (siblings hidden on purpose are not counted: the old contents of a part
// made again stay its children, hidden, until they are deleted).
QList<Step> placeOf(const QWidget *widget, const QWidget *root);
// The widget at `place` below `root`, the same steps counted the same way (none: no such widget is shown there).
QWidget *atPlace(QWidget *root, const QList<Step> &place);

// The one way a page changes a part of itself and keeps the user's place: made before the change with the part that
// changes, it ends with it. What goes is hidden at once and deleted on a later turn (it may be the sender of what
// caused the change), so nothing is taken out of the page before what follows stands in its place. A focus on a
// control that goes waits on FocusPlace's mark over the control's place (so that Qt does not pass it along the Tab
// chain, scrolling the page on its way) and at the end goes, without scrolling, to:
//  1. the same control among what came in its place (the same object names and positions among like-named
//     siblings, down from the part), else the control at the same position among the new controls;
//  2. where the new contents show something but have no control (a fetch under way where a Retry stood): the mark,
//     seen as the focus ring and read as the control it stands for, until the part is made again with a control
//     there or the user moves on;
//  3. where nothing stands there any more: the nearest control beside it, never past the page.
// The control keeps its place in the view as well: the page's scroll areas keep the one that takes the focus where
// the control stood (see keepPlacesInView), and a scroll area of the new contents' own brings it into its view.
class Remaking
{
public:
    explicit Remaking(QWidget *part);
    ~Remaking();
    Remaking(const Remaking &) = delete;
    Remaking &operator=(const Remaking &) = delete;

    // Empties `layout` (the part's own where none is given), a layout of the part: the widgets in it go, the layouts
    // in it are deleted; those in `kept` are only taken out, for the caller to put back or hide. A focus elsewhere in
    // the part stays where it is. New contents go in the layout after this.
    Remaking &empty(QLayout *layout = nullptr, const QList<QWidget *> &kept = {});
    // Puts `fresh` where `old` (the part, or a widget in it) stands, in the layout that holds it, shown as `old` was;
    // none: takes `old` out. The focus goes by the rules above, from `old` to `fresh`, else beside.
    Remaking &put(QWidget *old, QWidget *fresh);
    // Makes `content` all that the part shows, in its layout; none: the part hides once the focus has gone beside it.
    Remaking &fill(QWidget *content);
    // A focus on a control that does not come back goes to the control of that object name among the new contents
    // (a line's Save and Cancel to the button that opens the line again) instead of the one at its position.
    Remaking &handTo(const QString &objectName);

private:
    void hold(QWidget *focus, QWidget *from);

    QPointer<QWidget> m_part;
    QPointer<QWidget> m_from;  // what the focus went with: the part, or the widget `put` took out
    QPointer<QWidget> m_fresh; // what came in its place
    QPointer<QLayout> m_layout; // the layout emptied, whose new contents alone take the focus
    QList<Step> m_place;
    qsizetype m_index = -1;
    QPointer<QWidget> m_mark; // FocusPlace's mark keeping the place while the part changes
    QString m_heirName;
    bool m_put = false;
    std::optional<bool> m_shown; // the part shown or hidden at the end
};

} // namespace quorvanta::KeptPlace
