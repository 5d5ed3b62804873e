#include "app/kit/Spinner.h"

#include "app/kit/Appearance.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QVariantAnimation>

namespace quorvanta {

namespace {

// One full turn takes this long.
constexpr int turnMs = 900;
// The arc covers this much of the ring.
constexpr double arcDegrees = 100.0;

class SpinnerAccessible final : public QAccessibleWidget
{
public:
    explicit SpinnerAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? QStringLiteral("Loading") : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = true;
        s.animated = static_cast<const Spinner *>(widget())->isTurning();
        return s;
    }
};

QAccessibleInterface *spinnerFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("quorvanta::Spinner") && object && object->isWidgetType())
        return new SpinnerAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

Spinner::Spinner(Size size, QWidget *parent) : QWidget(parent), m_size(size), m_turn(new QVariantAnimation(this))
{
    QAccessible::installFactory(spinnerFactory); // a factory installed again is kept once
    setObjectName(QStringLiteral("spinner"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(turnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
    // Colours are read while painting; motion may be turned on or off while the indicator is up.
    Appearance::follow(this, [this] {
        syncMotion();
        update();
    });
}

int Spinner::side(Size size)
{
    switch (size) {
    case Size::small: return UiScale::scaled(16);
    case Size::regular: return UiScale::scaled(24);
    case Size::large: return UiScale::scaled(32);
    }
    return UiScale::scaled(24);
}

void Spinner::setSpinnerSize(Size size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

QSize Spinner::sizeHint() const
{
    const int s = side(m_size);
    return {s, s};
}

bool Spinner::isTurning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void Spinner::syncMotion()
{
    const bool turn = isVisible() && Appearance::instance().motionOK();
    if (turn && !isTurning()) {
        m_turn->start();
    } else if (!turn && isTurning()) {
        m_turn->stop();
        // Standing still, the arc rests in one fixed place rather than wherever it stopped.
        m_angle = 0.0;
        update();
    }
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncMotion();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    syncMotion();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(width(), height());
    // The ring's line grows with the indicator: 2 at small, 2.5 at regular, 3 at large (before the scale).
    const qreal line = std::max(1.5, s / 10.0);
    const QRectF ring = QRectF((width() - s) / 2.0, (height() - s) / 2.0, s, s)
                            .adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QColor track = Theme::color(ThemeColor::accent);
    track.setAlphaF(0.18f);
    p.setPen(QPen(track, line, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(ring);
    QPen arc(Theme::color(ThemeColor::accent), line, Qt::SolidLine, Qt::RoundCap);
    if (!isEnabled())
        arc.setColor(Theme::color(ThemeColor::inkMuted));
    p.setPen(arc);
    // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree; ours run clockwise from twelve.
    const int start = int(std::lround((90.0 - m_angle) * 16));
    p.drawArc(ring, start, int(-arcDegrees * 16));
}

} // namespace quorvanta

#include "moc_Spinner.cpp"
