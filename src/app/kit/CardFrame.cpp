#include "app/kit/CardFrame.h"

#include "app/kit/Appearance.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quorvanta {

CardFrame::CardFrame(const CardStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setStyle(style);
    connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void CardFrame::setStyle(const CardStyle &style)
{
    m_style = style;
    const int pad = qRound(style.pad);
    layout()->setContentsMargins(pad, pad, pad, pad);
    update();
}

void CardFrame::setContent(QWidget *content)
{
    auto *box = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = box->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    box->addWidget(content);
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_style.paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace quorvanta

#include "moc_CardFrame.cpp"
