#pragma once

#include <QList>
#include <QUrl>

class QObject;

namespace quorvanta {

class UrlOpener;

// Shows `items` selected in the desktop's file manager (org.freedesktop.FileManager1 ShowItems on the session
// bus). When no file manager answers, opens `folder` with `opener` instead. Never blocks; the answer is awaited
// while `context` lives (the opener must live as long).
void showInFileManager(const QList<QUrl> &items, const QUrl &folder, UrlOpener &opener, QObject *context);

} // namespace quorvanta
