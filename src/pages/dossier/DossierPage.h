#pragma once

#include <QString>

class QWidget;

namespace quorvanta {

class AppState;

// Builds the page of the dossier of one subject, for the Research page's stack.
QWidget *makeDossierPage(AppState &app, const QString &subject, QWidget *parent);

} // namespace quorvanta
