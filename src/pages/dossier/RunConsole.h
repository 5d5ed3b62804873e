#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quorvanta {

class DossierDetailView;

// The stage rail and, under it, the run's status row: working with Stop, stopped with Start or Resume, or the
// error of a closed dossier's last run with Retry audit.
class RunConsole final : public QWidget
{
    Q_OBJECT
public:
    RunConsole(DossierDetailView &page, QWidget *parent);
    void refresh();

    // Where the stage rail goes.
    QVBoxLayout *railPlace() const { return m_railPlace; }

private:
    DossierDetailView &m_page;
    QVBoxLayout *m_railPlace;
    QVBoxLayout *m_statusPlace;
    QString m_shownKey;
};

} // namespace quorvanta
