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

namespace quorvanta::KeptPlace {

// Whether the widget, or an ancestor of it below `root`, was hidden by a call (replaced content waiting for its
// deletion, a control shown only in some states), not merely not shown yet: a part made a moment ago and not yet
// shown counts as showing what it will show.
bool hiddenOnPurpose(const QWidget *widget, const QWidget *root);

// Everything the widget and the widgets in it show a reader, in a form two of them can be compared by: each one's
// kind, object name, texts, accessible name and description, tool tip, state and value; what is hidden on purpose
// is left out. A part made again from a refresh that gives the same text shows the same.
QString shownText(const QWidget *root);

// Puts `fresh` where `old` is in the layout that holds it and shows it as `old` was. A focus inside `old` goes to
// the control at the same place in `fresh` (the same object names, and the same positions among like-named
// siblings, down from the part), else to the control nearest its place in reading order there, else to the
// nearest control beside the part. `old` is deleted on a later turn (it may be the sender of what caused this).
void replace(QWidget *old, QWidget *fresh);

// Takes `old` out of the page as `replace` does, handing a focus inside it to the nearest control beside it.
void remove(QWidget *old);

// Makes `content` all that `host` shows, in the host's layout, keeping the place as `Remaking` does; none: the host
// hides, a focus in it going to the nearest control beside it first. The old contents are deleted on a later turn.
void setContent(QWidget *host, QWidget *content);

// One step of a control's place below a part: its kind and object name, and its position among its shown siblings
// of that kind and name.
struct Step
{
    QByteArray kind;
    QString name;
    qsizetype index = 0;
};

// Keeps the focus of a part that makes its contents again (empties its layout and fills it anew): made before the
// old contents go, it takes a focus inside them onto the part itself, so that Qt does not pass it along the Tab
// chain (out of the page, scrolling it on its way) as the old control hides; at its end it hands it on as `replace`
// does, to the control at the same place among the new contents or the nearest one. New contents that have no
// control to take it but still show something (a fetch under way where a Retry stood) leave it with FocusPlace's
// mark over the control's place in the part, seen as the focus ring and read as the control it stands for, until
// the part is made again with a control there or the user moves on; a part left showing nothing hands it to the
// nearest control beside it, as `remove` does.
class Remaking
{
public:
    explicit Remaking(QWidget *part);
    // The same for the part that `layout` lays out, which it empties: the widgets in it are hidden at once and
    // deleted on a later turn (one may be the sender of what caused this), the layouts in it deleted; those in
    // `kept` are only taken out, for the caller to put back or hide. A focus elsewhere in the part stays where it is.
    explicit Remaking(QLayout *layout, const QList<QWidget *> &kept = {});
    ~Remaking();
    Remaking(const Remaking &) = delete;
    Remaking &operator=(const Remaking &) = delete;

private:
    void hold(QWidget *focus);

    QPointer<QWidget> m_part;
    QPointer<QLayout> m_layout; // the part's contents made again, where only they are
    QList<Step> m_place;
    qsizetype m_index = -1;
    QPointer<QWidget> m_control; // the control the focus was on, going with the old contents
    QPointer<QWidget> m_mark;    // FocusPlace's mark keeping the place from the part's last making
    bool m_held = false;
};

} // namespace quorvanta::KeptPlace
