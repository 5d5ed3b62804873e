#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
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
    // The working row while it shows, and its status line: a run's next turn rewrites the line in it.
    QPointer<QWidget> m_runningRow;
    QPointer<QLabel> m_runningText;
};

} // namespace quorvanta
