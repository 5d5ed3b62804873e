#pragma once

#include <QString>

namespace quorvanta {

// A file the user chose and the upload check accepted, ready for the caller to send with its form.
struct PickedUpload
{
    QString filename;   // the file's last path component
    QString base64;     // the whole file, standard Base64 without line breaks
    qint64 bytes = 0;   // the file's size

    bool operator==(const PickedUpload &) const = default;
};

} // namespace quorvanta
