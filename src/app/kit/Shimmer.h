#pragma once

#include <QObject>
#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

namespace quorvanta {

// The loading pulse of a placeholder: once the placeholder comes on screen it fades between full and 0.55
// opacity for as long as it stays there (it pauses while the placeholder is hidden), or, where the desktop asks for
// less motion, dims to 0.55 once.
// Attached to the placeholder, which owns it. The placeholder's blocks (the placeholder itself or the
// PlaceholderBlocks inside it) paint at the pulse's opacity: no graphics effect, whose every frame would draw the
// placeholder into a fresh off-screen pixmap of its whole size first.
class Shimmer final : public QObject
{
    Q_OBJECT

public:
    static constexpr double dimmedOpacity = 0.55;

    explicit Shimmer(QWidget *placeholder);

    // Whether the placeholder has come on screen (never set back).
    bool isOn() const { return m_on; }
    // Whether the pulse runs: from the placeholder's coming on screen while it stays there, where motion is allowed.
    bool pulsing() const;
    // The placeholder's current opacity.
    double opacity() const { return m_opacity; }
    // The opacity a block paints at: that of the nearest shimmer on it or on one of its ancestors, else 1.
    static double opacityAt(const QWidget *block);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void turnOn();
    void setOpacity(double opacity);

    QWidget *m_target;
    double m_opacity = 1.0;
    QVariantAnimation *m_animation = nullptr;
    bool m_on = false;
};

// A rounded placeholder block filled with the surface colour, the shape of content still loading. It takes
// the full width offered and a fixed height; assistive technology hears "Loading". The shape is drawn once per
// size, colour and scale and each frame of the pulse copies it at the pulse's opacity.
class PlaceholderBlock final : public QWidget
{
    Q_OBJECT

public:
    PlaceholderBlock(int height, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QPixmap m_shape;
    QRgb m_shapeColor = 0;
};

} // namespace quorvanta
