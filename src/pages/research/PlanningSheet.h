#pragma once

#include "control/BridgeClient.h"
#include "model/ValuationResponse.h"
#include "pages/research/ResearchWidgets.h"

#include <QMap>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace quorvanta {

class AppState;

// The position calculators: the core's planning operations with only the inputs each takes, posted to the
// core, whose arithmetic comes back as rows. A typed number that is not a finite number is marked on its
// field and nothing is sent.
class PlanningSheet final : public research::Sheet
{
    Q_OBJECT
public:
    PlanningSheet(AppState &app, QWidget *parent = nullptr);

    QComboBox *opPicker() const { return m_picker; }
    QLineEdit *field(const QString &id) const { return m_fields.value(id); }
    QCheckBox *liteToggle() const { return m_lite; }
    QPushButton *computeButton() const { return m_compute; }
    const std::optional<PlanningResult> &result() const { return m_result; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<PlanningCatalog> &catalog() const { return m_catalog; }
    void selectOp(const QString &id);
    void compute();

private:
    QCoro::Task<> loadCatalog();
    QCoro::Task<> runCompute(QString op, QJsonObject body);
    void syncPicker();
    void syncFields();
    void syncResult();

    AppState &m_app;
    QString m_op = QStringLiteral("reconcile_size");
    QComboBox *m_picker = nullptr;
    QLabel *m_note = nullptr;
    QMap<QString, QLineEdit *> m_fields;
    QMap<QString, QWidget *> m_fieldBoxes;
    QCheckBox *m_lite = nullptr;
    QWidget *m_liteBlock = nullptr;
    QCheckBox *m_averaging = nullptr;
    QWidget *m_others = nullptr;
    QLabel *m_othersList = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_resultPanel = nullptr;
    QVBoxLayout *m_resultLayout = nullptr;
    QPushButton *m_compute = nullptr;
    bool m_busy = false;
    std::optional<PlanningResult> m_result;
    std::optional<QString> m_errorMessage;
    std::optional<PlanningCatalog> m_catalog;
};

} // namespace quorvanta
