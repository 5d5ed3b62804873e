#pragma once

class QWidget;

namespace quorvanta {

class AppState;

// Builds the settings page of the root navigation.
QWidget *makeSettingsPage(AppState &app, QWidget *parent);

} // namespace quorvanta
