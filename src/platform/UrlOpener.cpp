/*
 * Hands the URL to QDesktopServices and returns its verdict unchanged.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

namespace quorvanta {

bool DesktopUrlOpener::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace quorvanta
