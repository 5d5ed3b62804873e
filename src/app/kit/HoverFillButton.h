#pragma once

// A painted push button for the small toggles, chips and pills of a toolbar: a fill that eases between its idle
// and hover colours with the quick animation (at once without motion), a fill and ink of its own while checked
// (eased the same way), a one-point hairline outline unless the look has none (the accent while the keyboard
// focus is on it), and 85 % opacity while pressed.
// Its shape is a capsule or a rounded rectangle of a given radius.

#include "app/kit/Theme.h"

#include <QPushButton>

namespace quorvanta {

class EasedState;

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
        bool outlined = true;
    };

    explicit HoverFillButton(const QString &text, Look look, QWidget *parent = nullptr);

    // 0 (idle fill) … 1 (hover fill); moves with the pointer.
    double hoverProgress() const;
    // The opacity the button is drawn with now: 0.85 while pressed, else 1.
    double paintOpacity() const;
    // The fill and ink drawn now (the checked ones once checked).
    QColor currentFill() const;
    QColor currentInk() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    EasedState *m_hover;
    EasedState *m_checked;
};

} // namespace quorvanta
