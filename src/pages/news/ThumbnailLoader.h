#pragma once

// The bounded loader of the news thumbnails: one network manager of its own with a 10 s limit per picture,
// a cap on the body and on redirects, a check of the picture's dimensions from its header before anything is
// decoded, decoding off the main thread to at most 1000 pixels on the longer side, and one memory cache of
// decoded pictures bounded by their bytes. Downloads are kept in a bounded disk cache, and a picture found there
// is never fetched again. A transfer that fails or ends short of its stated length gives no picture. Loads whose receiver is gone are called off while they download;
// a picture already being decoded still ends up in the cache.

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quorvanta {

struct ThumbnailLimits
{
    qint64 maxBodyBytes = 16 * 1024 * 1024;     // bytes downloaded for one picture
    qint64 maxSourcePixels = 50'000'000;        // width × height stated by the picture's header
    int maxSourceSide = 20'000;                 // either side stated by the header
    int maxThumbnailSide = 1000;                // the decoded picture's longer side
    int allocationLimitMB = 256;                // what the image reader may allocate for one picture
    std::chrono::milliseconds timeout{10'000};  // the whole transfer of one picture
    qint64 cacheBytes = 64 * 1024 * 1024;       // decoded bytes kept
    int maxRedirects = 3;
    // The downloaded pictures kept on disk across launches, in `diskCacheDir` (none when it is empty).
    QString diskCacheDir;
    qint64 diskCacheBytes = 64 * 1024 * 1024;
};

// Why a picture gave no thumbnail.
enum class ThumbnailFailure { none, network, tooLarge, unreadable, cancelled };

struct DecodedThumbnail
{
    QImage image;
    ThumbnailFailure failure = ThumbnailFailure::none;
};

// Decodes `bytes` within the limits: refuses a picture whose header states more pixels or a longer side than
// allowed (before decoding it) and scales the rest to at most maxThumbnailSide, upright. Any thread.
DecodedThumbnail decodeThumbnail(const QByteArray &bytes, const ThumbnailLimits &limits);

class ThumbnailLoader final : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const DecodedThumbnail &)>;

    explicit ThumbnailLoader(ThumbnailLimits limits = {}, QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // The loader of the application, made on first use; its disk cache lives in the application's cache folder.
    static ThumbnailLoader &instance();
    // Where the application's loader keeps downloaded pictures: "thumbnails" in the user's cache folder.
    static QString defaultDiskCacheDir();

    const ThumbnailLimits &limits() const { return m_limits; }
    // The cached picture of `url`, if any.
    std::optional<QImage> cached(const QUrl &url) const;
    // Starts a load; `done` runs on the main thread unless `receiver` is gone by then. Only http(s) links are
    // fetched. Gives a ticket for cancel().
    quint64 load(const QUrl &url, QObject *receiver, Done done);
    // Calls off a load: a download stops and nothing is cached; a decode that runs still fills the cache.
    void cancel(quint64 ticket);
    // Loads downloading or decoding now.
    int pending() const { return int(m_jobs.size()); }
    void clearCache() { m_cache.clear(); }
    // Puts a decoded picture into the cache (a picture decoded elsewhere; benchmarks).
    void store(const QUrl &url, const QImage &image);

Q_SIGNALS:
    // A picture went into the cache.
    void stored(const QUrl &url);
    // A download ended and its bytes went to the decoder.
    void decodeStarted(const QUrl &url);

private:
    struct Job
    {
        QUrl url;
        QPointer<QObject> receiver;
        Done done;
        QPointer<QNetworkReply> reply;
        bool decoding = false;
    };
    void finishDownload(quint64 ticket);
    void finishDecode(quint64 ticket, const DecodedThumbnail &result);
    void fail(quint64 ticket, ThumbnailFailure failure);

    ThumbnailLimits m_limits;
    QNetworkAccessManager *m_network;
    QThreadPool m_pool;
    QCache<QUrl, QImage> m_cache;
    QHash<quint64, Job> m_jobs;
    quint64 m_next = 0;
};

} // namespace quorvanta
