#pragma once

#include <QString>

class QWidget;

namespace quorvanta {

class AppState;

// Builds the IPO surface of the Research page (the IPO list and discovery).
QWidget *makeIpoSurface(AppState &app, QWidget *parent);
// Puts the focus on the saved row of an offering in a surface `makeIpoSurface` built, in view; false when it has none.
bool focusSavedIpo(QWidget *surface, const QString &offeringID);
// Builds the page of one IPO dossier, for the Research page's stack.
QWidget *makeIpoDossierPage(AppState &app, const QString &offeringID, QWidget *parent);

} // namespace quorvanta
