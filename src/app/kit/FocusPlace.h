#pragma once

// The user's place when a control goes off or out of sight under the focus. Qt hands the focus of a control that
// is disabled or hidden along the Tab chain: out of the control's group, through whatever follows on the page
// (which scrolls to each) and on to the sidebar. A control that goes off while it works (a button showing its
// spinner, a field saving, a switch waiting for its answer) goes through here instead: the focus stays in its group,
// where it is, and goes back to the control when it comes back.

class QWidget;

namespace quorvanta::FocusPlace {

// Turns `control` on or off. Going off with the focus in it, it hands the focus to `heir` when given and able to
// take it (the control taking its place, say Stop for Run), else to the group that holds it (its parent widget:
// no Tab stop, Tab goes on from there; the page does not scroll to it), named for the control while it holds the
// place. Coming back on while its group still holds the focus for it, the control takes the focus back.
void setEnabled(QWidget *control, bool enabled, QWidget *heir = nullptr);

// The same for a control that hides and shows.
void setVisible(QWidget *control, bool visible, QWidget *heir = nullptr);

// Puts the focus on `control`; while it is off or hidden, its group holds the focus for it until it comes back.
void focus(QWidget *control);

// The group holding the focus for a control that is off now, else nullptr.
QWidget *holder();

} // namespace quorvanta::FocusPlace
