#pragma once

class QWidget;

namespace quorvanta {

class AppState;
class AuthManager;

// What every pane of the settings page reads and calls.
struct SettingsContext
{
    AppState &app;
    AuthManager &auth;
};

// The panes of the settings page; the page builds the selected one afresh on every switch.
QWidget *makeAccountPane(const SettingsContext &context, QWidget *parent);     // account/
QWidget *makeModelsPane(const SettingsContext &context, QWidget *parent);      // models/
QWidget *makeKeysPane(const SettingsContext &context, QWidget *parent);        // keys/
QWidget *makeConnectionsForm(const SettingsContext &context, QWidget *parent); // connections/
QWidget *makePreferencesForm(const SettingsContext &context, QWidget *parent); // preferences/
QWidget *makeSupportPane(const SettingsContext &context, QWidget *parent);     // support/

// The research-profile questionnaire: afresh after first-run setup and from Preferences, or editing the stored
// profile; shown in a sheet by its caller.
QWidget *makeProfileQuestionnaire(AppState &app, bool editing, QWidget *parent); // preferences/

} // namespace quorvanta
