#pragma once

// The application's state for a benchmark: no core, throw-away defaults and data folder, secrets in memory.

#include "core/SettingsStore.h"
#include "platform/MemorySecretStore.h"
#include "state/AppState.h"

#include <QTemporaryDir>

#include <memory>

namespace quorvanta::bench {

struct BenchAppState
{
    QTemporaryDir dir;
    SettingsStore defaults{dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat};
    std::unique_ptr<AppState> app;

    BenchAppState()
    {
        AppState::Dependencies deps;
        deps.defaults = &defaults;
        deps.secrets = std::make_shared<MemorySecretStore>();
        deps.dataDir = dir.path();
        deps.appVersion = QStringLiteral("1.0.0");
        app = std::make_unique<AppState>(std::move(deps));
    }
};

} // namespace quorvanta::bench
