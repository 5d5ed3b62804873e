#pragma once

namespace quorvanta {

// The core refused a voice session create or turn. Voice mode decides what it shows or speaks for each case.
struct VoiceBridgeError
{
    enum class Kind {
        rejected,       // any status without a case of its own; `status` holds it
        rateLimited,
        invalidSession,
        replayed,
        disabled,
    };

    Kind kind = Kind::rejected;
    int status = 0;

    static VoiceBridgeError rejected(int status) { return {Kind::rejected, status}; }

    bool operator==(const VoiceBridgeError &) const = default;
};

} // namespace quorvanta
