#pragma once

// The state's fields of set-up, navigation and the panels (AppState::shell()).

#include "state/NavItem.h"
#include "state/SettingsPane.h"

namespace quorvanta {

struct ShellFields
{
    bool needsSetup = true;
    NavItem selection = NavItem::portfolio;
    SettingsPane settingsPane = SettingsPane::account;
    double uiZoom = 1.0;
    bool showPalette = false;
    bool showProfileOnboarding = false;
    bool voiceOpen = false;
};

} // namespace quorvanta
