#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

namespace quorvanta::test {

// A small disk of its own (tmpfs, 64 KB) mounted at a folder, where this process may mount one (as root); the
// cases a writer meets on it: no room at all, less room than the file it writes, and a read-only disk.
class SmallDisk
{
public:
    enum class Case { full, lessRoomThanTheFile, readOnly };
    struct Named
    {
        Case kind;
        const char *name;
        const char *reason; // the system's words a writer tells
    };
    static const std::vector<Named> &cases()
    {
        static const std::vector<Named> all = {
            {Case::full, "a full disk", "No space left on device"},
            {Case::lessRoomThanTheFile, "less room than the file", "No space left on device"},
            {Case::readOnly, "a read-only disk", "Read-only file system"},
        };
        return all;
    }
    // Bytes free in the "less room" case unless told; every file written there for it is larger.
    static constexpr qsizetype roomLeft = 8192;

    explicit SmallDisk(QString path) : m_path(std::move(path))
    {
        m_mounted = QDir().mkpath(m_path) &&
                    ::mount("tmpfs", native().constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(native().constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString filePath(const QString &name) const { return m_path + u'/' + name; }

    // Puts the disk in the case (`room` bytes left for less room than the file); the files already on it stay.
    // False where it cannot be done here.
    bool make(Case kind, qsizetype room = roomLeft)
    {
        if (kind == Case::readOnly)
            return remount(MS_RDONLY);
        const QByteArray filler = QFile::encodeName(filePath(QStringLiteral(".filler")));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(1024, 'x');
        off_t size = 0;
        for (qsizetype chunk : {qsizetype(1024), qsizetype(1)}) {
            for (;;) {
                const ssize_t written = ::write(fd, block.constData(), size_t(chunk));
                if (written <= 0)
                    break;
                size += written;
            }
        }
        bool made = true;
        if (kind == Case::lessRoomThanTheFile)
            made = size >= room && ::ftruncate(fd, size - room) == 0;
        ::close(fd);
        return made;
    }
    // Room and writing back, the filler gone.
    void mend()
    {
        remount(0);
        QFile::remove(filePath(QStringLiteral(".filler")));
    }
    // The files on the disk but the filler, hidden ones included (a temporary file left behind shows here).
    QStringList files() const
    {
        QStringList names = QDir(m_path).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    QByteArray native() const { return QFile::encodeName(m_path); }
    bool remount(unsigned long flags)
    {
        return ::mount("tmpfs", native().constData(), "tmpfs", MS_REMOUNT | flags, "size=64k,mode=0755") == 0;
    }

    QString m_path;
    bool m_mounted = false;
};

} // namespace quorvanta::test
