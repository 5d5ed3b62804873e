#include "app/kit/AppStyle.h"

#include "app/kit/AppFonts.h"
#include "app/kit/Theme.h"
#include "app/kit/TitledComboAccessible.h"

#include <QApplication>
#include <QStyleFactory>
#include <QToolTip>

namespace quorvanta::AppStyle {

namespace {

bool s_installed = false;

// An opaque mix: t = 0 gives `from`, t = 1 gives `to` (alpha of `to` taken as coverage).
QColor over(const QColor &base, const QColor &top)
{
    const double a = top.alphaF();
    auto mix = [a](double b, double t) { return b + (t - b) * a; };
    return QColor::fromRgbF(float(mix(base.redF(), top.redF())), float(mix(base.greenF(), top.greenF())),
                            float(mix(base.blueF(), top.blueF())), 1.0f);
}

QColor mixed(const QColor &from, const QColor &to, double t)
{
    QColor top = to;
    top.setAlphaF(float(t));
    return over(from, top);
}

} // namespace

QPalette palette(Appearance::Mode mode)
{
    const auto c = [mode](ThemeColor name) { return Theme::color(name, mode); };
    const bool dark = mode == Appearance::Mode::dark;
    const QColor canvas = c(ThemeColor::canvas);
    const QColor surface = c(ThemeColor::surface);
    const QColor ink = c(ThemeColor::ink);
    const QColor button = dark ? c(ThemeColor::raised) : surface;
    const QColor rule = over(canvas, c(ThemeColor::hairlineStrong));

    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, canvas);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, over(surface, c(ThemeColor::sunken)));
        p.setColor(group, QPalette::ToolTipBase, c(ThemeColor::surface));
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::PlaceholderText, c(ThemeColor::inkMuted));
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, c(ThemeColor::onBrand));
        // Fusion draws bevels, frames and grooves from these: a soft rule around the button colour.
        p.setColor(group, QPalette::Light, dark ? mixed(button, Qt::white, 0.08) : Qt::white);
        p.setColor(group, QPalette::Midlight, mixed(button, rule, 0.5));
        p.setColor(group, QPalette::Mid, rule);
        p.setColor(group, QPalette::Dark, dark ? mixed(rule, Qt::black, 0.3) : mixed(rule, Qt::black, 0.2));
        p.setColor(group, QPalette::Shadow, dark ? QColor(0, 0, 0) : mixed(rule, Qt::black, 0.4));
        p.setColor(group, QPalette::Highlight, c(ThemeColor::brand));
        p.setColor(group, QPalette::HighlightedText, c(ThemeColor::onBrand));
        p.setColor(group, QPalette::Link, c(ThemeColor::accent));
        p.setColor(group, QPalette::LinkVisited, c(ThemeColor::accent));
    }
    // Disabled text and controls fade towards their background; a disabled selection loses the brand colour.
    const QColor faint = mixed(canvas, c(ThemeColor::inkMuted), 0.7);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faint);
    p.setColor(QPalette::Disabled, QPalette::Button, mixed(button, canvas, 0.5));
    p.setColor(QPalette::Disabled, QPalette::Base, mixed(surface, canvas, 0.5));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(ThemeColor::inkMuted));
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, faint);
    return p;
}

QFont font()
{
    return Theme::body(13);
}

QColor focusRing()
{
    return Theme::color(ThemeColor::accent);
}

QString focusRingSheet(bool onFill)
{
    QColor ring = onFill ? Theme::color(ThemeColor::onBrand) : focusRing();
    if (onFill)
        ring.setAlphaF(0.9f);
    return QStringLiteral(" QPushButton { border: 2px solid transparent; border-radius: 6px; }"
                          " QPushButton:focus { border-color: rgba(%1, %2, %3, %4); }")
        .arg(ring.red())
        .arg(ring.green())
        .arg(ring.blue())
        .arg(ring.alpha());
}

bool installed()
{
    return s_installed;
}

namespace {

// Hands a change of the application's palette or font to every widget. Qt does this itself only once the
// event loop has started; before that (the first window being built, tests) widgets would keep the old look.
void tellWidgets(QEvent::Type type)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        QEvent event(type);
        QCoreApplication::sendEvent(widget, &event);
    }
}

} // namespace

void apply()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const QPalette wanted = palette(Appearance::instance().mode());
    if (QApplication::palette() != wanted) {
        // The palette change this sends is ours, not the desktop's: the appearance does not take it as news.
        Appearance::instance().setOwnPaletteChange(true);
        QApplication::setPalette(wanted);
        QToolTip::setPalette(wanted);
        tellWidgets(QEvent::ApplicationPaletteChange);
        Appearance::instance().setOwnPaletteChange(false);
    }
    const QFont face = font();
    if (QApplication::font() != face) {
        QApplication::setFont(face);
        QToolTip::setFont(face);
        tellWidgets(QEvent::ApplicationFontChange);
    }
}

void install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    if (!s_installed) {
        s_installed = true;
        (void)AppFonts::fontsRegistered(); // the text face must be known before it is asked for
        TitledComboAccessible::install();
        // The desktop's own palette is kept for deciding light or dark when the desktop states no preference.
        Appearance::instance().setDesktopPalette(QApplication::palette());
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            Appearance::instance().setOwnPaletteChange(true); // a new style sends palette changes of its own
            QApplication::setStyle(fusion);
            Appearance::instance().setOwnPaletteChange(false);
        }
        QObject::connect(&Appearance::instance(), &Appearance::changed, app, [] { apply(); });
    }
    apply();
}

} // namespace quorvanta::AppStyle
