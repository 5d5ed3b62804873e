#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace quorvanta {

class AppState;

// Builds the page of the dossier of one subject, for the Research page's stack.
QWidget *makeDossierPage(AppState &app, const QString &subject, QWidget *parent);

// The data sheets a dossier page presents (decision brief, research inputs, statements, macro) belong to the
// research intake; the application registers their factories once, before any dossier page is made. A sheet
// without a factory is not offered.
struct DossierSheets
{
    std::function<QDialog *(AppState &, const QString &subject, QWidget *parent)> brief;
    std::function<QDialog *(AppState &, const QString &subject, QWidget *parent)> inputs;
    std::function<QDialog *(AppState &, const QString &subject, QWidget *parent)> statements;
    std::function<QDialog *(AppState &, const QString &subject, QWidget *parent)> macro;
};
void setDossierSheets(DossierSheets sheets);

} // namespace quorvanta
