#include "pages/ipo/IpoPages.h"

#include "pages/ipo/IpoDossierView.h"
#include "pages/ipo/IpoListView.h"

namespace quorvanta {

QWidget *makeIpoSurface(AppState &app, QWidget *parent)
{
    auto *page = new IpoListView(app, parent);
    page->setObjectName(QStringLiteral("page.ipo"));
    return page;
}

QWidget *makeIpoDossierPage(AppState &app, const QString &offeringID, QWidget *parent)
{
    auto *page = new IpoDossierView(app, offeringID, parent);
    page->setObjectName(QStringLiteral("page.ipoDossier"));
    return page;
}

} // namespace quorvanta
