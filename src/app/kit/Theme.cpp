/*
 * Turns colour names and font roles into concrete QColor and QFont values. color() reads adaptive
 * names from a table of light and dark variants and resolves the other names to a table entry, at
 * times with an opacity, or to a constant. The font functions go through faceFor(), which settles
 * the weight, and makeFont(), which applies the zoom and the change of unit. Results are not kept
 * here, so callers must ask again after the appearance or the zoom changes.
 */
#include "app/kit/Theme.h"

#include "state/UiScale.h"

#include <QPalette>
#include <QWidget>

namespace quorvanta::Theme {

namespace {

struct Variant
{
    double r, g, b, a;
};

QColor rgb(const Variant &v)
{
    return QColor::fromRgbF(float(v.r), float(v.g), float(v.b), float(v.a));
}

struct Adaptive
{
    Variant light;
    Variant dark;
};

// Light and dark variants of the adaptive palette, in the order of ThemeColor.
constexpr Adaptive adaptive[] = {
    {{0.957, 0.965, 0.98, 1}, {0.055, 0.06, 0.09, 1}},    // canvas
    {{1, 1, 1, 1}, {0, 0, 0, 1}},                         // base
    {{1, 1, 1, 1}, {0.09, 0.1, 0.145, 1}},                // surface
    {{0.925, 0.937, 0.965, 1}, {0.07, 0.078, 0.115, 1}},  // sunken
    {{0.925, 0.937, 0.965, 1}, {0.115, 0.128, 0.18, 1}},  // raised
    {{0, 0, 0, 0.1}, {1, 1, 1, 0.08}},                    // hairline
    {{0, 0, 0, 0.18}, {1, 1, 1, 0.16}},                   // hairlineStrong
    {{0.063, 0.075, 0.122, 1}, {0.94, 0.95, 0.98, 1}},    // ink
    {{0.318, 0.353, 0.431, 1}, {0.58, 0.62, 0.72, 1}},    // inkSecondary
    {{0.416, 0.451, 0.533, 1}, {0.47, 0.51, 0.61, 1}},    // inkMuted
    {{0.318, 0.353, 0.431, 1}, {0.55, 0.57, 0.62, 1}},    // flat
    {{0.227, 0.373, 0.737, 1}, {0.369, 0.549, 0.902, 1}}, // accent
    {{0.055, 0.478, 0.322, 1}, {0.184, 0.749, 0.525, 1}}, // up
    {{0.769, 0.239, 0.2, 1}, {1.0, 0.353, 0.302, 1}},     // down
    {{0.541, 0.392, 0.078, 1}, {0.961, 0.71, 0.239, 1}},  // caution
    {{0.49, 0.51, 0.57, 1}, {0.42, 0.45, 0.53, 1}},       // fieldEdge
    {{0.19, 0.32, 0.66, 1}, {0.3, 0.44, 0.76, 1}},        // accentFillHover
};
// Checks the number of rows (17, indices 0 to 16), not their order: a new adaptive name needs its
// row at the same position, and if it comes last, this line must name it.
static_assert(std::size(adaptive) == std::size_t(ThemeColor::accentFillHover) + 1);

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QFont makeFont(const char *family, double size, int faceWeight)
{
    QFont font(QString::fromLatin1(family));
    font.setWeight(QFont::Weight(faceWeight));
    // Size 16 at a zoom of 1.25 becomes 20 layout points, then 20 × 0.75 = 15 font points.
    font.setPointSizeF(UiScale::scaledF(size) * fontPointsPerLayoutPoint);
    return font;
}

// Pairs the word faceName() prints with the weight makeFont() sets, so the two cannot disagree on
// a role's face.
struct Face
{
    const char *word;
    int weight;
};

// Compares weights for equality, not by threshold: ExtraBold asked of display gives SemiBold, and
// Bold asked of body gives Regular.
Face faceFor(FontRole role, QFont::Weight weight)
{
    static constexpr Face regular{"Regular", QFont::Normal};
    static constexpr Face medium{"Medium", QFont::Medium};
    static constexpr Face semiBold{"SemiBold", QFont::DemiBold};
    static constexpr Face bold{"Bold", QFont::Bold};
    static constexpr Face extraBold{"ExtraBold", QFont::ExtraBold};
    switch (role) {
    case FontRole::display:
        return weight == QFont::Bold ? bold : semiBold;
    case FontRole::ui:
        return weight == QFont::Bold ? bold : medium;
    case FontRole::body:
        return weight == QFont::Medium ? medium : regular;
    case FontRole::heavy:
        return weight == QFont::Bold ? bold : extraBold;
    case FontRole::mono:
        return weight == QFont::Bold ? bold : weight == QFont::DemiBold ? semiBold : medium;
    }
    return regular;
}

} // namespace

QColor color(ThemeColor name, Appearance::Mode mode)
{
    // Takes adaptive names only, as the enum value is the table index; a derived or fixed name
    // would read past the end.
    const auto pick = [mode](ThemeColor base) {
        const Adaptive &a = adaptive[std::size_t(base)];
        return rgb(mode == Appearance::Mode::dark ? a.dark : a.light);
    };
    switch (name) {
    case ThemeColor::inkFaint:
        return withOpacity(pick(ThemeColor::inkMuted), 0.55);
    case ThemeColor::accentSoft:
    case ThemeColor::selection:
        return withOpacity(pick(ThemeColor::accent), 0.1);
    case ThemeColor::action:
        return pick(ThemeColor::accent);
    case ThemeColor::ok:
        return pick(ThemeColor::up);
    case ThemeColor::danger:
    case ThemeColor::alert:
        return pick(ThemeColor::down);
    case ThemeColor::warn:
        return pick(ThemeColor::caution);
    case ThemeColor::brand:
    case ThemeColor::accentFill:
        // The same numbers as the light accent, returned in both modes, so this fill does not
        // lighten in dark as accent does.
        return rgb({0.227, 0.373, 0.737, 1});
    case ThemeColor::onBrand:
        return rgb({1, 1, 1, 1});
    case ThemeColor::benchmark:
        return rgb({0.45, 0.5, 0.7, 1});
    // A new derived or fixed name needs its own case above, since whatever arrives here is used as
    // a table index.
    default:
        return pick(name);
    }
}

QColor color(ThemeColor name)
{
    return color(name, Appearance::instance().mode());
}

QString faceName(FontRole role, QFont::Weight weight)
{
    const char *family = role == FontRole::mono ? "JetBrainsMono-" : "BricolageGrotesque-";
    return QString::fromLatin1(family) + QString::fromLatin1(faceFor(role, weight).word);
}

QFont display(double size, QFont::Weight weight)
{
    return makeFont(groteskFamily, size, faceFor(FontRole::display, weight).weight);
}

QFont ui(double size, QFont::Weight weight)
{
    return makeFont(groteskFamily, size, faceFor(FontRole::ui, weight).weight);
}

QFont body(double size, QFont::Weight weight)
{
    return makeFont(groteskFamily, size, faceFor(FontRole::body, weight).weight);
}

QFont heavy(double size, QFont::Weight weight)
{
    return makeFont(groteskFamily, size, faceFor(FontRole::heavy, weight).weight);
}

QFont mono(double size, QFont::Weight weight)
{
    return makeFont(monoFamily, size, faceFor(FontRole::mono, weight).weight);
}

// Undoes only the unit factor, so the zoom stays in: a font of size 16 made at 1.25 gives 20. A
// font sized in pixels has a pointSizeF() of -1 and gives a negative result.
double layoutPoints(const QFont &font)
{
    return font.pointSizeF() / fontPointsPerLayoutPoint;
}

void tint(QWidget *widget)
{
    // Both colours used here are fixed, so one write is enough and no appearance callback is
    // needed.
    QPalette p = widget->palette();
    p.setColor(QPalette::Highlight, color(ThemeColor::brand));
    p.setColor(QPalette::HighlightedText, color(ThemeColor::onBrand));
    p.setColor(QPalette::Link, color(ThemeColor::brand));
    widget->setPalette(p);
}

MotionSpec quick()
{
    return {180, QEasingCurve::OutCubic, false};
}

MotionSpec smooth()
{
    return {220, QEasingCurve::InOutCubic, false};
}

MotionSpec pulse()
{
    return {1200, QEasingCurve::InOutCubic, true};
}

} // namespace quorvanta::Theme
