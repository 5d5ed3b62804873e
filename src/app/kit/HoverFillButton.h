#pragma once

// A painted push button for the small toggles and chips of a toolbar: a fill that eases between its idle and
// hover colours with the quick animation (at once without motion), a distinct fill and ink while checked, a
// one-point hairline outline (the accent while the keyboard focus is on it), and 85 % opacity while pressed.
// Its shape is a capsule or a rounded rectangle of a given radius.

#include "app/kit/Theme.h"

#include <QPushButton>

class QVariantAnimation;

namespace quorvanta {

class HoverFillButton final : public QPushButton
{
    Q_OBJECT
public:
    struct Look
    {
        ThemeColor idleFill = ThemeColor::surface;
        ThemeColor hoverFill = ThemeColor::raised;
        ThemeColor checkedFill = ThemeColor::accentSoft;
        ThemeColor ink = ThemeColor::inkSecondary;
        ThemeColor checkedInk = ThemeColor::accent;
        ThemeColor outline = ThemeColor::hairline;
        // Corner radius in layout points; negative draws a capsule.
        double radius = -1;
        // Inner padding round the content, in layout points (scaled by the caller).
        int padX = 12;
        int padY = 8;
    };

    explicit HoverFillButton(const QString &text, Look look, QWidget *parent = nullptr);

    // 0 (idle fill) … 1 (hover fill); moves with the pointer.
    double hoverProgress() const { return m_progress; }
    // The opacity the button is drawn with now: 0.85 while pressed, else 1.
    double paintOpacity() const;
    // The fill drawn now (the checked fill while checked).
    QColor currentFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);

    Look m_look;
    QVariantAnimation *m_animation;
    bool m_hovering = false;
    double m_progress = 0;
};

} // namespace quorvanta
