#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quorvanta {

// The one gate through which a link sent by the core becomes something the application opens or loads:
// only absolute http and https URLs with a host pass, and http is upgraded to https. The text is taken
// as it comes (no trimming, no guessed scheme).
std::optional<QUrl> safeExternalURL(const std::optional<QString> &text);

} // namespace quorvanta
