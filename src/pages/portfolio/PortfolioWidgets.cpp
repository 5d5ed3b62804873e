/*
 * Builds the labels, rules and style-sheet colours from theme values; each widget is handed its
 * parent at creation, and Qt deletes it with that parent.
 */
#include "pages/portfolio/PortfolioWidgets.h"

#include "app/kit/SteadyLabel.h"
#include "app/kit/TextTone.h"
#include "app/kit/ThemedWidgets.h"

#include <QLabel>

namespace quorvanta::PortfolioWidgets {

QLabel *label(const QString &text, const QFont &font, ThemeColor color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // QLabel's default format guesses, so text that resembles HTML would be rendered as markup
    // instead of shown literally.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    setTextTone(l, color);
    return l;
}

SteadyLabel *figureLabel(const QFont &font, ThemeColor color, QWidget *parent)
{
    auto *l = new SteadyLabel(parent);
    l->setFont(font);
    setTextTone(l, color);
    return l;
}

QWidget *hairline(QWidget *parent)
{
    auto *rule = new QWidget(parent);
    rule->setFixedHeight(1);
    Themed::fillWindow(rule, ThemeColor::hairline);
    return rule;
}

QString rgba(const QColor &c)
{
    // Channels stay 0 to 255 while alpha becomes a fraction: an alpha of 128 is 128/255, written
    // 0.502.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

} // namespace quorvanta::PortfolioWidgets
