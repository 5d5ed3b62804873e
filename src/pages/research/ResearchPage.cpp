/*
 * Builds the Research page and its four sheets behind plain QWidget and QDialog pointers, so a
 * caller needs only ResearchPage.h and not the concrete classes. Each function allocates one
 * object on the heap, hands it the given parent and returns it unshown; showing a sheet is left to
 * the caller.
 */
#include "pages/research/ResearchPage.h"

#include "pages/research/BriefSheet.h"
#include "pages/research/OperatorMacroSheet.h"
#include "pages/research/OperatorStatementsSheet.h"
#include "pages/research/ResearchInputsSheet.h"
#include "pages/research/ResearchNavigator.h"

namespace quorvanta {

QWidget *makeResearchPage(AppState &app, ResearchPageHooks hooks, QWidget *parent)
{
    return new ResearchNavigator(app, std::move(hooks), parent);
}

QDialog *makeBriefSheet(AppState &app, const QString &subject, QWidget *parent)
{
    return new BriefSheet(app, subject, parent);
}

QDialog *makeResearchInputsSheet(AppState &app, const QString &subject, QWidget *parent)
{
    return new ResearchInputsSheet(app, subject, parent);
}

QDialog *makeStatementsSheet(AppState &app, const QString &subject, QWidget *parent)
{
    return new OperatorStatementsSheet(app, subject, parent);
}

QDialog *makeMacroSheet(AppState &app, const QString &subject, QWidget *parent)
{
    return new OperatorMacroSheet(app, subject, parent);
}

} // namespace quorvanta
