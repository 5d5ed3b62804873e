/*
 * Creates a directory path in two passes: it walks up from the target with stat until it meets an
 * existing folder, then creates the missing ones from the top down. For /a/b/c with /a present,
 * the list becomes /a/b, /a/b/c. The first failure ends the work, and folders made before it stay.
 */
#include "core/Directories.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quorvanta::Directories {

std::expected<void, QString> makePath(const QString &path, unsigned mode)
{
    const auto failure = [](const QString &folder, int error) {
        return std::unexpected(folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    };
    QStringList missing;
    QString current = QFileInfo(path).absoluteFilePath();
    for (;;) {
        struct stat info {};
        if (::stat(QFile::encodeName(current).constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return failure(current, ENOTDIR);
            break;
        }
        if (errno != ENOENT)
            return failure(current, errno);
        missing.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        // EEXIST is accepted because another process may have created the folder since the stat.
        if (::mkdir(QFile::encodeName(folder).constData(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return failure(folder, errno);
    }
    return {};
}

} // namespace quorvanta::Directories
