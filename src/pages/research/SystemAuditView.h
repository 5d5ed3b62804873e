#pragma once

#include "model/CalibrationResponse.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;

// The read-only system audit: the calibration report of the stored verdicts (by conviction band, the
// margin-of-safety split, screen health) and one subject's checklist. A reply that reports a failure, and a
// failed later run, say so; the checklist names the subject it belongs to.
class SystemAuditView final : public QWidget
{
    Q_OBJECT
public:
    explicit SystemAuditView(AppState &app, QWidget *parent = nullptr);

    QPushButton *runButton() const { return m_run; }
    QPushButton *answerButton() const { return m_answer; }
    QLineEdit *subjectField() const { return m_subject; }
    QCoro::Task<> runCalibration();
    QCoro::Task<> loadChecklist();
    const std::optional<CalibrationResponse> &calibration() const { return m_calibration; }
    const std::optional<QString> &calibrationError() const { return m_calibrationError; }
    const std::optional<ChecklistResponse> &checklist() const { return m_checklist; }
    const std::optional<QString> &checklistError() const { return m_checklistError; }
    const QString &checklistFor() const { return m_checklistFor; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void syncButtons();
    void rebuildCalibration();
    void rebuildChecklist();

    AppState &m_app;
    QPushButton *m_run = nullptr;
    QPushButton *m_answer = nullptr;
    QLineEdit *m_subject = nullptr;
    QVBoxLayout *m_calibrationBody = nullptr;
    QVBoxLayout *m_checklistBody = nullptr;
    std::optional<CalibrationResponse> m_calibration;
    std::optional<QString> m_calibrationError;
    bool m_busyCalibration = false;
    std::optional<ChecklistResponse> m_checklist;
    QString m_checklistFor;
    std::optional<QString> m_checklistError;
    bool m_busyChecklist = false;
};

} // namespace quorvanta
