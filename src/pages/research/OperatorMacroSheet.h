#pragma once

#include "model/StatementsIngestResult.h"
#include "pages/research/OperatorSheet.h"

#include <qcoro/qcorotask.h>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace quorvanta {

class AppState;

// The macro drivers no provider can fetch, typed by the operator with the host, document and date they were
// read on and the pasted source passage; the core checks every number against that passage.
class OperatorMacroSheet final : public OperatorSheet
{
    Q_OBJECT
public:
    OperatorMacroSheet(AppState &app, QString subject, QWidget *parent = nullptr);

    struct RowWidgets
    {
        QWidget *row;
        QComboBox *driver;
        QLineEdit *value;
        QPushButton *remove;
    };
    const QList<RowWidgets> &rows() const { return m_rows; }
    void addRow();
    void removeRow(QWidget *row);
    QLineEdit *hostField() const { return m_host; }
    QLineEdit *labelField() const { return m_label; }
    QPlainTextEdit *sourceText() const { return m_source; }
    QDateEdit *asOfField() const { return m_asOf; }
    QPushButton *saveButton() const { return m_save; }
    void save();

private:
    QCoro::Task<> submit(MacroSheetRequest request);
    void syncRemoveButtons();
    void showResult(const MacroSheetResult &result);

    AppState &m_app;
    QString m_subject;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<RowWidgets> m_rows;
    QLineEdit *m_host = nullptr;
    QDateEdit *m_asOf = nullptr;
    QLineEdit *m_label = nullptr;
    QPlainTextEdit *m_source = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace quorvanta
