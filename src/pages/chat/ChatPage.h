#pragma once

class QWidget;

namespace quorvanta {

class AppState;

// Builds the chat page of the root navigation.
QWidget *makeChatPage(AppState &app, QWidget *parent);

} // namespace quorvanta
