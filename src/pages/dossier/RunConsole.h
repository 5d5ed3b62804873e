#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quorvanta {

class DossierDetailView;
class StageRail;

// The stage rail and, under it, the run's status row: working with Stop, stopped with Start or Resume, or the
// error of a closed dossier's last run with Retry audit.
class RunConsole final : public QWidget
{
    Q_OBJECT
public:
    RunConsole(DossierDetailView &page, QWidget *parent);
    void refresh();

    StageRail *rail() const { return m_rail; }

private:
    DossierDetailView &m_page;
    StageRail *m_rail;
    QString m_railKey;
    QVBoxLayout *m_statusPlace;
    QString m_shownKey;
};

} // namespace quorvanta
