#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvanta {

class Spinner;
class DossierDetailView;

// The pinned bar at the top of the dossier page: the subject, then Audit, Export and Restart.
class ActionBar final : public QWidget
{
    Q_OBJECT
public:
    ActionBar(DossierDetailView &page, QWidget *parent);
    void refresh();

private:
    DossierDetailView &m_page;
    QLabel *m_title;
    QPushButton *m_audit;
    Spinner *m_auditBusy;
    QPushButton *m_export;
    QPushButton *m_restart;
    Spinner *m_restartBusy;
};

} // namespace quorvanta
