#pragma once

#include "app/kit/Appearance.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QString>

class QWidget;

namespace quorvanta {

// The named colours of the application. The adaptive ones have a light and a dark variant; the derived ones
// are another colour at an opacity or under a second name; brand, onBrand and benchmark are fixed.
// fieldEdge: the edge of a text field, apart (3:1) from every background a field sits on. accentFill and
// accentFillHover: the one fill of a prominent button at rest and under the pointer, its label (onBrand) legible
// on both (4.5:1) in light and dark.
enum class ThemeColor {
    canvas,
    base,
    surface,
    sunken,
    raised,
    hairline,
    hairlineStrong,
    ink,
    inkSecondary,
    inkMuted,
    flat,
    accent,
    up,
    down,
    caution,
    fieldEdge,
    accentFillHover,
    // derived
    inkFaint,
    accentSoft,
    selection,
    action,
    ok,
    danger,
    alert,
    warn,
    // fixed
    brand,
    onBrand,
    benchmark,
    accentFill,
};

// A shared animation: duration, curve, and whether it repeats (forever, reversing each time).
struct MotionSpec
{
    int durationMs = 0;
    QEasingCurve::Type curve = QEasingCurve::Linear;
    bool repeatsReversing = false;

    bool operator==(const MotionSpec &) const = default;
};

// The one place the look is fixed: colours, font roles over the application's two families, animations.
namespace Theme {

// The colour as drawn now (the process-wide appearance), or in the given appearance.
QColor color(ThemeColor name);
QColor color(ThemeColor name, Appearance::Mode mode);

// The font families registered from the share folder.
inline constexpr const char *groteskFamily = "Bricolage Grotesque";
inline constexpr const char *monoFamily = "JetBrains Mono";

// Sizes in the views are layout points, one device-independent pixel each, like every spacing and frame. A font's
// own point is 1/72 inch, 4/3 of a pixel at the desktop's standard 96 dpi, so a font of n layout points asks for
// 0.75 × n font points; the desktop's text scaling still applies on top.
inline constexpr double fontPointsPerLayoutPoint = 0.75;

// A font's size in layout points.
double layoutPoints(const QFont &font);

// Font roles: a size in layout points at 100 % and a weight. The size is size × uiScale, not rounded.
// display: Bold when bold, else SemiBold. ui: Bold when bold, else Medium. body: Medium when medium, else
// Regular. heavy: Bold when bold, else ExtraBold. mono: Bold, SemiBold when semibold, else Medium.
QFont display(double size, QFont::Weight weight = QFont::Normal);
QFont ui(double size, QFont::Weight weight = QFont::Normal);
QFont body(double size, QFont::Weight weight = QFont::Normal);
QFont heavy(double size, QFont::Weight weight = QFont::Normal);
QFont mono(double size, QFont::Weight weight = QFont::Normal);

// The face each role asks for, as "BricolageGrotesque-Medium" (what the font roles above resolve to).
enum class FontRole { display, ui, body, heavy, mono };
QString faceName(FontRole role, QFont::Weight weight);

// Gives the widget and everything inside it the application's tint: selections, highlights and links in the
// brand colour (the same in light and dark).
void tint(QWidget *widget);

// Ease-out 0.18 s; ease-in-out 0.22 s; ease-in-out 1.2 s repeating and reversing.
MotionSpec quick();
MotionSpec smooth();
MotionSpec pulse();

} // namespace Theme

} // namespace quorvanta
