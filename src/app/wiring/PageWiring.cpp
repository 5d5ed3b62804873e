/*
 * Hands the shell the functions that make its pages and hosted views, so the navigation needs to
 * know only a NavItem and a parent. Most of what is set here is a closure that runs later, when a
 * view is wanted. Those closures hold plain pointers to the state and the account, so both must
 * outlive the options and every copy of them.
 */
#include "app/wiring/PageWiring.h"

#include "pages/chat/ChatPage.h"
#include "pages/dossier/DossierPage.h"
#include "pages/ipo/IpoPages.h"
#include "pages/news/NewsPage.h"
#include "pages/news/NewsPreferences.h"
#include "pages/portfolio/PortfolioPage.h"
#include "pages/research/ResearchPage.h"
#include "pages/settings/SettingsPage.h"
#include "pages/settings/SettingsPanes.h"
#include "pages/voice/VoiceViews.h"
#include "state/AppState.h"
#include "voice/desktop/DesktopVoiceServices.h"

namespace quorvanta {

void wirePages(AppState &app, AuthManager &auth, MainWindow::Options &options)
{
    // Pointers, so that the closures below can capture them by value; capturing by reference would
    // leave them tied to this function's parameters.
    AppState *state = &app;
    AuthManager *account = &auth;
    NewsPreferences::setStore(&app.defaults());
    // The dossier page presents the research intake's sheets for its subject.
    setDossierSheets({makeBriefSheet, makeResearchInputsSheet, makeStatementsSheet, makeMacroSheet});
    options.extras.profileOnboarding = [state](QWidget *parent) { return makeProfileQuestionnaire(*state, false, parent); };
    options.pages = [state, account](NavItem item, QWidget *parent) -> QWidget * {
        switch (item) {
        case NavItem::chat: return makeChatPage(*state, parent);
        case NavItem::portfolio: return makePortfolioPage(*state, parent);
        case NavItem::research: {
            // The research page receives the IPO and dossier factories through these hooks, made
            // anew for each page.
            ResearchPageHooks hooks;
            hooks.ipoSurface = makeIpoSurface;
            hooks.dossierPage = makeDossierPage;
            hooks.ipoDossierPage = makeIpoDossierPage;
            hooks.focusIpoRow = focusSavedIpo;
            return makeResearchPage(*state, std::move(hooks), parent);
        }
        case NavItem::news: return makeNewsPage(*state, parent);
        case NavItem::settings: return makeSettingsPage(*state, *account, parent);
        }
        // Reached only for a value outside the cases above.
        return nullptr;
    };
    // Voice mode hears, captures and speaks through the desktop's services.
    app.setVoiceServices([] { return desktopVoiceServices(); });
    options.extras.voiceButton = [state](QWidget *parent) { return makeVoiceButton(*state, parent); };
    options.extras.voicePanel = [state](QWidget *parent) { return makeVoicePanel(*state, parent); };
}

} // namespace quorvanta
