#pragma once

class QWidget;

namespace quorvanta {

class AppState;
class AuthManager;

// Builds the settings page of the root navigation.
QWidget *makeSettingsPage(AppState &app, AuthManager &auth, QWidget *parent);

} // namespace quorvanta
