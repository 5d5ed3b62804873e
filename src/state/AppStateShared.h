#pragma once

// What several of the state's source files share: one definition each, so the files can also be compiled
// together in one batch.

#include <QString>

namespace quorvanta::stateshared {

// The user-defaults key of the setup version the user completed.
inline constexpr auto kSetupVersionKey = "quorvanta.setupVersion";

// Busy replies a dossier run waits out before it gives up.
inline constexpr int kMaxBusyReplies = 90;

// What an operation says when it finds no running core.
inline const QString kCoreStarting = QStringLiteral("The local core is still starting.");
// What an operation says when no core runs and none will come up by itself.
inline const QString kCoreNotRunning = QStringLiteral("The local core is not running.");

} // namespace quorvanta::stateshared
