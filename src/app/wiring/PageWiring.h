#pragma once

#include "app/shell/MainWindow.h"

namespace quorvanta {

class AppState;

// Fills the root navigation's page factory and hosted views with the application's pages.
void wirePages(AppState &app, MainWindow::Options &options);

} // namespace quorvanta
