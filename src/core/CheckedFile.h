#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace quorvanta {

// A file operation the system refused: the file it was done on and the system's error number.
struct FileError
{
    QString path;
    int errorNumber = 0;
    // The system's own words for the error ("No space left on device").
    QString reason() const;
    bool operator==(const FileError &) const = default;
};

// The one way the application writes, moves and removes its files: every step's result is read, and a failure
// comes back with the system's error number. A file is never left cut short: a replacement is written whole and
// flushed to the disk before it takes the old file's place, and an append that does not go in whole is taken back.
namespace CheckedFile {

// Replaces the rename step of `replace`; only tests pass one.
using RenameFunction = std::function<int(const QByteArray &from, const QByteArray &to)>;

// Puts `bytes` in `path` as a whole new file: a temporary file beside it (".<name>.<UUID>"), written in full,
// flushed to the disk and closed, is renamed over it; on any failure the old file stays as it was and the
// temporary file goes. The new file has `mode`, or, without one, the old file's mode (a new one: 0600).
std::expected<void, FileError> replace(const QString &path, const QByteArray &bytes, std::optional<unsigned> mode = {},
                                       const RenameFunction &rename = {});
// Adds `bytes` at the end of `path`, made with `mode` when missing: all of them, or, when the write stops short,
// none (the file is cut back to where it ended).
std::expected<void, FileError> append(const QString &path, const QByteArray &bytes, unsigned mode = 0600);
// The whole file. A missing file is ENOENT, as any other failure.
std::expected<QByteArray, FileError> read(const QString &path);
// Moves a file or folder to a new name on the same disk (rename(2)).
std::expected<void, FileError> move(const QString &from, const QString &to);
// Copies a file whole to `to` (replaced as `replace` does) with `mode`.
std::expected<void, FileError> copy(const QString &from, const QString &to, unsigned mode);
// Removes a file; one already gone counts as removed.
std::expected<void, FileError> remove(const QString &path);

} // namespace CheckedFile

} // namespace quorvanta
