#pragma once

#include <QString>

namespace quorvanta {

// The error of a `.env` rewrite.
struct EnvFileError
{
    enum class Kind {
        invalidKey,  // payload: the offending key
        notWritable, // payload: the path of the `.env` file
        fileSystem,  // payload: the system's description (creating the folder failed)
    };
    Kind kind = Kind::notWritable;
    QString payload;
    // notWritable: the system's words for why ("No space left on device"); empty when the system gave none.
    QString reason = {};

    QString message() const;
    bool operator==(const EnvFileError &) const = default;
};

} // namespace quorvanta
