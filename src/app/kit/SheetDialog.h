#pragma once

// A sheet kept for its next opening (its text, its last answer) that still leaves the window list once it closes:
// a hidden window stays among the application's top-level windows, where a screen reader lists it as an empty
// window. Closing lets its native window go; the next opening makes a new one.

#include <QDialog>

class QHideEvent;

namespace quorvanta {

class SheetDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void hideEvent(QHideEvent *event) override;
};

} // namespace quorvanta
