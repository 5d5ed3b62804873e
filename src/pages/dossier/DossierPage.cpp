#include "pages/dossier/DossierPage.h"

#include "app/kit/PageShell.h"

namespace quorvanta {

QWidget *makeDossierPage(AppState &, const QString &subject, QWidget *parent)
{
    auto *page = new PageShell(subject, std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.dossier"));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace quorvanta
