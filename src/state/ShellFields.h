#pragma once

// The state's fields of set-up, navigation and the panels (AppState::shell()).

#include "core/SettingsWriteFailure.h"
#include "state/NavItem.h"
#include "state/SettingsPane.h"

#include <optional>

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
    // Why the user defaults could not be written the last time; none once a write went well.
    std::optional<SettingsWriteFailure> settingsWriteFailure;
};

} // namespace quorvanta
