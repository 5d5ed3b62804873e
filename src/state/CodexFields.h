#pragma once

// The state's fields of the core's ChatGPT sign-in (AppState::codex()).

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvanta {

struct CodexFields
{
    std::optional<QString> codexUserCode;
    std::optional<QUrl> codexVerificationURL;
    std::optional<QString> codexSignInError;
    bool codexSignedIn = false;
};

} // namespace quorvanta
