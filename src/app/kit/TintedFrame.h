#pragma once

#include "app/kit/Theme.h"

#include <QPointer>
#include <QWidget>

namespace quorvanta {

// A rounded rectangle behind its layout: filled with `fill` at `fillOpacity`, outlined with `stroke` at
// `strokeOpacity`.
class TintedFrame final : public QWidget
{
public:
    TintedFrame(ThemeColor fill, double fillOpacity, ThemeColor stroke, double strokeOpacity, double radius,
                QWidget *parent = nullptr);

    // The frame is the visible edge of a borderless control inside it (a text field): while that control has the
    // keyboard focus, the outline is the focus ring.
    void ringFocusOf(QWidget *control);
    bool showsFocusRing() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeColor m_fill;
    double m_fillOpacity;
    ThemeColor m_stroke;
    double m_strokeOpacity;
    double m_radius;
    QPointer<QWidget> m_ringed;
};

} // namespace quorvanta
