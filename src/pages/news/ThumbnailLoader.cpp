/*
 * Fetches pictures over http(s), decodes them on pool threads and keeps the results in memory.
 * load() files a Job under a new ticket, finishDownload() judges the reply and hands its bytes to
 * the pool, and finishDecode() takes the result back on the loader's own thread, stores it and
 * calls the job's callback. fail() is the other way out, for loads that end without a decode. Each
 * step looks its ticket up in m_jobs again, so a load called off in between is simply not found.
 * The workers get copies and never touch m_jobs or m_cache, which is why neither has a lock.
 */
#include "pages/news/ThumbnailLoader.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quorvanta {

using namespace Qt::Literals::StringLiterals;

namespace {

// The reply's error only reports the answer's HTTP status (a 404 page, say): the body itself arrived whole.
bool isHttpStatusError(const QNetworkReply *reply)
{
    // Without a status no HTTP answer came at all, so the error belongs to the transfer.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int code = int(reply->error());
    // Qt groups its error codes by range: a 404 gives 203, within 201 to 299, and a 503 gives 403,
    // within 401 to 499. A connection closed mid-body gives 2 and falls outside both, even though
    // a status had arrived.
    const bool contentError = code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError;
    const bool serverError = code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError;
    return contentError || serverError;
}

} // namespace

DecodedThumbnail decodeThumbnail(const QByteArray &bytes, const ThumbnailLimits &limits)
{
    // QBuffer wants a pointer to a non-const array. The copy shares its bytes with the argument,
    // and it must outlive both the buffer and the reader.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {{}, ThumbnailFailure::unreadable};
    QImageReader reader(&buffer);
    // The stored orientation is applied after scaling, while size() states the sides before it.
    // The limits bound the longer side whichever it is, so a turn does not upset them: 4000 × 3000
    // is read as 1000 × 750 and may come out as 750 × 1000.
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {{}, ThumbnailFailure::unreadable};
    // The header's dimensions decide before a single pixel is decoded.
    const QSize stated = reader.size();
    // A format that cannot state its size up front is refused too, since the limits could not be
    // checked before decoding.
    if (!stated.isValid() || stated.isEmpty())
        return {{}, ThumbnailFailure::unreadable};
    // The sides and the area are separate limits: 10,000 × 6,000 passes the default side limit but
    // its 60 million pixels do not. The product is taken in 64 bits so that larger configured
    // sides cannot overflow an int.
    if (stated.width() > limits.maxSourceSide || stated.height() > limits.maxSourceSide
        || qint64(stated.width()) * qint64(stated.height()) > limits.maxSourcePixels)
        return {{}, ThumbnailFailure::tooLarge};
    // Smaller pictures are never enlarged. 4000 × 3000 gives a factor of 0.25 and so 1000 × 750;
    // for 20,000 × 5 the short side would round from 0.25 to 0, and the floor of 1 keeps the size
    // valid.
    if (std::max(stated.width(), stated.height()) > limits.maxThumbnailSide) {
        const double factor = double(limits.maxThumbnailSide) / std::max(stated.width(), stated.height());
        const QSize scaled(std::max(1, int(std::lround(stated.width() * factor))),
                           std::max(1, int(std::lround(stated.height() * factor))));
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {{}, ThumbnailFailure::unreadable};
    // Some formats ignore the scaled size; never keep more than the thumbnail's side.
    if (std::max(image.width(), image.height()) > limits.maxThumbnailSide)
        image = image.scaled(limits.maxThumbnailSide, limits.maxThumbnailSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    // Converting here keeps that work on the calling worker thread. Both formats take 4 bytes a
    // pixel, which store() counts through the line length.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return {image, ThumbnailFailure::none};
}

ThumbnailLoader::ThumbnailLoader(ThumbnailLimits limits, QObject *parent)
    : QObject(parent), m_limits(limits), m_network(new QNetworkAccessManager(this)),
      m_cache(limits.cacheBytes)
{
    m_pool.setMaxThreadCount(2);
    // This limit is static in Qt: it holds for every QImageReader in the process, and the loader
    // made last sets it.
    QImageReader::setAllocationLimit(m_limits.allocationLimitMB);
    // Redirects from https down to http are refused and end as a network failure.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_limits.diskCacheDir.isEmpty()) {
        auto *disk = new QNetworkDiskCache(m_network);
        disk->setCacheDirectory(m_limits.diskCacheDir);
        disk->setMaximumCacheSize(m_limits.diskCacheBytes);
        m_network->setCache(disk);
    }
}

ThumbnailLoader::~ThumbnailLoader()
{
    for (Job &job : m_jobs) {
        if (job.reply)
            job.reply->abort();
    }
    // A decode that ends during this wait still posts its result, but Qt drops events posted to an
    // object that is destroyed, so finishDecode() does not run for it.
    m_pool.waitForDone();
}

QString ThumbnailLoader::defaultDiskCacheDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // An empty path must stay empty, because the constructor reads it as "no disk cache";
    // appending to it would name a folder at the root of the file system.
    return base.isEmpty() ? QString() : base + u"/thumbnails"_s;
}

