#pragma once

class QDialog;
class QLabel;
class QWidget;

namespace quorvanta {

class AppState;

// The research-profile questionnaire in a window-modal sheet of at least 560 × 640 over the presenter's window.
// The sheet deletes itself when it closes; `outcomeNote` (may be null) receives the outcome of a save or delete
// that ends after the sheet closed. The focus goes back to `opener` when it closes (else to what had it).
QDialog *openProfileSheet(AppState &app, bool editing, QWidget *presenter, QLabel *outcomeNote,
                          QWidget *opener = nullptr);

} // namespace quorvanta
