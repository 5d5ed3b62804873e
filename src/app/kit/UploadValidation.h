#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace quorvanta {

// The one check every file handed to the core passes: a PDF carrying the PDF signature, or UTF-8 text, of at
// most 5,000,000 bytes.
namespace UploadValidation {

inline constexpr qint64 sizeLimit = 5'000'000;

enum class Kind { pdf, text, other };

// Whether the data (after an optional UTF-8 byte-order mark) decodes as UTF-8; an empty rest passes.
bool isUtf8(QByteArrayView data);

// PDF by name or signature, text by extension, else text when UTF-8 with a printable ASCII character.
Kind classify(const QString &name, QByteArrayView data);

// The refusal for a file of `bytes` over the limit, or nothing when the size is within it.
std::optional<QString> sizeRefusal(qint64 bytes);

// Nothing when the file is acceptable, else the sentence that says why it is refused.
std::optional<QString> validateUpload(QByteArrayView data, const QString &name);

} // namespace UploadValidation

} // namespace quorvanta
