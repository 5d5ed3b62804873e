#pragma once

#include "app/kit/SelectableList.h"
#include "model/ResearchStage.h"

#include <QWidget>

class QLabel;

namespace quorvanta {

class StageRail;

// One dossier of the research list: subject, exchange, compact stage rail, the user-supplied marker and the
// status pill; one row of the research list (a click or Return opens it). Updated in place by setDossier.
class DossierCard final : public SelectableRow
{
    Q_OBJECT
public:
    explicit DossierCard(const QString &id, QWidget *parent = nullptr);
    // Returns whether anything changed.
    bool setDossier(const ResearchDossier &dossier, bool running);
    const ResearchDossier &dossier() const { return m_dossier; }
    StageRail *rail() const { return m_rail; }
    QLabel *pillLabel() const { return m_pill; }
    // How often the card's contents were rebuilt (a benchmark counts this).
    int rebuilds() const { return m_rebuilds; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ResearchDossier m_dossier;
    bool m_running = false;
    bool m_initialised = false;
    int m_rebuilds = 0;
    QLabel *m_subject = nullptr;
    QLabel *m_exchange = nullptr;
    StageRail *m_rail = nullptr;
    QLabel *m_marker = nullptr;
    QWidget *m_pillBox = nullptr;
    QWidget *m_pillDot = nullptr;
    QLabel *m_pill = nullptr;
};

} // namespace quorvanta
