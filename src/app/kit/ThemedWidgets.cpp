/*
 * Applies theme colours, style sheets and symbols to plain widgets and keeps them current. Most
 * setters hand Appearance::follow() a callback and a key; the callback looks its colours up afresh
 * whenever it runs. Palette callbacks start from the widget's current palette and change only
 * their own roles, so a text colour and a fill can be set on one widget in either order.
 * applyTextColor() stands apart, writing once.
 */
#include "app/kit/ThemedWidgets.h"

#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/Icons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>

namespace quorvanta::Themed {

namespace {

// Fills the window role, and the base role too when asked, with the theme colour.
void fillRoles(QWidget *widget, ThemeColor color, bool base, const QString &key)
{
    // A child widget does not paint its Window role by default; without this the colour would be
    // set but not seen.
    widget->setAutoFillBackground(true);
    Appearance::follow(
        widget,
        [widget, color, base] {
            QPalette p = widget->palette();
            p.setColor(QPalette::Window, Theme::color(color));
            if (base)
                p.setColor(QPalette::Base, Theme::color(color));
            widget->setPalette(p);
        },
        key);
}

} // namespace

QLabel *label(const QString &text, const QFont &font, ThemeColor color, QWidget *parent, bool wrap)
{
    auto *l = new QLabel(parent);
    // Plain text keeps characters such as < as typed instead of reading them as markup.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font);
    l->setWordWrap(wrap);
    setTextColor(l, color);
    return l;
}

void setTextColor(QWidget *widget, ThemeColor color)
{
    Appearance::follow(
        widget,
        [widget, color] {
            QPalette p = widget->palette();
            p.setColor(QPalette::WindowText, Theme::color(color));
            p.setColor(QPalette::Text, Theme::color(color));
            p.setColor(QPalette::ButtonText, Theme::color(color));
            // Written here too, since it would otherwise keep the shade of the former appearance;
            // it is inkMuted whatever `color` is.
            QColor placeholder = Theme::color(ThemeColor::inkMuted);
            p.setColor(QPalette::PlaceholderText, placeholder);
            widget->setPalette(p);
        },
        QStringLiteral("themed.textColor"));
}

// Writes WindowText once, without a callback, so the caller must call it again after an appearance
// change.
void applyTextColor(QWidget *widget, ThemeColor color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Theme::color(color));
    widget->setPalette(palette);
}

// Also sets Base, the background of text fields and item views, which fillWindow() leaves alone.
void fill(QWidget *widget, ThemeColor color)
{
    fillRoles(widget, color, /*base=*/true, QStringLiteral("themed.fill"));
}

void fillWindow(QWidget *widget, ThemeColor color)
{
    fillRoles(widget, color, /*base=*/false, QStringLiteral("themed.fillWindow"));
}

// `sheet` runs inside the callback, so css() calls in it see the current appearance; text built
// beforehand would freeze the colours. It must not be empty, as calling an empty std::function
// throws.
void setStyleSheet(QWidget *widget, std::function<QString()> sheet)
{
    Appearance::follow(
        widget, [widget, sheet = std::move(sheet)] { widget->setStyleSheet(sheet()); },
        QStringLiteral("themed.styleSheet"));
}

void setSymbol(QLabel *label, const QString &symbol, int size, ThemeColor color)
{
    label->setFixedSize(size, size);
    Appearance::follow(
        label,
        [label, symbol, size, color] {
            label->setPixmap(Icons::pixmap(symbol, size, Theme::color(color), label->devicePixelRatioF()));
        },
        QStringLiteral("themed.symbol"));
}

void setSymbol(QAbstractButton *button, const QString &symbol, int size, ThemeColor color)
{
    button->setIconSize(QSize(size, size));
    setSymbol(button, symbol, color);
}

// Leaves the icon size as it is; the overload with a size sets that first, then comes here.
void setSymbol(QAbstractButton *button, const QString &symbol, ThemeColor color)
{
    Appearance::follow(
        button, [button, symbol, color] { button->setIcon(Icons::get(symbol, Theme::color(color))); },
        QStringLiteral("themed.buttonSymbol"));
}

void setBordered(QAbstractButton *button, bool prominent)
{
    if (prominent)
        AppStyle::ringFilledButton(button, [] { return 5; });
    setStyleSheet(button, [prominent] {
        const QString fill = css(prominent ? ThemeColor::accentFill : ThemeColor::surface);
        const QString hover = css(prominent ? ThemeColor::accentFillHover : ThemeColor::raised);
        const QString text = css(prominent ? ThemeColor::onBrand : ThemeColor::ink);
        const QString border = css(prominent ? ThemeColor::accentFill : ThemeColor::hairlineStrong);
        const QString focus = css(ThemeColor::accent);
        // A disabled button of either kind sits on the recessed fill with muted text: it reads as out of use, and
        // a prominent one loses its accent fill (dark text on it could not be read).
        const QString disabledText = css(prominent ? ThemeColor::inkMuted : ThemeColor::inkFaint);
        // Only a prominent button changes its fill, from accentFill to sunken; a plain one keeps
        // the surface it has at rest.
        const QString disabledFill = css(prominent ? ThemeColor::sunken : ThemeColor::surface);
        const QString disabledBorder = css(ThemeColor::hairlineStrong);
        // The disabled rule comes last, so its colours win where several states apply. The values
        // go in with one arg() call and must stay in the order of %1 to %9.
        return QStringLiteral("QPushButton, QToolButton { background: %1; color: %3; border: 1px solid %4; border-radius: 5px;"
                              "%9 }"
                              "QPushButton:hover, QToolButton:hover { background: %2; }"
                              "QPushButton:focus, QToolButton:focus { border: 1px solid %5; }"
                              "QPushButton:disabled, QToolButton:disabled { color: %6; background: %7; border: 1px solid %8; }")
            .arg(fill, hover, text, border, focus, disabledText, disabledFill, disabledBorder,
                 AppStyle::buttonPadding(3, 10));
    });
}

// Alpha is written as 0 to 255, not 0 to 1: light hairlineStrong, 0.18, becomes rgba(0, 0, 0, 46).
QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString css(ThemeColor color)
{
    return css(Theme::color(color));
}

} // namespace quorvanta::Themed
