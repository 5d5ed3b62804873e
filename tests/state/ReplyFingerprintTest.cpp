// The fingerprint a poll keeps of the last reply it applied: any change of the bytes, wherever it lies and however
// long the reply, gives another fingerprint; the same bytes give the same one; a change of the stamp alone does not.

#include "state/ChangedReply.h"

#include "model/StatePayload.h"

#include <gtest/gtest.h>

using namespace quorvanta;

namespace {

QByteArray fingerprintBody(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char('a' + (i * 7 + i / 13) % 26);
    return body;
}

} // namespace

TEST(ReplyFingerprint, TheSameBytesMatchAndAnyOneChangedByteDoesNot)
{
    // Sizes around the hash's blocks, and one the size of a large overview's reply.
    for (const qsizetype size : {1, 15, 16, 17, 31, 32, 33, 64, 100, 4096, 3 * 1024 * 1024 + 5}) {
        const QByteArray body = fingerprintBody(size);
        const QByteArray same(body.constData(), body.size()); // another buffer with the same bytes
        ASSERT_EQ(replyFingerprint(body), replyFingerprint(same)) << size;
        const qsizetype positions[] = {0, size / 2, size - 1, std::max<qsizetype>(0, size - 17)};
        for (const qsizetype at : positions) {
            QByteArray edited = same;
            edited[at] = char(edited[at] ^ 0x01);
            EXPECT_NE(replyFingerprint(body), replyFingerprint(edited)) << "size " << size << ", byte " << at;
        }
    }
}

TEST(ReplyFingerprint, ALongerOrShorterReplyDoesNotMatch)
{
    const QByteArray body = fingerprintBody(48);
    const struct
    {
        const char *name;
        QByteArray other;
    } rows[] = {
        {"a zero byte appended", body + QByteArray(1, '\0')},
        {"the last byte dropped", body.first(body.size() - 1)},
        {"sixteen zero bytes appended", body + QByteArray(16, '\0')},
        {"empty", QByteArray()},
    };
    for (const auto &row : rows)
        EXPECT_NE(replyFingerprint(body), replyFingerprint(row.other)) << row.name;
    EXPECT_NE(replyFingerprint(QByteArray()), replyFingerprint(QByteArray(1, '\0')));
    EXPECT_NE(replyFingerprint(QByteArray(16, '\0')), replyFingerprint(QByteArray(32, '\0')));
}

TEST(ReplyFingerprint, OnlyTheStampMayDifferForTheDigestToMatch)
{
    const QByteArray stampKey = QByteArrayLiteral("as_of");
    const QByteArray first = R"({"ok": true, "as_of": 1765526999.5, "rows": [1, 2, 3]})";
    const auto applied = detail::digestAndDecode<StatePayload>(first, QByteArray(), stampKey);
    ASSERT_TRUE(applied.decoded.has_value()) << "nothing to compare with: decoded";

    // The same data made again later: not decoded, and the new stamp is handed back.
    const auto restamped = detail::digestAndDecode<StatePayload>(
        R"({"ok": true, "as_of": 1765527001, "rows": [1, 2, 3]})", applied.fingerprint, stampKey);
    EXPECT_EQ(restamped.fingerprint, applied.fingerprint);
    EXPECT_FALSE(restamped.decoded.has_value());
    EXPECT_EQ(restamped.stamp, 1765527001.0);

    const QByteArray others[] = {
        R"({"ok": true, "as_of": 1765527001, "rows": [1, 2, 4]})",  // after the stamp
        R"({"ok": false, "as_of": 1765527001, "rows": [1, 2, 3]})", // before it
        R"({"ok": true, "as_of": 1765527001, "rows": [1, 2, 3] })", // one byte longer at the end
        R"({"ok": true, "rows": [1, 2, 3]})",                        // no stamp at all
    };
    for (const QByteArray &other : others) {
        const auto digested = detail::digestAndDecode<StatePayload>(other, applied.fingerprint, stampKey);
        EXPECT_NE(digested.fingerprint, applied.fingerprint) << other.toStdString();
        EXPECT_TRUE(digested.decoded.has_value()) << other.toStdString();
    }
}
