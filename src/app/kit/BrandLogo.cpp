/*
 * Loads the logo and cuts it into rounded frames. make() tries the image file first and falls back
 * to a tinted symbol, logo() keeps that first result, and the square rounded() hands it to the
 * general one. The pixmaps carry their device pixel ratio, so they are laid out in
 * device-independent sizes. As QPixmap needs the application object, logo() must not be called
 * before that exists.
 */
#include "app/kit/BrandLogo.h"

#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
#include "app/kit/ShareDir.h"
#include "app/kit/Theme.h"

#include <QImageReader>
#include <QPainter>

namespace quorvanta::BrandLogo {

namespace {
constexpr int maxPixelSize = 88;
}

std::optional<QPixmap> loadThumbnail(const QString &file)
{
    QImageReader reader(file);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return std::nullopt;
    QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        // The size is the one before any rotation stored in the file, but the box is square, so a
        // turned picture fits as well. Smaller pictures grow to the box too: 20 × 10 becomes 88 ×
        // 44.
        size.scale(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Catches a picture whose size the reader could not tell before reading, so that no scaled
    // size was set.
    if (image.width() > maxPixelSize || image.height() > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Shown at half the pixel size (integer halves), so the picture stays sharp on a 2× screen.
    const int shownWidth = image.width() / 2;
    const int shownHeight = image.height() / 2;
    // 88 × 59 halves to 44 × 29 and is redrawn as 88 × 58. A side of one pixel would halve to 0,
    // so such a picture keeps its size.
    if (shownWidth > 0 && shownHeight > 0)
        image = image.scaled(shownWidth * 2, shownHeight * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

QPixmap make()
{
    if (auto thumbnail = loadThumbnail(ShareDir::file(QStringLiteral("logo.svg"))))
        return *thumbnail;
    QPixmap symbol = Icons::pixmap(QStringLiteral("circle.hexagongrid.fill"), 44, Theme::color(ThemeColor::brand), 2.0);
    return symbol.isNull() ? QPixmap() : symbol;
}

const QPixmap &logo()
{
    static const QPixmap shared = make();
    return shared;
}

QPixmap rounded(const QPixmap &source, QSize size, qreal radius, qreal devicePixelRatio)
{
    if (size.isEmpty() || devicePixelRatio <= 0)
        return {};
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without a source the result is still a full-sized, fully transparent frame, not a null
    // pixmap.
    if (!source.isNull()) {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The image itself has a ratio of 1 while it is painted, so the painter does the scaling;
        // the ratio is set only on the finished pixmap.
        painter.scale(devicePixelRatio, devicePixelRatio);
        const QRectF frame(QPointF(0, 0), QSizeF(size));
        // The rounded shape first, then the picture kept only where the shape is: smooth edges, where a clip
        // path would cut them hard.
        painter.fillPath(CardStyle::shape(frame, radius), Qt::black);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.drawPixmap(frame, source, QRectF(source.rect()));
    }
    QPixmap out = QPixmap::fromImage(std::move(image));
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

QPixmap rounded(int side, qreal radius, qreal devicePixelRatio)
{
    return rounded(logo(), QSize(side, side), radius, devicePixelRatio);
}

} // namespace quorvanta::BrandLogo
