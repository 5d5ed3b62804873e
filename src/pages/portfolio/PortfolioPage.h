#pragma once

class QWidget;

namespace quorvanta {

class AppState;

// Builds the portfolio page of the root navigation.
QWidget *makePortfolioPage(AppState &app, QWidget *parent);

} // namespace quorvanta
