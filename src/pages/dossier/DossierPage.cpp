/*
 * Holds one process-wide set of sheet factories and copies it into the options of each page it
 * builds, so a later registration does not reach pages that already exist.
 */
#include "pages/dossier/DossierPage.h"

#include "pages/dossier/DossierDetailView.h"

namespace quorvanta {

namespace {

DossierSheets &registeredSheets()
{
    static DossierSheets sheets;
    return sheets;
}

} // namespace

void setDossierSheets(DossierSheets sheets)
{
    registeredSheets() = std::move(sheets);
}

QWidget *makeDossierPage(AppState &app, const QString &subject, QWidget *parent)
{
    DossierDetailView::Options options;
    const DossierSheets &sheets = registeredSheets();
    // Filled by position: the order must match the fields of DossierSheetFactories.
    options.sheets = {sheets.brief, sheets.inputs, sheets.statements, sheets.macro};
    return new DossierDetailView(app, subject, std::move(options), parent);
}

} // namespace quorvanta
