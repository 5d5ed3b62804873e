/*
 * A push button drawn mostly by a style sheet that applyTheme() builds from the look, the colours,
 * the zoom and the text size. Every change to one of these, or to the symbol or the enabled state,
 * has to end in applyTheme(), since sheet, font and icon are fixed when it runs. paintEvent() adds
 * the focus rings the sheet does not draw.
 */
#include "app/kit/ActionButton.h"

#include "app/kit/AppStyle.h"
#include "app/kit/Icons.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace quorvanta {

namespace {
QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}
} // namespace

ActionButton::ActionButton(const QString &text, const QString &symbol, Look look, QWidget *parent)
    : QPushButton(text, parent), m_symbol(symbol), m_look(look)
{
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    // The callback holds a guarded pointer, so a call after the button is destroyed does nothing.
    QPointer<ActionButton> self(this);
    Appearance::follow(this, [self] {
        if (self)
            self->applyTheme();
    });
}

void ActionButton::setLook(Look look)
{
    if (m_look == look)
        return;
    m_look = look;
    applyTheme();
}

void ActionButton::setLabel(const QString &text, const QString &symbol)
{
    setText(text);
    // The text is not part of the sheet or the icon, so a new text alone needs no rebuild.
    if (m_symbol != symbol) {
        m_symbol = symbol;
        applyTheme();
    }
}

void ActionButton::setTextSize(double points)
{
    if (m_textSize == points)
        return;
    m_textSize = points;
    applyTheme();
}

void ActionButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // The sheet has its own disabled rule, but the icon is tinted when it is made and must be made
    // again.
    if (event->type() == QEvent::EnabledChange)
        applyTheme();
}

void ActionButton::paintEvent(QPaintEvent *event)
{
    // The button paints first; a ring drawn before it would be covered.
    QPushButton::paintEvent(event);
    if (m_look == Look::prominent && hasFocus() && isEnabled()) {
        QPainter painter(this);
        AppStyle::paintFilledRing(painter, QRectF(rect()), UiScale::scaled(6));
    } else if (m_look == Look::plain && hasFocus()) {
        QPainter painter(this);
        AppStyle::paintFocusRing(painter, QRectF(rect()), UiScale::scaled(6));
    }
}

void ActionButton::applyTheme()
{
    const bool prominent = m_look == Look::prominent;
    QColor text = prominent ? Theme::color(ThemeColor::onBrand) : Theme::color(ThemeColor::ink);
    if (m_look == Look::plain)
        text = Theme::color(ThemeColor::accent);
    const QColor fill = prominent ? Theme::color(ThemeColor::accentFill) : Theme::color(ThemeColor::surface);
    const QColor hover = prominent ? Theme::color(ThemeColor::accentFillHover) : Theme::color(ThemeColor::raised);
    const QColor stroke = Theme::color(ThemeColor::hairlineStrong);
    // Disabled, a prominent button leaves the accent for the recessed fill, with muted text that stays legible on it.
    const QColor disabled = Theme::color(prominent ? ThemeColor::inkMuted : ThemeColor::inkFaint);
    const QString padding = AppStyle::buttonPadding(5, 10);
    const int radius = UiScale::scaled(6);
    QString sheet;
    if (m_look == Look::plain) {
        // This sheet has no focus rule, so the ring comes from paintEvent().
        sheet = QStringLiteral("QPushButton { border: none; background: transparent; color: %1;%2 }"
                               "QPushButton:disabled { color: %3; }")
                    .arg(rgba(text), padding, rgba(disabled));
    } else {
        // Each arg() call fills the lowest markers left: three colours take %1 to %3, the radius
        // %4, and the last six %5 to %10, so the order of the calls matters. The disabled rule
        // stands last so that its background wins over the hover one. A prominent button's border
        // has its fill colour and does not show until focus or disabling changes it.
        sheet = QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                               "%5 }"
                               "QPushButton:hover { background: %6; }"
                               "QPushButton:focus { border: 1px solid %7; }"
                               "QPushButton:disabled { color: %8; background: %9; border-color: %10; }")
                    .arg(rgba(fill), rgba(text), rgba(prominent ? fill : stroke))
                    .arg(radius)
                    .arg(padding, rgba(hover), rgba(Theme::color(ThemeColor::accent)), rgba(disabled),
                         rgba(prominent ? Theme::color(ThemeColor::sunken) : fill), rgba(stroke));
    }
    setStyleSheet(sheet);
    setFont(Theme::ui(m_textSize));
    if (m_symbol.isEmpty()) {
        setIcon(QIcon());
    } else {
        setIcon(Icons::get(m_symbol, isEnabled() ? text : disabled));
        // A 12 point text gives a symbol of 13, which is then scaled with the zoom.
        const int symbol = UiScale::scaled(int(std::lround(m_textSize)) + 1);
        setIconSize(QSize(symbol, symbol));
    }
}

} // namespace quorvanta

#include "moc_ActionButton.cpp"
