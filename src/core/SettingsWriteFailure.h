#pragma once

#include <QString>

namespace quorvanta {

// Why the settings file could not be written: its folder and the system's words ("No space left on device").
struct SettingsWriteFailure
{
    QString folder;
    QString reason;
    bool operator==(const SettingsWriteFailure &) const = default;
    // The sentence a user reads where a setting was changed.
    QString message() const;
};

} // namespace quorvanta
