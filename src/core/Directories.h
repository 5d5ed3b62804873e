#pragma once

#include <QString>

#include <expected>

namespace quorvanta::Directories {

// Creates the folder and any missing parents with the given POSIX mode (an existing folder keeps its mode).
// The error is "<folder>: <system's reason>".
std::expected<void, QString> makePath(const QString &path, unsigned mode);

} // namespace quorvanta::Directories
