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

// `source` drawn smoothly into a `size` frame (device-independent pixels, stretched to fill it as a resizable
// image is) and clipped to a continuous rounded rectangle of corner `radius`, rendered for `devicePixelRatio`.
QPixmap rounded(const QPixmap &source, QSize size, qreal radius, qreal devicePixelRatio);
// The logo so, in a square of side `side`.
QPixmap rounded(int side, qreal radius, qreal devicePixelRatio);

} // namespace BrandLogo

} // namespace quorvanta
