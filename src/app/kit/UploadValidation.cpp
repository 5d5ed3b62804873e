/*
 * Decides from a file's name, size and bytes whether it may be uploaded, and words the refusal.
 * validateUpload() runs the checks in order, the cheap ones first: empty, too large, a PDF name
 * without the signature, then the kind from classify() and the UTF-8 decoding. No state is kept
 * between calls.
 */
#include "app/kit/UploadValidation.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include "core/PrintfText.h"

namespace quorvanta::UploadValidation {

namespace {

constexpr QByteArrayView pdfSignature("%PDF");
constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

bool hasPdfSignature(QByteArrayView data)
{
    return data.startsWith(pdfSignature);
}

bool claimsPdf(const QString &name)
{
    return name.toLower().endsWith(QLatin1String(".pdf"));
}

bool hasTextExtension(const QString &name)
{
    const QString fileName = QFileInfo(name).fileName();
    // Only the last suffix counts: "a.csv.zip" gives "zip", and a name without a dot has no
    // extension.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QString extension = fileName.mid(dot + 1).toLower();
    static const QStringList textExtensions{QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("tsv"),
                                            QStringLiteral("json"), QStringLiteral("md")};
    return textExtensions.contains(extension);
}

} // namespace

bool isUtf8(QByteArrayView data)
{
    if (data.startsWith(byteOrderMark))
        data = data.sliced(byteOrderMark.size());
    if (data.isEmpty())
        return true;
    // Stateless makes a character cut off at the end an error, where a stateful decoder would wait
    // for the rest: a lone 0xC3 fails.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a proxy that does its work on conversion to QString. Without this variable
    // of that type nothing would be decoded, and hasError() would stay false.
    const QString decoded = decoder.decode(data);
    (void)decoded;
    return !decoder.hasError();
}

Kind classify(const QString &name, QByteArrayView data)
{
    if (claimsPdf(name) || hasPdfSignature(data))
        return Kind::pdf;
    // The extension is taken at its word here, so the caller has to check the encoding itself.
    if (hasTextExtension(name))
        return Kind::text;
    if (!isUtf8(data))
        return Kind::other;
    // One byte from space to tilde is enough. Line breaks and the bytes of non-ASCII characters do
    // not count.
    const bool printable = std::any_of(data.begin(), data.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7E;
    });
    return printable ? Kind::text : Kind::other;
}

std::optional<QString> sizeRefusal(qint64 bytes)
{
    if (bytes <= sizeLimit)
        return std::nullopt;
    // A megabyte is 1,048,576 bytes here: 6,000,000 bytes read as 5.7 MB, and the limit, 4.77, as
    // 5 MB.
    return printfText("The file is %.1f MB \u2014 the upload budget is about %.0f MB.",
                             double(bytes) / 1'048'576.0, double(sizeLimit) / 1'048'576.0);
}

std::optional<QString> validateUpload(QByteArrayView data, const QString &name)
{
    if (data.isEmpty())
        return QStringLiteral("The file is empty.");
    if (auto refusal = sizeRefusal(data.size()))
        return refusal;
    // This has to precede classify(), which calls a file a PDF on its name alone.
    if (claimsPdf(name) && !hasPdfSignature(data))
        return QStringLiteral("This claims to be a PDF but does not carry a PDF signature.");
    const Kind kind = classify(name, data);
    if (kind == Kind::other)
        return QStringLiteral("Only PDF and UTF-8 text/CSV are accepted.");
    // Reached with bad UTF-8 only through a text extension, since classify() has already decoded
    // the files it judges by content.
    if (kind == Kind::text && !isUtf8(data))
        return QStringLiteral("The file is not valid UTF-8 text \u2014 re-export it with UTF-8 encoding (Excel: CSV "
                              "UTF-8). Nothing was uploaded.");
    return std::nullopt;
}

} // namespace quorvanta::UploadValidation
