#pragma once

#include <QWidget>

class QBoxLayout;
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
    // As narrow as the marker or the widest button: a narrower row puts the buttons under the marker.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The buttons beside the marker where both fit, else under it.
    void arrange();

    DossierDetailView &m_page;
    QBoxLayout *m_row;
    Chip *m_marker;
    QWidget *m_buttons;
    QPushButton *m_supply;
};

} // namespace quorvanta
