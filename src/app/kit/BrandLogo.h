#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

namespace quorvanta {

// The application's logo as the root navigation, the menu-bar panel and the sign-in screen show it.
namespace BrandLogo {

// A thumbnail of at most 88 pixels on its longer side, shown at half its pixel size (88 × 59 pixels show as
// 44 × 29), or nothing when `file` is missing or not an image.
std::optional<QPixmap> loadThumbnail(const QString &file);

// The share folder's logo.svg, else the "circle.hexagongrid.fill" symbol, else an empty image.
QPixmap make();

// Made once per process and shared.
const QPixmap &logo();

} // namespace BrandLogo

} // namespace quorvanta
