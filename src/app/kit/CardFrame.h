#pragma once

#include "app/kit/CardStyle.h"

#include <QWidget>

namespace quorvanta {

// A widget framed as a card: it takes the full width offered, pads its content by the style's padding and
// paints the rounded fill and outline behind it. Content goes into its layout (or setContent).
class CardFrame : public QWidget
{
    Q_OBJECT
public:
    explicit CardFrame(const CardStyle &style, QWidget *parent = nullptr);

    const CardStyle &style() const { return m_style; }
    void setStyle(const CardStyle &style);
    // Places `content` as the card's only child at the leading edge.
    void setContent(QWidget *content);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CardStyle m_style;
};

} // namespace quorvanta
