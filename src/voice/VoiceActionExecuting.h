#pragma once

#include "model/NavItem.h"
#include "model/SettingsPane.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace quorvanta {

// What one action achieved: whether it did what it was asked, and the sentence that says so.
struct VoiceActionResult
{
    bool ok = true;
    QString summary;

    bool operator==(const VoiceActionResult &) const = default;
};

// The application's side of voice actions: the only way the router makes the application act. Every
// operation runs on the main thread; the awaited ones say whether they succeeded, so a receipt never reports
// an action that failed as done.
class VoiceActionExecuting
{
public:
    virtual ~VoiceActionExecuting() = default;

    virtual void voiceNavigate(NavItem page) = 0;
    virtual void voiceShowSettings(SettingsPane pane) = 0;
    virtual bool voiceOpenHolding(const QString &symbol) = 0;
    virtual bool voiceOpenResearchResult() = 0;
    virtual QCoro::Task<VoiceActionResult> voiceOpenDossier(QString subject) = 0;
    virtual QCoro::Task<VoiceActionResult> voiceStartResearch(QString subject) = 0;
    virtual QCoro::Task<VoiceActionResult> voiceRestartResearch(QString subject) = 0;
    // Refreshes the data providers' capability (forced); false when the refresh failed.
    virtual QCoro::Task<bool> voiceRecheckProviders() = 0;
    // Reloads the portfolio state from the core; false when the reload failed.
    virtual QCoro::Task<bool> voiceReloadPortfolio() = 0;
    // Clears the chat history; false when it was not cleared.
    virtual QCoro::Task<bool> voiceClearChat() = 0;
};

} // namespace quorvanta
