#pragma once

#include <model/ResearchVerdict.h>

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace quorvanta {

// "Verdict": the core's computed verdict as it delivered it: scorecard, weights, hard flags, the quality
// split, pros, cons, red flags and the three scenarios.
class VerdictCard final : public QWidget
{
    Q_OBJECT
public:
    explicit VerdictCard(QWidget *parent);
    void showVerdict(const VerdictComputed &verdict);

private:
    QVBoxLayout *m_column;
    std::optional<VerdictComputed> m_shown;
};

} // namespace quorvanta
