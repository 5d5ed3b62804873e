#include "pages/research/ResearchPage.h"

#include "pages/research/ResearchNavigator.h"

namespace quorvanta {

QWidget *makeResearchPage(AppState &app, ResearchPageHooks hooks, QWidget *parent)
{
    return new ResearchNavigator(app, std::move(hooks), parent);
}

} // namespace quorvanta
