#pragma once

#include "platform/UrlOpener.h"

#include <QList>
#include <QUrl>

#include <functional>

namespace quorvanta::test {

// Records every link it is asked to open and lets a test act as the browser.
class RecordingOpener final : public UrlOpener
{
public:
    bool open(const QUrl &url) override
    {
        urls << url;
        if (onOpen)
            onOpen(url);
        return opens;
    }
    bool opens = true; // false: the desktop reports that no browser could be opened
    QList<QUrl> urls;
    std::function<void(const QUrl &)> onOpen;
};

} // namespace quorvanta::test
