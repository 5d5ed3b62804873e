/*
 * Gathers a diagnostic report from the app and account state, adds facts read from the keyring,
 * scrubs the result and writes it to disk. The app and account state is read before the first
 * suspension, so a report describes one moment even though the keyring read finishes later. Only
 * then are the pieces joined into text, and saving is a separate step the caller starts.
 */
#include "pages/settings/support/DiagnosticReport.h"

#include "accounts/AuthManager.h"
#include "accounts/KeyringThread.h"
#include "core/AppEventLog.h"
#include "core/CheckedFile.h"
#include "core/KeychainVault.h"
#include "state/AppState.h"

#include <QPointer>

namespace quorvanta::DiagnosticReport {

DiagnosticInputs inputsFrom(const AppState &app, const AuthManager &auth)
{
    DiagnosticInputs inputs;
    if (const auto &state = app.conn().state) {
        DiagnosticInputs::CoreState core;
        core.version = state->version;
        core.llmProvider = state->llm.provider;
        core.llmModel = state->llm.model;
        core.llmKeySet = state->llm.key_set;
        core.uptimeSeconds = state->uptime_s;
        core.mode = state->mode;
        core.capsLocked = state->caps_locked;
        inputs.state = core;
    }
    // The enum crosses by its number, so both enums must keep the same values in the same order;
    // settingsPane below depends on this too.
    inputs.connection = DiagnosticInputs::Connection(int(app.conn().connection));
    inputs.uiZoom = app.shell().uiZoom;
    inputs.settingsPane = DiagnosticInputs::SettingsPane(int(app.shell().settingsPane));
    // Stays unset without a capability report, which is not the same as a report with no providers
    // (an empty list).
    if (const auto &capability = app.providers().capability) {
        std::vector<DiagnosticInputs::CapabilityRow> rows;
        for (const ProviderCapabilityRow &row : capability->providers)
            rows.push_back({row.provider, row.status, row.capabilities.keys(), row.capabilities});
        inputs.capability = std::move(rows);
    }
    inputs.coreStderrTail = app.conn().coreStderrTail;
    if (auth.phase() == AuthManager::Phase::SignedIn)
        inputs.email = auth.email();
    inputs.providerLabel = auth.providerLabel();
    inputs.connectedSinceText = auth.connectedSinceText();
    inputs.appEvents = app.eventLog().ring();
    inputs.appVersion = appVersion();
    inputs.dataDir = QDir(app.dataDir());
    return inputs;
}

QCoro::Task<Diagnostics::Report> build(AppState &app, const AuthManager &auth)
{
    // Everything but the keyring is read now, as the report's moment.
    const DiagnosticInputs inputs = inputsFrom(app, auth);
    // Copied before the wait, because auth is not read again after it and has no guard like self
    // below.
    QStringList tokens;
    if (const auto &session = auth.sessionToken())
        tokens.append(*session);
    if (const auto &client = app.client())
        tokens.append(client->token());
    QPointer<AppState> self(&app);
    auto gathering = app.keyringThread().read(
        app.sharedVault(),
        [](const KeychainVault &vault, const QStringList &paused) { return Diagnostics::keyringFacts(vault, paused); },
        KeychainVault::pausedKeys(app.defaults()));
    const Diagnostics::KeyringFacts keyring = co_await std::move(gathering);
    // The app can be destroyed during the wait; the caller then gets an empty report.
    if (!self)
        co_return {};
    Diagnostics::Report report = Diagnostics::makeReport(inputs, keyring, self->clock());
    report.text = Diagnostics::scrubSecrets(report.text, tokens);
    co_return report;
}

std::expected<void, QString> save(const QString &path, const QString &text)
{
    // Owner-only from its first byte, whole on the disk before it takes the place of a file of the same name.
    if (auto written = CheckedFile::replace(path, text.toUtf8(), 0600); !written)
        return std::unexpected(written.error().reason());
    return {};
}

} // namespace quorvanta::DiagnosticReport
