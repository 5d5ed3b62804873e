#pragma once

// Contrast as the accessibility guidelines measure it, on colours and on painted pixels: a text against what it is
// drawn on (4.5:1), a control's boundary or focus indicator against what lies next to it (3:1).

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace quorvanta::test {

// Relative luminance of an opaque colour.
inline double luminanceOf(const QColor &c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrastOf(const QColor &a, const QColor &b)
{
    const double la = luminanceOf(a);
    const double lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the pixel in `image` that stands out most against `against`: the ink of a text or a frame.
inline double strongestContrast(const QImage &image, const QColor &against)
{
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, contrastOf(QColor(image.pixel(x, y)), against));
    return best;
}

// A line drawn across a run of pixels: the pixels it changed and the unchanged pixels on either side of it.
struct DrawnLine
{
    QList<QColor> drawn;
    QColor before; // the pixel just before the run
    QColor after;  // the pixel just after it
    bool found = false;

    // How far the line's most distinct pixel stands apart from both of its neighbours: the lesser of the two.
    double contrast() const
    {
        double best = 1.0;
        for (const QColor &c : drawn)
            best = std::max(best, std::min(contrastOf(c, before), contrastOf(c, after)));
        return best;
    }
};

// The first run of pixels along `pixels` that differs from `plain` (by more than 24 in a channel): where a ring or
// outline was added, read across it from outside in.
inline DrawnLine firstDrawnRun(const QList<QColor> &plain, const QList<QColor> &pixels)
{
    DrawnLine line;
    const auto changed = [&](qsizetype i) {
        const QColor a = plain[i], b = pixels[i];
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())})
               > 24;
    };
    const qsizetype n = std::min(plain.size(), pixels.size());
    qsizetype i = 0;
    while (i < n && !changed(i))
        ++i;
    if (i == 0 || i >= n)
        return line;
    line.before = pixels[i - 1];
    while (i < n && changed(i))
        line.drawn << pixels[i++];
    if (i >= n)
        return line;
    line.after = pixels[i];
    line.found = true;
    return line;
}

// How far the boundary of a control painted at `edge` (device pixels of `image`) stands apart from what lies outside
// it: across the middle of each side, the more distinct of its two outermost pixels against the pixel just outside;
// the weakest side counts.
inline double boundaryContrast(const QImage &image, const QRect &edge)
{
    const QPoint mid = edge.center();
    struct Side
    {
        QPoint outside;
        QPoint inward;
    };
    const Side sides[] = {
        {QPoint(edge.left() - 1, mid.y()), QPoint(1, 0)},
        {QPoint(edge.right() + 1, mid.y()), QPoint(-1, 0)},
        {QPoint(mid.x(), edge.top() - 1), QPoint(0, 1)},
        {QPoint(mid.x(), edge.bottom() + 1), QPoint(0, -1)},
    };
    double weakest = 21.0;
    for (const Side &side : sides) {
        const QColor outside = image.pixelColor(side.outside);
        double best = 1.0;
        for (int i = 1; i <= 2; ++i)
            best = std::max(best, contrastOf(image.pixelColor(side.outside + side.inward * i), outside));
        weakest = std::min(weakest, best);
    }
    return weakest;
}

} // namespace quorvanta::test
