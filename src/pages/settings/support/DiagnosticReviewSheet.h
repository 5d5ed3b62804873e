#pragma once

#include "core/Diagnostics.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvanta {

// The sheet that shows a diagnostic report in full before anything is saved: its reference, counts and size,
// every line of its text, and Close, Copy, Save file… and the save-and-mail button.
class DiagnosticReviewSheet final : public QDialog
{
    Q_OBJECT
public:
    DiagnosticReviewSheet(const Diagnostics::Report &report, QWidget *parent);

    QPlainTextEdit *textView() const { return m_text; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *saveAndMailButton() const { return m_saveAndMail; }
    QPushButton *closeButton() const { return m_close; }
    // "Copied" for 2 s after a copy.
    void setCopied(bool copied);

Q_SIGNALS:
    void copyRequested();
    // thenMail: the save-and-mail button.
    void saveRequested(bool thenMail);

private:
    QPlainTextEdit *m_text;
    QPushButton *m_close;
    QPushButton *m_copy;
    QPushButton *m_save;
    QPushButton *m_saveAndMail;
};

} // namespace quorvanta
