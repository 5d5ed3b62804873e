#pragma once

#include "core/CheckedFile.h"
#include "core/EnvFileError.h"

#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>

#include <expected>

namespace quorvanta {

// Reader and writer of the data directory's `.env` file, the core's settings and some of its keys.
// A rewrite keeps every other line in place and replaces the file whole (temporary file, fsync, rename), so a
// concurrent reader sees either the old or the new file; the result is always mode 0600.
class EnvFile
{
public:
    // Replaces the rename step; only tests pass one.
    using RenameFunction = CheckedFile::RenameFunction;

    explicit EnvFile(QString path, RenameFunction rename = {});
    static EnvFile inDataDir(const QDir &dataDir);

    const QString &path() const { return m_path; }

    // Every entry with a value; a missing, unreadable or non-UTF-8 file gives the empty map.
    QMap<QString, QString> read() const;
    // Gives each key its value, appending the keys not yet in the file.
    std::expected<void, EnvFileError> set(const QMap<QString, QString> &values) const;
    // Drops every entry of the given keys.
    std::expected<void, EnvFileError> remove(const QStringList &keys) const;

    // The entries of a file's text, as `read` gives them.
    static QMap<QString, QString> parse(const QString &text);
    // A value as it is written: double-quoted with backslash escapes.
    static QString quote(const QString &value);
    static QString unquote(const QString &valuePart);
    static bool isValidKey(const QString &key);

private:
    std::expected<QStringList, EnvFileError> currentLines() const;
    std::expected<void, EnvFileError> ensureDirectory() const;
    std::expected<void, EnvFileError> writeAtomically(const QString &text) const;

    QString m_path;
    RenameFunction m_rename;
};

} // namespace quorvanta
