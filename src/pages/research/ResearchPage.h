#pragma once

#include <QString>

#include <functional>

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
};

// Builds the Research page of the root navigation.
QWidget *makeResearchPage(AppState &app, ResearchPageHooks hooks, QWidget *parent);

} // namespace quorvanta
