#pragma once

class QWidget;

namespace quorvanta {

class AppState;

// Builds the news page of the root navigation.
QWidget *makeNewsPage(AppState &app, QWidget *parent);

} // namespace quorvanta
