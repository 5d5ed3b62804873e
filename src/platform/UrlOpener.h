#pragma once

#include <QUrl>

namespace quorvanta {

// Opens a link in the user's default browser (or the handler of its scheme). Replaced in tests.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Whether the desktop accepted the request; the page itself may still fail to load.
    virtual bool open(const QUrl &url) = 0;
};

// The desktop's own handler (QDesktopServices); needs a QGuiApplication.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl &url) override;
};

} // namespace quorvanta
