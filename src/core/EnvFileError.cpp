/*
 * Turns a rewrite error into readable text. A fileSystem payload passes through unchanged, because
 * makePath() already put the folder and the reason into it.
 */
#include "core/EnvFileError.h"

namespace quorvanta {

QString EnvFileError::message() const
{
    switch (kind) {
    case Kind::invalidKey:
        return QStringLiteral("invalid .env key: ") + payload;
    case Kind::notWritable:
        return QStringLiteral("could not write ") + payload + QStringLiteral(" with owner-only permissions") +
               (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    case Kind::fileSystem:
        return payload;
    }
    return {};
}

} // namespace quorvanta
