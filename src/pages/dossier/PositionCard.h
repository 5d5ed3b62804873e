#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quorvanta {

class DossierDetailView;

// "Your position": the holding beside the recent price range and the fair-value range Stage 6 filed.
class PositionCard final : public QWidget
{
    Q_OBJECT
public:
    PositionCard(DossierDetailView &page, QWidget *parent);
    // False when no holding matches the subject (the card is hidden).
    bool refresh();

private:
    DossierDetailView &m_page;
    QVBoxLayout *m_column;
    QString m_shownKey;
};

} // namespace quorvanta
