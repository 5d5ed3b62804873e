#pragma once

#include "app/kit/Theme.h"

#include <QWidget>

namespace quorvanta {

// A system symbol drawn at a fixed size in a theme colour (recoloured for light and dark); decoration only.
class SymbolView final : public QWidget
{
    Q_OBJECT

public:
    SymbolView(const QString &symbol, int size, ThemeColor color, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    ThemeColor color() const { return m_color; }
    void setSymbol(const QString &symbol);
    void setColor(ThemeColor color, double opacity = 1.0);

    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_size;
    ThemeColor m_color;
    double m_opacity = 1.0;
};

} // namespace quorvanta
