#pragma once

#include <QLabel>

namespace quorvanta {

// A one-line plain-text label that shows as much of its text as its current width allows, cutting it with an
// ellipsis (in the middle unless told otherwise). text() stays the whole text (so accessibility reads all of
// it); the cut is made again at every paint, so it follows the label's width as the layout resizes it. While the
// text is cut, hovering shows it whole (unless the label was given a tooltip of its own).
class ElidedLabel final : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    // The text as it is shown at the current width.
    QString displayedText() const;

    Qt::TextElideMode elideMode() const { return m_mode; }
    void setElideMode(Qt::TextElideMode mode);

    // Shrinks down to an ellipsis; the size hint stays that of the whole text.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;

    Qt::TextElideMode m_mode = Qt::ElideMiddle;
};

} // namespace quorvanta
