#pragma once

#include "app/shell/MainWindow.h"

namespace quorvanta {

class AppState;
class AuthManager;

// Fills the root navigation's page factory and hosted views with the application's pages.
void wirePages(AppState &app, AuthManager &auth, MainWindow::Options &options);

} // namespace quorvanta
