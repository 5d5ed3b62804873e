#pragma once

#include "model/ResearchStage.h"

#include <QWidget>

class QLabel;

namespace quorvanta {

class StageRail;

// One dossier of the research list: subject, exchange, compact stage rail, the user-supplied marker and the
// status pill. Clicking it (or Return/Space while focused) emits activated. Updated in place by setDossier.
class DossierCard final : public QWidget
{
    Q_OBJECT
public:
    explicit DossierCard(QWidget *parent = nullptr);
    // Returns whether anything changed.
    bool setDossier(const ResearchDossier &dossier, bool running);
    const ResearchDossier &dossier() const { return m_dossier; }
    bool isHovered() const { return m_hover; }
    StageRail *rail() const { return m_rail; }
    QLabel *pillLabel() const { return m_pill; }
    // How often the card's contents were rebuilt (a benchmark counts this).
    int rebuilds() const { return m_rebuilds; }

Q_SIGNALS:
    void activated(const QString &subject);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ResearchDossier m_dossier;
    bool m_running = false;
    bool m_initialised = false;
    bool m_hover = false;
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
