#pragma once

#include <app/kit/PickedUpload.h>

#include <QDialog>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPlainTextEdit;

namespace quorvanta {

class AppState;

class ActionButton;
class ValidatedFilePicker;

// The CSV import sheet: a file chosen through the kit's checked picker or typed CSV text goes to the core, which
// replaces the manual holdings with it. It parses nothing. The sheet keeps its text, file and outcome while it is
// closed; the form that owns it opens it again.
class CsvImportSheet final : public QDialog
{
    Q_OBJECT
public:
    explicit CsvImportSheet(AppState &app, QWidget *parent = nullptr);

    // Clears the last outcome and shows the sheet.
    // Opens the sheet from `opener`, which takes the focus back when it closes.
    void present(QWidget *opener);

    // What Import sends now: the chosen file's text when it decodes, else the typed text.
    QString importText() const;
    const std::optional<QString> &message() const { return m_message; }

    ValidatedFilePicker *picker() const { return m_picker; }
    QPlainTextEdit *editor() const { return m_editor; }
    QWidget *previewBox() const { return m_previewBox; }
    QLabel *previewLabel() const { return m_preview; }
    QLabel *fileErrorLabel() const { return m_fileError; }
    QLabel *messageLabel() const { return m_messageLabel; }
    ActionButton *importButton() const { return m_import; }
    ActionButton *cancelButton() const { return m_cancel; }

    // The Import button's work, awaitable by tests.
    QCoro::Task<> runImport();

Q_SIGNALS:
    void messageChanged();

private:
    void fileChosen();
    // `partial`: the import skipped rows, told in the warning colour.
    void setMessage(const std::optional<QString> &message, bool partial = false);
    void refreshEnabled();

    AppState &m_app;
    ValidatedFilePicker *m_picker;
    std::optional<QString> m_fileText; // the chosen file's whole text, when it decodes
    bool m_fileRefused = false;        // the last file chosen was refused as not UTF-8 text
    QWidget *m_previewBox;
    QLabel *m_preview;
    QLabel *m_fileError;
    QPlainTextEdit *m_editor;
    QLabel *m_messageLabel;
    std::optional<QString> m_message;
    ActionButton *m_cancel;
    ActionButton *m_import;
};

} // namespace quorvanta
