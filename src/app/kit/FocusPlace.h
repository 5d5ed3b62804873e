#pragma once

// The user's place when a control goes off or out of sight under the focus. Qt hands the focus of a control that
// is disabled or hidden along the Tab chain: out of the control's group, through whatever follows on the page
// (which scrolls to each) and on to the sidebar. A control that goes off while it works (a button showing its
// spinner, a field saving, a switch waiting for its answer) goes through here instead: the focus stays where the
// control stands, and goes back to the control when it comes back.

class QWidget;

namespace quorvanta::FocusPlace {

// Turns `control` on or off. Going off with the focus in it, it hands the focus to `heir` when given and able to
// take it (the control taking its place, say Stop for Run); else the place is kept: a mark over where the control
// stands (or stood) takes the focus, drawn as the focus ring round that place whenever the control would show its
// own (AppStyle::showsFocusRing), read by a screen reader as the control (its role and name, unavailable), and
// standing in the Tab order where the control does, so Tab and Shift+Tab go on to what follows and precedes it. The
// page does not scroll to it. An heir that is shown but off has the mark stand for it instead. Coming back on while
// its mark still has the focus, the control takes the focus back; a control whose place is kept that goes out of
// sight later hands the place to its heir the same way.
void setEnabled(QWidget *control, bool enabled, QWidget *heir = nullptr);

// The same for a control (or a part holding controls) that hides and shows. A part going out of sight with the
// place of a control in it kept has the mark stand for that control still, where the part stood; the part back,
// the place is kept where the control stands, until the control takes the focus back.
void setVisible(QWidget *control, bool visible, QWidget *heir = nullptr);

// Puts the focus on `control`; while it is off or hidden, the mark keeps its place until it comes back.
void focus(QWidget *control);

// Keeps the place of `control`, which goes with the contents of `part` as the part makes them again: the mark takes
// the focus over where the control stands, inside `part` (which stays), and is read as the control even once the
// control is gone. The part's new contents give the focus on to a control; until then, or until the user moves on,
// the mark keeps the place. A mark that holds the focus for `control` already goes on standing for it. Returns the
// mark, else nullptr (the part cannot hold the focus).
QWidget *keep(QWidget *control, QWidget *part);

// Takes `mark` away once the focus has gone on from it: Qt tells of no change of focus in a window that is not active.
void letGo(QWidget *mark);

// The mark holding the focus for a control that is off now, else nullptr.
QWidget *holder();

// The control the mark stands for, else nullptr.
QWidget *heldFor();

} // namespace quorvanta::FocusPlace
