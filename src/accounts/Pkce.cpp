/*
 * Produces the PKCE verifier, its matching challenge and a random UUID; the verifier must be kept,
 * as the challenge cannot be turned back into it.
 */
#include "accounts/Pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUuid>

#include <array>
#include <cstring>

namespace quorvanta {

QString pkceVerifier()
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";
    // Leaves out the terminating zero, which must never be drawn.
    static constexpr int alphabetSize = sizeof(alphabet) - 1;
    static_assert(alphabetSize == 66);
    QString verifier;
    verifier.reserve(64);
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < 64; ++i)
        verifier.append(QLatin1Char(alphabet[random->bounded(alphabetSize)]));
    return verifier;
}

QString pkceChallenge(const QString &verifier)
{
    // Hashes the verifier's text. The 32-byte digest takes 44 base64 characters including one "=",
    // so 43 remain.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString randomUuidText()
{
    // Built from the system generator directly rather than trusting QUuid's choice of source.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QByteArray bytes(16, Qt::Uninitialized);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // Replaces the high four bits and keeps the rest random: 0x3A becomes 0x4A.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40); // version 4
    // Fixes the top two bits to 10: 0xFF becomes 0xBF.
    bytes[8] = char((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace quorvanta
