#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace quorvanta {

class AppState;

// The pages of neighbouring libraries that the Research page hosts; an empty one shows its scaffold.
struct ResearchPageHooks
{
    // The IPO surface of the hub, shown in IPO mode.
    std::function<QWidget *(AppState &, QWidget *parent)> ipoSurface;
    // The page of one dossier, pushed on the Research page's stack for an open subject.
    std::function<QWidget *(AppState &, const QString &subject, QWidget *parent)> dossierPage;
    // The page of one IPO dossier, pushed on the same stack for an open offering.
    std::function<QWidget *(AppState &, const QString &offeringID, QWidget *parent)> ipoDossierPage;
    // Puts the focus on the row of an offering in the IPO surface that `ipoSurface` made, in view; false when it
    // shows none.
    std::function<bool(QWidget *surface, const QString &offeringID)> focusIpoRow;
};

// Builds the Research page of the root navigation.
QWidget *makeResearchPage(AppState &app, ResearchPageHooks hooks, QWidget *parent);

// The research intake's sheets for one subject, which the dossier page presents too (the application hands
// them over). Each is a window-modal dialog the caller opens.
QDialog *makeBriefSheet(AppState &app, const QString &subject, QWidget *parent);
QDialog *makeResearchInputsSheet(AppState &app, const QString &subject, QWidget *parent);
QDialog *makeStatementsSheet(AppState &app, const QString &subject, QWidget *parent);
QDialog *makeMacroSheet(AppState &app, const QString &subject, QWidget *parent);

} // namespace quorvanta
