#pragma once

#include "model/StatementsIngestResult.h"
#include "pages/research/OperatorSheet.h"

#include <qcoro/qcorotask.h>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace quorvanta {

class AppState;

// Financial statements typed as CSV for one subject: previewed as a dry run, then written exactly as
// previewed. Conflicts with stored vendor figures are skipped unless the user ticks the overwrite box, which
// is sent only while the preview that shows it is on screen.
class OperatorStatementsSheet final : public OperatorSheet
{
    Q_OBJECT
public:
    OperatorStatementsSheet(AppState &app, QString subject, QWidget *parent = nullptr);

    QPlainTextEdit *csvEditor() const { return m_csv; }
    QLineEdit *labelField() const { return m_label; }
    QLineEdit *exchangeField() const { return m_exchange; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *writeButton() const { return m_write; }
    QCheckBox *overwriteBox() const { return m_overwrite; }
    bool previewIsCurrent() const;
    // Whether the conflicts block (and its checkbox) is on screen.
    bool conflictsShown() const;
    void run(bool dryRun);

private:
    QCoro::Task<> send(StatementsIngestRequest request);
    void sync();
    void rebuildCard();
    void fillCard();

    AppState &m_app;
    QString m_subject;
    QPlainTextEdit *m_csv = nullptr;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_exchange = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_write = nullptr;
    QCheckBox *m_overwrite = nullptr;
    std::optional<StatementsIngestResult> m_previewResult;
    std::optional<QString> m_previewedText;
    std::optional<StatementsIngestResult> m_written;
    enum class Card { none, preview, write };
    Card m_card = Card::none;
    bool m_resultsChanged = false;
};

} // namespace quorvanta
