#pragma once

#include <model/ResearchAdvanceResponse.h>

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quorvanta {

// "Final cross-stage audit": one audit reply, its issues or findings, or why it did not complete.
class AuditCard final : public QWidget
{
    Q_OBJECT
public:
    explicit AuditCard(QWidget *parent);
    void showAudit(const ResearchAuditResponse &audit);

private:
    QVBoxLayout *m_column;
    std::optional<ResearchAuditResponse> m_shown;
};

} // namespace quorvanta
