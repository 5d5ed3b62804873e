/*
 * Builds the voice widgets behind plain QWidget pointers, hiding their classes from callers.
 */
#include "pages/voice/VoiceViews.h"

#include "pages/voice/VoiceButton.h"
#include "pages/voice/VoicePanel.h"
#include "state/AppState.h"

namespace quorvanta {

QWidget *makeVoiceButton(AppState &app, QWidget *parent)
{
    return new VoiceButton(app, parent);
}

QWidget *makeVoicePanel(AppState &app, QWidget *parent)
{
    // The panel takes a reference, so null is handled here.
    VoiceSessionController *controller = app.voiceController();
    return controller ? new VoicePanel(app, *controller, parent) : nullptr;
}

} // namespace quorvanta
