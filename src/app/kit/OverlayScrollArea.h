#pragma once

#include <QScrollArea>

class QScrollBar;

namespace quorvanta {

// A vertical scroll area whose bar lies over the right edge of the content and takes no width of its own, so a
// centred column stands where it would without the bar, scrolling or not. No frame, no sideways scrolling; the
// area itself is no Tab stop (the controls inside are, and scroll into view). The content is resized to the
// area's width.
class OverlayScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit OverlayScrollArea(QWidget *parent = nullptr);
    // The bar shown while the content is taller than the area.
    QScrollBar *overlayBar() const { return m_bar; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBar();

    QScrollBar *m_bar;
};

} // namespace quorvanta
