/*
 * Hides the two IPO views behind plain QWidget pointers, so the Research page can build and focus
 * them without their headers.
 */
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

bool focusSavedIpo(QWidget *surface, const QString &offeringID)
{
    // Null or a widget of another class casts to null, which the next line answers with false.
    auto *list = qobject_cast<IpoListView *>(surface);
    return list && list->focusSaved(offeringID);
}

QWidget *makeIpoDossierPage(AppState &app, const QString &offeringID, QWidget *parent)
{
    auto *page = new IpoDossierView(app, offeringID, parent);
    page->setObjectName(QStringLiteral("page.ipoDossier"));
    return page;
}

} // namespace quorvanta
