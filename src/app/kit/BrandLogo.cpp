#include "app/kit/BrandLogo.h"

#include "app/kit/Icons.h"
#include "app/kit/ShareDir.h"
#include "app/kit/Theme.h"

#include <QImageReader>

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
        size.scale(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio);
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (image.width() > maxPixelSize || image.height() > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Shown at half the pixel size (integer halves), so the picture stays sharp on a 2× screen.
    const int shownWidth = image.width() / 2;
    const int shownHeight = image.height() / 2;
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

} // namespace quorvanta::BrandLogo
