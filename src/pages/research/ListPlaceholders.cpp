#include "pages/research/ListPlaceholders.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
#include "pages/research/ResearchWidgets.h"
#include "state/UiScale.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quorvanta {

namespace {
class Bar final : public QWidget
{
public:
    explicit Bar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(84);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(&Appearance::instance(), &Appearance::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(CardStyle::shape(rect(), UiScale::scaled(8)), Theme::color(ThemeColor::sunken));
    }
};
} // namespace

ListLoadingBars::ListLoadingBars(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("research.list.loading"));
    setAccessibleName(QStringLiteral("Loading dossiers"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (int i = 0; i < 3; ++i)
        layout->addWidget(new Bar(this));
}

ListErrorPanel::ListErrorPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("research.list.error"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(UiScale::scaled(8));
    layout->addStretch(1);
    auto *icon = new QLabel(this);
    Appearance::follow(icon, [icon] {
        icon->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), UiScale::scaled(28),
                                      Theme::color(ThemeColor::caution), icon->devicePixelRatioF()));
    });
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(research::label(QStringLiteral("Couldn't load portfolio data"), Theme::display(15, QFont::DemiBold),
                                      ThemeColor::ink, this),
                      0, Qt::AlignHCenter);
    m_message = research::label(QString(), Theme::body(12), ThemeColor::inkSecondary, this, true);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setMaximumWidth(UiScale::scaled(420));
    layout->addWidget(m_message, 0, Qt::AlignHCenter);
    m_retry = research::button(QStringLiteral("Retry"), this);
    m_retry->setObjectName(QStringLiteral("research.list.retry"));
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    connect(m_retry, &QPushButton::clicked, this, &ListErrorPanel::retry);
}

void ListErrorPanel::setMessage(const QString &message)
{
    m_message->setText(message);
}

} // namespace quorvanta
