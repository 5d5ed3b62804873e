#pragma once

#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvanta {

// What the diagnostic report reads of the application state and the account session at the moment it is
// built. The application state fills it on the main thread.
struct DiagnosticInputs
{
    enum class Connection { disconnected, connecting, connected, exhausted };
    enum class SettingsPane { account, models, keys, connections, preferences, support };

    // The facts of the core's last state reply the report shows.
    struct CoreState
    {
        QString version;
        QString llmProvider;
        QString llmModel;
        bool llmKeySet = false;
        double uptimeSeconds = 0;
        std::optional<QString> mode;
        std::optional<bool> capsLocked;
    };

    // One provider row of the core's capability report.
    struct CapabilityRow
    {
        QString provider;
        QString status;
        QStringList coveredCapabilities; // in the row's order
        QMap<QString, bool> capabilities;
    };

    std::optional<CoreState> state;
    Connection connection = Connection::disconnected;
    double uiZoom = 1.0;
    SettingsPane settingsPane = SettingsPane::account;
    std::optional<std::vector<CapabilityRow>> capability;
    QString coreStderrTail;

    // The account session; no e-mail address when signed out.
    std::optional<QString> email;
    QString providerLabel = QStringLiteral("Account");
    QString connectedSinceText = QStringLiteral("—");

    QStringList appEvents; // the event log's ring, oldest first
    QString appVersion = QStringLiteral("dev");
    QDir dataDir;

    // The system's facts; filled from the machine by default.
    QString osName;
    QString hardwareModel;
};

} // namespace quorvanta
