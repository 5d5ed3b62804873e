#include "app/kit/CardFrame.h"

#include "app/kit/Appearance.h"
#include "app/kit/KeptPlace.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
// The card's column, aligned as its alignment asks (the leading edge and top unless a card says otherwise). Qt
// gives an aligned layout at most its size hint's height, so text that wraps onto more lines than at its
// preferred width (a narrow card) would be cut; this column takes the height its width needs.
class AlignedColumn final : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;

    void setGeometry(const QRect &rect) override
    {
        const Qt::Alignment align = alignment();
        QRect area = rect;
        const Qt::Orientations expanding = expandingDirections();
        if (!(expanding & Qt::Horizontal) && (align & Qt::AlignHorizontal_Mask))
            area.setWidth(std::min(rect.width(), sizeHint().width()));
        if (!(expanding & Qt::Vertical) && (align & Qt::AlignVertical_Mask)) {
            const int need = hasHeightForWidth() ? heightForWidth(area.width()) : sizeHint().height();
            area.setHeight(std::min(rect.height(), std::max(need, minimumSize().height())));
        }
        // The box lays out the area it is given (its own alignment would shrink it again); a plain setter.
        setAlignment({});
        QVBoxLayout::setGeometry(area);
        setAlignment(align);
    }
};
} // namespace

CardFrame::CardFrame(const CardStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *layout = new AlignedColumn(this);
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
    KeptPlace::Remaking remaking(box->parentWidget());
    remaking.empty(box, {content});
    box->addWidget(content);
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_style.paint(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace quorvanta

#include "moc_CardFrame.cpp"
