#include "core/CheckedFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quorvanta {

QString FileError::reason() const
{
    return QString::fromLocal8Bit(std::system_category().message(errorNumber));
}

namespace CheckedFile {

namespace {

std::unexpected<FileError> failed(const QString &path, int errorNumber)
{
    return std::unexpected(FileError{path, errorNumber});
}

// Writes every byte; false with errno set when the system stops short (a short count without an error is read
// as the disk being full, which is what it means for a regular file).
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// close(2) whose failure is read; the descriptor is gone either way.
bool closeChecked(int fd)
{
    return ::close(fd) == 0 || errno == EINTR;
}

void syncFolder(const QString &folder)
{
    // Makes a rename durable; a failure here leaves a whole file either way.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::expected<void, FileError> replace(const QString &path, const QByteArray &bytes, std::optional<unsigned> mode,
                                       const RenameFunction &rename)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    const QByteArray targetNative = QFile::encodeName(path);
    if (!mode) {
        struct stat old {};
        mode = ::stat(targetNative.constData(), &old) == 0 ? unsigned(old.st_mode & 07777) : 0600u;
    }
    const QByteArray tempNative = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + u'.' +
                                                    QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());

    const int fd = ::open(tempNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return failed(path, errno);
    // The file must be whole on the disk before it takes the old one's place, or a crash or a full disk could
    // leave a short file under the old name.
    int error = 0;
    if (::fchmod(fd, *mode) != 0 || !writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (!closeChecked(fd) && error == 0)
        error = errno;
    if (error == 0) {
        errno = 0;
        const int renamed = rename ? rename(tempNative, targetNative)
                                   : ::rename(tempNative.constData(), targetNative.constData());
        if (renamed != 0)
            error = errno ? errno : EIO;
    }
    if (error != 0) {
        ::unlink(tempNative.constData());
        return failed(path, error);
    }
    syncFolder(folder);
    return {};
}

std::expected<void, FileError> append(const QString &path, const QByteArray &bytes, unsigned mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                          mode);
    if (fd < 0)
        return failed(path, errno);
    int error = 0;
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        error = errno;
    } else if (!writeAll(fd, bytes)) {
        error = errno;
        // What went in of the bytes is taken back, so the file ends where it ended before.
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
    }
    if (!closeChecked(fd) && error == 0)
        error = errno;
    if (error != 0)
        return failed(path, error);
    return {};
}

std::expected<QByteArray, FileError> read(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failed(path, errno);
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return failed(path, error);
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    return bytes;
}

std::expected<void, FileError> move(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return failed(from, errno);
    syncFolder(QFileInfo(to).absolutePath());
    return {};
}

std::expected<void, FileError> copy(const QString &from, const QString &to, unsigned mode)
{
    const auto bytes = read(from);
    if (!bytes)
        return std::unexpected(bytes.error());
    return replace(to, *bytes, mode);
}

std::expected<void, FileError> remove(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return failed(path, errno);
    return {};
}

} // namespace CheckedFile

} // namespace quorvanta
