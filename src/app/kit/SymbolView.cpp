/*
 * Paints one symbol in a theme colour looked up at each paint, so setters and appearance changes
 * only request a repaint.
 */
#include "app/kit/SymbolView.h"

#include "app/kit/Icons.h"

#include <QPainter>

namespace quorvanta {

SymbolView::SymbolView(const QString &symbol, int size, ThemeColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void SymbolView::setSymbol(const QString &symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

// Leaving out the opacity sets it back to 1.0 rather than keeping the earlier value.
void SymbolView::setColor(ThemeColor color, double opacity)
{
    if (m_color == color && m_opacity == opacity)
        return;
    m_color = color;
    m_opacity = opacity;
    update();
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QColor c = Theme::color(m_color);
    // Multiplies the colour's own alpha: hairline in light, 0.1, at opacity 0.5 is drawn at 0.05.
    c.setAlphaF(c.alphaF() * float(m_opacity));
    if (c.alpha() == 0)
        return;
    QPainter painter(this);
    painter.drawPixmap(rect(), Icons::pixmap(m_symbol, m_size, c, devicePixelRatioF()));
}

} // namespace quorvanta

#include "moc_SymbolView.cpp"
