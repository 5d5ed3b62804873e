#pragma once

#include "app/kit/SheetDialog.h"

class QLabel;
class QPlainTextEdit;

namespace quorvanta {

class ActionButton;

// The CSV import sheet: the pasted text (kept when the sheet is cancelled), the core's header hint, the last
// import's success message, this attempt's error, Cancel and Import. It parses nothing; the page sends the
// text to the core.
class ImportSheet final : public SheetDialog
{
    Q_OBJECT

public:
    explicit ImportSheet(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // The success message of the last import (none hides it); `partial`: it skipped rows, told in the warning colour.
    void setSuccessMessage(const std::optional<QString> &message, bool partial = false);
    // This attempt's failure (none hides it).
    void setError(const std::optional<QString> &message);
    void setBusy(bool busy);

    QPlainTextEdit *editor() const { return m_editor; }
    ActionButton *importButton() const { return m_import; }
    ActionButton *cancelButton() const { return m_cancel; }
    QLabel *successLabel() const { return m_success; }
    QLabel *errorLabel() const { return m_error; }

Q_SIGNALS:
    void importRequested(const QString &csv);

private:
    void updateEnabled();

    QPlainTextEdit *m_editor;
    QLabel *m_success;
    QLabel *m_error;
    ActionButton *m_cancel;
    ActionButton *m_import;
    bool m_busy = false;
};

} // namespace quorvanta
