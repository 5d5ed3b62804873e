#pragma once

#include "app/kit/Theme.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace quorvanta {

// The card frame of most pages: full width, padding, a continuous rounded fill and a 1-point outline.
// Callers pass radius and padding already scaled.
struct CardStyle
{
    qreal radius = 0;
    ThemeColor fill = ThemeColor::surface;
    ThemeColor stroke = ThemeColor::hairline;
    qreal pad = 0;

    bool operator==(const CardStyle &) const = default;

    // The rounded outline of a card filling `rect`, with continuous (squircle-like) corners.
    static QPainterPath shape(const QRectF &rect, qreal radius);

    // Fills and strokes a card of this style in `rect` (the stroke centred on the edge).
    void paint(QPainter &painter, const QRectF &rect) const;
};

} // namespace quorvanta