ThumbnailLoader &ThumbnailLoader::instance()
{
    // Made once and never deleted, so the reference stays valid until the process ends. The first
    // call also decides which thread the loader lives on.
    static auto *loader = [] {
        ThumbnailLimits limits;
        limits.diskCacheDir = defaultDiskCacheDir();
        return new ThumbnailLoader(limits);
    }();
    return *loader;
}

std::optional<QImage> ThumbnailLoader::cached(const QUrl &url) const
{
    // The cache owns the pointer and may evict it at the next insert, so the caller gets a QImage
    // of its own that shares the pixels. The lookup also marks the picture as recently used.
    if (const QImage *image = m_cache.object(url))
        return *image;
    return std::nullopt;
}

// Neither the memory cache nor the running jobs are consulted: a caller asks cached() first, and
// two loads of one address are two jobs with two callbacks.
quint64 ThumbnailLoader::load(const QUrl &url, QObject *receiver, Done done)
{
    const quint64 ticket = ++m_next;
    Job job{url, receiver, std::move(done), nullptr, false};
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s)) {
        m_jobs.insert(ticket, std::move(job));
        // The failure is put off to the event loop so that the caller holds its ticket before
        // `done` runs, and can still cancel it.
        QTimer::singleShot(0, this, [this, ticket] { fail(ticket, ThumbnailFailure::network); });
        return ticket;
    }

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(m_limits.maxRedirects);
    // A picture on disk is used whatever its age; the network is asked only when there is none.
    QAbstractNetworkCache *disk = m_network->cache();
    const bool onDisk = disk && disk->metaData(url).isValid();
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         onDisk ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);
    // This timeout counts only time without progress. A server that sends a little every 5 s never
    // trips the default 10 s here, hence the deadline below.
    request.setTransferTimeout(int(m_limits.timeout.count()));
    QNetworkReply *reply = m_network->get(request);
    job.reply = reply;
    m_jobs.insert(ticket, std::move(job));

    // The whole transfer has one limit; a server that keeps trickling data is cut off too.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(m_limits.timeout);
    const qint64 cap = m_limits.maxBodyBytes;
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) {
            // Set before abort(), because aborting finishes the reply and finishDownload() reads
            // this mark to tell an oversized picture from a cancelled one.
            reply->setProperty("quorvanta.tooLarge", true);
            reply->abort();
        }
    });
    // Covers bodies that state no length, or a smaller one than they send.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64) {
        if (received > cap) {
            reply->setProperty("quorvanta.tooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, ticket] { finishDownload(ticket); });
    // A receiver that goes while the picture downloads calls the download off.
    if (receiver) {
        // The connection may outlast the job; a ticket that has already ended is not found and
        // nothing happens.
        connect(receiver, &QObject::destroyed, this, [this, ticket] {
            const auto it = m_jobs.find(ticket);
            if (it != m_jobs.end() && !it->decoding)
                cancel(ticket);
        });
    }
    return ticket;
}

void ThumbnailLoader::cancel(quint64 ticket)
{
    const auto it = m_jobs.find(ticket);
    if (it == m_jobs.end())
        return;
    if (it->decoding) {
        // The decode finishes and caches; nobody hears of it.
        it->receiver = nullptr;
        it->done = nullptr;
        return;
    }
    // Copied out before the erase, which ends the iterator.
    QPointer<QNetworkReply> reply = it->reply;
    m_jobs.erase(it);
    if (reply) {
        // Cut off first, so that the abort does not lead into finishDownload(). That method would
        // have released the reply, so it is done here instead.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ThumbnailLoader::finishDownload(quint64 ticket)
{
    const auto it = m_jobs.find(ticket);
    if (it == m_jobs.end())
        return;
    QNetworkReply *reply = it->reply;
    it->reply = nullptr;
    if (!reply)
        return;
    // This runs inside the reply's own signal, so it must not be deleted directly; it stays
    // readable until control is back in the event loop.
    reply->deleteLater();
    // Checked before the error, since an abort for size also leaves OperationCanceledError and
    // would pass for a cancel. A picture cut off by the deadline does end as `cancelled`.
    if (reply->property("quorvanta.tooLarge").toBool()) {
        fail(ticket, ThumbnailFailure::tooLarge);
        return;
    }
    // An answer with any status goes to the decoder (an error page simply is no picture). A transfer that
    // failed (no answer, a connection lost mid-body) fails here, and so does a body shorter than its stated
    // length: a cut-off picture may still decode, half grey, and must never be cached or shown.
    if (reply->error() != QNetworkReply::NoError && !isHttpStatusError(reply)) {
        fail(ticket, reply->error() == QNetworkReply::OperationCanceledError ? ThumbnailFailure::cancelled
                                                                            : ThumbnailFailure::network);
        return;
    }
    QByteArray bytes = reply->readAll();
    if (bytes.size() > m_limits.maxBodyBytes) {
        fail(ticket, ThumbnailFailure::tooLarge);
        return;
    }
    const QVariant stated = reply->header(QNetworkRequest::ContentLengthHeader);
    // Only a shortfall fails: with 80,000 bytes stated, 60,000 are refused. An answer without a
    // stated length skips the check.
    if (stated.isValid() && bytes.size() < stated.toLongLong()) {
        fail(ticket, ThumbnailFailure::network);
        return;
    }
    // Set before decodeStarted goes out, so a slot that cancels this ticket silences the callback
    // and lets the decode finish.
    it->decoding = true;
    const QUrl url = it->url;
    const ThumbnailLimits limits = m_limits;
    // The worker owns its bytes and limits. The queued call brings the result back to the loader's
    // thread.
    m_pool.start([ticket, bytes = std::move(bytes), limits, target = this] {
        DecodedThumbnail result = decodeThumbnail(bytes, limits);
        // The loader waits for its pool before it goes, so `target` is alive while this runs.
        QMetaObject::invokeMethod(
            target, [target, ticket, result = std::move(result)] { target->finishDecode(ticket, result); },
            Qt::QueuedConnection);
    });
    Q_EMIT decodeStarted(url);
}

void ThumbnailLoader::finishDecode(quint64 ticket, const DecodedThumbnail &result)
{
    const auto it = m_jobs.find(ticket);
    if (it == m_jobs.end())
        return;
    // Taken out of m_jobs before any signal or callback, which may start or cancel loads and so
    // change the hash under an iterator.
    Job job = std::move(*it);
    m_jobs.erase(it);
    if (result.failure == ThumbnailFailure::none)
        store(job.url, result.image);
    else if (QAbstractNetworkCache *disk = m_network->cache())
        disk->remove(job.url); // bytes that are no picture are not kept either
    if (job.receiver && job.done)
        job.done(result);
}

void ThumbnailLoader::store(const QUrl &url, const QImage &image)
{
    // The cost is the real bytes of the pixels: 1000 × 750 at 4 bytes is 3,000,000, so 22 such
    // pictures fit in the default 64 MiB.
    const qsizetype cost = qsizetype(image.bytesPerLine()) * image.height();
    // QCache takes ownership, replaces an earlier picture of the same address and evicts the least
    // recently used ones when over budget.
    m_cache.insert(url, new QImage(image), cost);
    Q_EMIT stored(url);
}

// Erases the job, so an iterator a caller holds to it is dead afterwards; finishDownload() returns
// right after each call.
void ThumbnailLoader::fail(quint64 ticket, ThumbnailFailure failure)
{
    const auto it = m_jobs.find(ticket);
    if (it == m_jobs.end())
        return;
    Job job = std::move(*it);
    m_jobs.erase(it);
    if (job.receiver && job.done)
        job.done({{}, failure});
}

} // namespace quorvanta

#include "moc_ThumbnailLoader.cpp"
