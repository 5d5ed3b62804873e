#pragma once

#include <QWidget>

class QVariantAnimation;

namespace quorvanta {

// The indeterminate progress indicator: an arc turning round a faint ring, in the theme's colours, for work of
// unknown length (a page loading, a reply awaited, the browser leg of a sign-in). While the desktop asks for
// reduced motion the arc stands still, so the indicator is still seen but nothing moves.
//
// Three sizes, each a square of round(d × uiScale): small 16, regular 24, large 32. It turns only while shown;
// hiding it stops the timer. Each frame copies a picture of the indicator at one of 60 steps of its turn, made once
// for each size, scale and pair of colours on a thread of their own, asked for as the indicator is made (a frame
// before they come shows nothing). To assistive technology it is a busy progress indicator named by its accessible
// name ("Loading" unless set).
class Spinner final : public QWidget
{
    Q_OBJECT
public:
    enum class Size { small, regular, large };

    explicit Spinner(Size size = Size::regular, QWidget *parent = nullptr);

    Size spinnerSize() const { return m_size; }
    void setSpinnerSize(Size size);
    // The side of the square in layout points at the current interface scale.
    static int side(Size size);

    // Whether the arc is turning now (shown and motion allowed).
    bool isTurning() const;
    // The arc's current angle in degrees (0 is twelve o'clock); fixed while motion is reduced.
    double angle() const { return m_angle; }

    // Whether the pictures of its turn at its size and colours are made, so a frame shows it.
    bool picturesReady() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncMotion();
    // Asks for the pictures of its turn at its size and colours.
    void prepare();

    Size m_size;
    QVariantAnimation *m_turn;
    double m_angle = 0.0;
};

} // namespace quorvanta
