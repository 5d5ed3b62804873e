#pragma once

class QWidget;

namespace quorvanta {

class AppState;

// The microphone button of the sidebar's footer.
QWidget *makeVoiceButton(AppState &app, QWidget *parent);
// The panel of the open voice session; nullptr while the state holds no voice session controller.
QWidget *makeVoicePanel(AppState &app, QWidget *parent);

} // namespace quorvanta
