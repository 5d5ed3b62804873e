#pragma once

// A sheet kept for its next opening (its text, its last answer) that still leaves the window list once it closes:
// a hidden window stays among the application's top-level windows, where a screen reader lists it as an empty
// window. Closing lets its native window go; the next opening makes a new one.

#include <QDialog>

class QHideEvent;

namespace quorvanta {

// Opens `sheet` (a sheet, a confirmation) window-modal over its window. However it closes (a button, Escape, the
// window's close button), the focus goes back to `opener`, the control whose action opened it: named here, as a
// screen reader's press action opens a sheet without the focus going to the control. Without an opener (a
// command, the application itself opened it), to what had the focus under the sheet as it opened. An opener that
// is off or hidden by then has its group hold the focus for it until it comes back (FocusPlace).
void openSheet(QDialog *sheet, QWidget *opener);

class SheetDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void hideEvent(QHideEvent *event) override;
};

} // namespace quorvanta
