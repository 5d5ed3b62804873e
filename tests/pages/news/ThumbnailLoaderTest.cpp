// The bounded thumbnail loader: decoding within the pixel limits, the body cap, pictures that are not
// pictures, the cache, the time-out, and loads whose card goes away while they download or decode.

#include "TinyHttpServer.h"
#include "support/Eventually.h"

#include <pages/news/ThumbnailLoader.h>

#include <QBuffer>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quorvanta;
using namespace quorvanta::test;
using namespace std::chrono_literals;

namespace {

// A picture of this size in `format`, encoded.
QByteArray encoded(int width, int height, const char *format = "PNG", QImage::Format pixels = QImage::Format_RGB32)
{
    // A fresh QImage holds uninitialised memory, so it is filled before use. Format_Mono takes one
    // bit per pixel, so an 8000 × 8000 picture needs about 8 MB instead of 256 MB at 32 bits,
    // which keeps the oversized cases cheap to build.
    QImage image(width, height, pixels);
    image.fill(Qt::white);
    if (pixels == QImage::Format_RGB32) {
        // The painter lives in this inner scope so that it has ended before the image is saved
        // below.
        QPainter p(&image);
        p.fillRect(0, 0, width / 2, height, Qt::darkBlue);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// What a load's callback wrote. `called` stays false until the callback runs, so a test can tell
// "no answer yet" from an answer that reports a failure.
struct Outcome
{
    bool called = false;
    DecodedThumbnail result;
};

} // namespace

// Runs the decoder directly, without a loader or a server. A picture over the scaling size is
// shrunk with its proportions kept, while one over the hard limits is refused outright.
TEST(ThumbnailDecode, StaysWithinTheLimits)
{
    const ThumbnailLimits limits;
    struct Case
    {
        const char *name;
        QByteArray bytes;
        ThumbnailFailure failure;
        // The expected size after decoding; it is compared only where no failure is expected.
        QSize size;
    };
    // Scaling brings the longer side to 1000 and rounds the other: 4000 × 1000 / 6000 = 666.67, so
    // 667. The two refusals separate the limits: 20,001 × 1 is few pixels but one long side, and
    // 8000 × 8000 has shorter sides but 64 million pixels. The first 60 bytes of a PNG include its
    // 33 bytes of signature and header chunk, so the cut-off picture still states a size within
    // the limits and fails for lack of pixel data.
    const Case cases[] = {
        {"a 6000 × 4000 photo scales to 1000 on the longer side", encoded(6000, 4000, "JPG"), ThumbnailFailure::none,
         QSize(1000, 667)},
        {"a tall picture", encoded(300, 2000), ThumbnailFailure::none, QSize(150, 1000)},
        {"a small picture stays as it is", encoded(320, 200), ThumbnailFailure::none, QSize(320, 200)},
        {"one side over the limit is refused", encoded(20'001, 1, "PNG", QImage::Format_Mono), ThumbnailFailure::tooLarge,
         QSize()},
        {"too many pixels are refused", encoded(8000, 8000, "PNG", QImage::Format_Mono), ThumbnailFailure::tooLarge, QSize()},
        {"an error page is no picture", QByteArray("<html><body>404 Not Found</body></html>"),
         ThumbnailFailure::unreadable, QSize()},
        {"nothing", QByteArray(), ThumbnailFailure::unreadable, QSize()},
        {"a cut-off picture", encoded(400, 300).left(60), ThumbnailFailure::unreadable, QSize()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedThumbnail decoded = decodeThumbnail(c.bytes, limits);
        EXPECT_EQ(decoded.failure, c.failure);
        if (c.failure == ThumbnailFailure::none) {
            EXPECT_EQ(decoded.image.size(), c.size);
        } else {
            // A refusal must carry no image, so a caller cannot show a half-decoded one.
            EXPECT_TRUE(decoded.image.isNull());
        }
    }
}

TEST(ThumbnailDecode, RefusesAHugeHeaderBeforeDecoding)
{
    // A PNG header that states 60000 × 60000 pixels, followed by almost nothing: decoding it would allocate
    // gigabytes; the header check refuses it first.
    QByteArray bytes = encoded(10, 10);
    // IHDR width and height sit at bytes 16..23.
    const auto put = [&](int at, quint32 v) {
        // PNG stores its integers with the highest byte first: 60000 is 0xEA60 and becomes 00 00
        // EA 60.
        bytes[at] = char(v >> 24);
        bytes[at + 1] = char(v >> 16);
        bytes[at + 2] = char(v >> 8);
        bytes[at + 3] = char(v);
    };
    put(16, 60000);
    put(20, 60000);
    // The chunk's CRC-32 covers its type and data (bytes 12..28).
    quint32 crc = 0xffffffffu;
    // The checksum has to match the altered header. With the old one a PNG reader would reject the
    // chunk as damaged, and the test would not reach the size check. The 17 bytes are the 4 of the
    // chunk type and the 13 of its data.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The finished CRC is stored inverted, directly behind the data it covers.
    put(29, crc ^ 0xffffffffu);
    EXPECT_EQ(decodeThumbnail(bytes, ThumbnailLimits()).failure, ThumbnailFailure::tooLarge);
}

// Shared set-up for loads over the loopback server. Each test makes its own loader as a local
// variable, so the loader is destroyed before the server, the receiver and the outcomes its
// callbacks write to.
class ThumbnailLoading : public ::testing::Test
{
protected:
    // Starts a load and returns the record its callback fills in. The fixture owns the record; the
    // returned pointer stays valid until the test ends. `receiver` stands for the card that wants
    // the picture.
    Outcome *load(ThumbnailLoader &loader, const QUrl &url, QObject *receiver)
    {
        auto *outcome = new Outcome;
        // The vector holds pointers, so growing it does not move an Outcome that a callback has
        // already captured.
        outcomes.emplace_back(outcome);
        loader.load(url, receiver, [outcome](const DecodedThumbnail &r) {
            outcome->called = true;
            outcome->result = r;
        });
        return outcome;
    }

    TinyHttpServer server;
    // A receiver that outlives the loads, for tests in which no card goes away.
    QObject receiver;
    std::vector<std::unique_ptr<Outcome>> outcomes;
};

TEST_F(ThumbnailLoading, APictureLoadsOnceAndThenComesFromTheCache)
{
    ThumbnailLoader loader;
    server.set(QStringLiteral("/a.png"), {200, encoded(1200, 600)});
    const QUrl url = server.url(QStringLiteral("/a.png"));
    Outcome *first = load(loader, url, &receiver);
    // The server runs on this same thread, so it can answer only while the wait lets events
    // through.
    ASSERT_TRUE(test::eventually([&] { return first->called; }));
    EXPECT_EQ(first->result.failure, ThumbnailFailure::none);
    EXPECT_EQ(first->result.image.size(), QSize(1000, 500));
    // The cache holds the scaled picture: 1200 × 600 went out and 1000 × 500 is kept.
    const std::optional<QImage> cached = loader.cached(url);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->size(), QSize(1000, 500));
    EXPECT_EQ(server.hits(QStringLiteral("/a.png")), 1);
}

TEST_F(ThumbnailLoading, RefusedPicturesAreNeverCached)
{
    ThumbnailLimits limits;
    // The cap must lie between the two files. The 20,001 × 1 picture has about 2.5 KB of pixels
    // even before compression, so it passes the cap and meets the pixel limit, while the 800 × 800
    // JPEG is within the pixel limits and can be refused for its body alone.
    limits.maxBodyBytes = 4000;
    ThumbnailLoader loader(limits);
    server.set(QStringLiteral("/huge.png"), {200, encoded(20'001, 1, "PNG", QImage::Format_Mono)});
    server.set(QStringLiteral("/big-body.jpg"), {200, encoded(800, 800, "JPG")});
    struct Case
    {
        QString path;
        ThumbnailFailure failure;
    };
    const Case cases[] = {
        {QStringLiteral("/huge.png"), ThumbnailFailure::tooLarge},        // over the pixel limit
        {QStringLiteral("/big-body.jpg"), ThumbnailFailure::tooLarge},    // over the body cap
        {QStringLiteral("/missing.png"), ThumbnailFailure::unreadable},   // a 404 page goes to the decoder and fails there
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QUrl url = server.url(c.path);
        Outcome *outcome = load(loader, url, &receiver);
        ASSERT_TRUE(test::eventually([&] { return outcome->called; }));
        EXPECT_EQ(outcome->result.failure, c.failure);
        EXPECT_FALSE(loader.cached(url).has_value());
    }
    // Links that are not http(s) are never fetched.
    Outcome *file = load(loader, QUrl(QStringLiteral("file:///etc/hosts")), &receiver);
    // Even a link that is refused without a request reports back, so a card is not left waiting.
    ASSERT_TRUE(test::eventually([&] { return file->called; }));
    EXPECT_EQ(file->result.failure, ThumbnailFailure::network);
}

TEST_F(ThumbnailLoading, ASilentServerTimesOut)
{
    ThumbnailLimits limits;
    limits.timeout = 300ms;
    ThumbnailLoader loader(limits);
    // The last field is `hold`: the server counts the request and then stays silent.
    server.set(QStringLiteral("/slow.png"), {200, {}, "image/png", true});
    Outcome *outcome = load(loader, server.url(QStringLiteral("/slow.png")), &receiver);
    ASSERT_TRUE(test::eventually([&] { return outcome->called; }));
    // Which failure a time-out reports is left open here; what matters is that the load ends,
    // calls back and is no longer pending.
    EXPECT_NE(outcome->result.failure, ThumbnailFailure::none);
    EXPECT_EQ(loader.pending(), 0);
}

TEST_F(ThumbnailLoading, ACardThatGoesWhileDownloadingCallsTheLoadOff)
{
    ThumbnailLoader loader;
    server.set(QStringLiteral("/slow.png"), {200, {}, "image/png", true});
    const QUrl url = server.url(QStringLiteral("/slow.png"));
    auto card = std::make_unique<QObject>();
    Outcome *outcome = load(loader, url, card.get());
    // Waits until the request has reached the server, so the card goes during the transfer and not
    // before it began.
    ASSERT_TRUE(test::eventually([&] { return server.hits(QStringLiteral("/slow.png")) == 1; }));
    card.reset();
    // No events are processed between the reset and this check, so destroying the receiver must
    // itself take the load off the pending list.
    EXPECT_EQ(loader.pending(), 0);
    QTest::qWait(100); // a window in which the called-off load may call nobody back
    EXPECT_FALSE(outcome->called);
    EXPECT_FALSE(loader.cached(url).has_value());
}

TEST_F(ThumbnailLoading, ACardThatGoesWhileDecodingStillFillsTheCache)
{
    ThumbnailLoader loader;
    server.set(QStringLiteral("/photo.jpg"), {200, encoded(3000, 2000, "JPG")});
    const QUrl url = server.url(QStringLiteral("/photo.jpg"));
    auto card = std::make_unique<QObject>();
    // The card goes the moment its bytes reach the decoder.
    QObject::connect(&loader, &ThumbnailLoader::decodeStarted, &receiver, [&] { card.reset(); });
    Outcome *outcome = load(loader, url, card.get());
    // The callback cannot be waited for, since it must not come, so the filled cache marks the
    // end. Unlike a download, a decode already begun is finished and its result kept for the next
    // card.
    ASSERT_TRUE(test::eventually([&] { return loader.cached(url).has_value(); }));
    EXPECT_FALSE(card);
    EXPECT_FALSE(outcome->called); // nothing is written into the card that went
    EXPECT_EQ(loader.cached(url)->size(), QSize(1000, 667));
    EXPECT_EQ(loader.pending(), 0);
}

TEST_F(ThumbnailLoading, ATransferThatEndsShortIsAFailureAndNothingIsKept)
{
    QTemporaryDir disk;
    ThumbnailLimits limits;
    limits.diskCacheDir = disk.path();
    ThumbnailLoader loader(limits);
    // A JPEG cut off half way still decodes (the missing rows come out grey), so only the transfer can tell.
    const QByteArray photo = encoded(640, 480, "JPG");
    // Checks the premise first: if half the file did not decode, the failure below could come from
    // the decoder and would prove nothing about the transfer.
    ASSERT_EQ(decodeThumbnail(photo.left(photo.size() / 2), limits).failure, ThumbnailFailure::none);
    // The last field is `cutAt`: the server states the full length, sends half the bytes and
    // closes.
    server.set(QStringLiteral("/cut.jpg"), {200, photo, "image/jpeg", false, false, int(photo.size() / 2)});
    const QUrl url = server.url(QStringLiteral("/cut.jpg"));
    Outcome *outcome = load(loader, url, &receiver);
    ASSERT_TRUE(test::eventually([&] { return outcome->called; }));
    EXPECT_EQ(outcome->result.failure, ThumbnailFailure::network);
    EXPECT_TRUE(outcome->result.image.isNull());
    EXPECT_FALSE(loader.cached(url).has_value());

    // Nor was it kept on disk: once whole, the next load fetches it again and succeeds.
    server.set(QStringLiteral("/cut.jpg"), {200, photo, "image/jpeg"});
    // A second loader starts with an empty memory cache, so only the shared disk folder could
    // spare it the request. Two hits show that the folder held nothing for this address.
    ThumbnailLoader again(limits);
    Outcome *second = load(again, url, &receiver);
    ASSERT_TRUE(test::eventually([&] { return second->called; }));
    EXPECT_EQ(second->result.failure, ThumbnailFailure::none);
    EXPECT_EQ(server.hits(QStringLiteral("/cut.jpg")), 2);
}

TEST_F(ThumbnailLoading, APictureOnDiskIsNotFetchedAgainAfterARestart)
{
    QTemporaryDir disk;
    ThumbnailLimits limits;
    limits.diskCacheDir = disk.path();
    server.set(QStringLiteral("/kept.png"), {200, encoded(800, 400)});
    const QUrl url = server.url(QStringLiteral("/kept.png"));
    {
        // The inner block ends this loader before the next one opens the same folder, as a restart
        // would.
        ThumbnailLoader loader(limits);
        Outcome *first = load(loader, url, &receiver);
        ASSERT_TRUE(test::eventually([&] { return first->called; }));
        ASSERT_EQ(first->result.failure, ThumbnailFailure::none);
    }
    // A new loader (a new launch: an empty memory cache) finds the download on disk, even with the server gone
    // quiet.
    server.set(QStringLiteral("/kept.png"), {200, {}, "image/png", true});
    ThumbnailLoader relaunched(limits);
    EXPECT_FALSE(relaunched.cached(url).has_value());
    Outcome *second = load(relaunched, url, &receiver);
    ASSERT_TRUE(test::eventually([&] { return second->called; }));
    EXPECT_EQ(second->result.failure, ThumbnailFailure::none);
    EXPECT_EQ(second->result.image.size(), QSize(800, 400));
    // The server counts a request before it decides to hold it, so one hit proves that the second
    // load sent none.
    EXPECT_EQ(server.hits(QStringLiteral("/kept.png")), 1);
}

TEST(ThumbnailDiskCache, TheApplicationsLoaderKeepsPicturesInTheUserCacheFolder)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Qt returns an empty string when it cannot determine the folder; the expected path below
    // would then start at the file system's root.
    ASSERT_FALSE(base.isEmpty());
    EXPECT_EQ(ThumbnailLoader::defaultDiskCacheDir(), base + QStringLiteral("/thumbnails"));
    const ThumbnailLimits &limits = ThumbnailLoader::instance().limits();
    EXPECT_EQ(limits.diskCacheDir, ThumbnailLoader::defaultDiskCacheDir());
    EXPECT_GT(limits.diskCacheBytes, 0);
}
