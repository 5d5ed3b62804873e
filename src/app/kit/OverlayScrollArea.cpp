#include "app/kit/OverlayScrollArea.h"

#include <QScrollBar>

namespace quorvanta {

OverlayScrollArea::OverlayScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area's own bar would narrow the viewport and move the column; a bar of our own lies over the margin
    // and drives the area's (hidden) one.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setObjectName(QStringLiteral("overlayScrollBar"));
    m_bar->setFocusPolicy(Qt::NoFocus);
    m_bar->hide();
    QScrollBar *inner = verticalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int minimum, int maximum) {
        m_bar->setRange(minimum, maximum);
        m_bar->setPageStep(inner->pageStep());
        m_bar->setSingleStep(inner->singleStep());
        m_bar->setVisible(maximum > minimum);
        placeBar();
    });
    connect(inner, &QScrollBar::valueChanged, m_bar, &QScrollBar::setValue);
    connect(m_bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    // Tab goes to the controls inside (which scroll into view), not to the scrolling area itself.
    setFocusPolicy(Qt::NoFocus);
}

void OverlayScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeBar();
}

void OverlayScrollArea::placeBar()
{
    const int barWidth = m_bar->sizeHint().width();
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
    m_bar->setPageStep(verticalScrollBar()->pageStep());
    m_bar->raise();
}

} // namespace quorvanta

#include "moc_OverlayScrollArea.cpp"
