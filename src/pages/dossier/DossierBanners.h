#pragma once

#include <QWidget>

class QVBoxLayout;

namespace quorvanta {

class DossierDetailView;

// The fast-kill banner, the missing-brief prompt and the Lite Path banner, each under its own condition.
class DossierBanners final : public QWidget
{
    Q_OBJECT
public:
    DossierBanners(DossierDetailView &page, QWidget *parent);
    void refresh();

private:
    DossierDetailView &m_page;
    QVBoxLayout *m_column;
    QString m_shownKey;
};

} // namespace quorvanta
