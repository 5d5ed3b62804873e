#include "pages/portfolio/PortfolioWidgets.h"

#include "app/kit/TextTone.h"

#include <QLabel>
#include <QPainter>

namespace quorvanta::PortfolioWidgets {

QLabel *label(const QString &text, const QFont &font, ThemeColor color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    setTextTone(l, color);
    return l;
}

QWidget *hairline(QWidget *parent)
{
    auto *rule = new QWidget(parent);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    Appearance::follow(rule, [rule] {
        QPalette p = rule->palette();
        p.setColor(QPalette::Window, Theme::color(ThemeColor::hairline));
        rule->setPalette(p);
    });
    return rule;
}

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

Dot::Dot(ThemeColor color, QWidget *parent) : QWidget(parent), m_color(color)
{
    setFixedSize(6, 6);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void Dot::setColor(ThemeColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void Dot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(m_color));
    p.drawEllipse(rect());
}

} // namespace quorvanta::PortfolioWidgets
