#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quorvanta {

class DossierDetailView;

// "Core valuation": the valuation screens the core computes for the subject, fetched by the page.
class ValuationCard final : public QWidget
{
    Q_OBJECT
public:
    ValuationCard(DossierDetailView &page, QWidget *parent);
    void refresh();

private:
    DossierDetailView &m_page;
    QWidget *m_contents = nullptr; // what the card shows under its header, made again as the fetch goes
    QVBoxLayout *m_body;
    QString m_shownKey;
};

} // namespace quorvanta
