#pragma once

#include <QWidget>

class QPushButton;

namespace quorvanta {

class Chip;
class DossierDetailView;

// The user-supplied marker chip and the buttons that open the three data sheets of a dossier.
class DataRequestRow final : public QWidget
{
    Q_OBJECT
public:
    DataRequestRow(DossierDetailView &page, QWidget *parent);
    void refresh();

private:
    DossierDetailView &m_page;
    Chip *m_marker;
    QPushButton *m_supply;
};

} // namespace quorvanta
