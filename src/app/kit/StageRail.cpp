/*
 * Paints a row of numbered stage marks, or of bare dots when compact, over a line that runs
 * towards the current stage. What it shows comes from one set of inputs, which setInputs replaces
 * whole before it refreshes the height, the accessible text, the emphasis and the pulse. Two
 * animations feed the paint: one writes the scale of the emphasised mark, the other the opacity of
 * the cursor's symbol. Painting, tooltips and the pulse's partial repaint take their geometry from
 * markRect, so a change there moves them together.
 */
#include "app/kit/StageRail.h"
#include "core/PrintfText.h"

#include "app/kit/Appearance.h"
#include "app/kit/Icons.h"
#include "app/kit/Motion.h"
#include "app/kit/QuietSet.h"
#include "state/UiScale.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

namespace quorvanta {

namespace {

const QString kComplete = QStringLiteral("complete");
const QString kPartial = QStringLiteral("partial");
const QString kPending = QStringLiteral("pending");

constexpr qreal compactDot = 8;
constexpr qreal fullSymbol = 14;
constexpr qreal fullSpacing = 2;
constexpr qreal pulseLow = 0.35;

QFont numberFont()
{
    // The style hint steers Qt to another fixed-width face if the family asked for is not
    // available; markWidth relies on digits of equal width.
    QFont font = Theme::mono(9, QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace

// An unknown status differs from a pending one only in the compact rail: a solid muted dot instead
// of a canvas-filled dot with a muted ring. In the full rail both are the same muted circle.
StageRail::StatusLook StageRail::lookFor(const QString &status)
{
    if (status == kComplete)
        return {ThemeColor::up, std::nullopt, QStringLiteral("checkmark.circle.fill"), ThemeColor::up};
    if (status == kPartial)
        return {ThemeColor::caution, std::nullopt, QStringLiteral("circle.lefthalf.filled"), ThemeColor::caution};
    if (status == kPending)
        return {ThemeColor::canvas, ThemeColor::inkMuted, QStringLiteral("circle"), ThemeColor::inkMuted};
    return {ThemeColor::inkMuted, std::nullopt, QStringLiteral("circle"), ThemeColor::inkMuted};
}

// An unknown cursor gives 0, the same as a match on the first stage, and so does an empty list.
// Callers that must tell these apart check for a matching key or the list's size themselves.
int StageRail::cursorIndex(const QList<Label> &labels, const QString &cursor)
{
    for (int i = 0; i < labels.size(); ++i) {
        if (labels[i].key == cursor)
            return i;
    }
    return 0;
}

// Keeps what follows the last middle dot, so "2 · Review" gives "Review"; a name without a dot is
// kept whole. A name that ends in the dot gives an empty string, for which summary falls back to
// the cursor's key.
QString StageRail::stageName(const QString &name)
{
    const int dot = name.lastIndexOf(QChar(0x00B7));
    QString tail = dot < 0 ? name : name.mid(dot + 1);
    // Only spaces and tabs are trimmed.
    qsizetype start = 0;
    qsizetype end = tail.size();
    while (start < end && (tail[start] == QLatin1Char(' ') || tail[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (tail[end - 1] == QLatin1Char(' ') || tail[end - 1] == QLatin1Char('\t')))
        --end;
    return tail.mid(start, end - start);
}

QString StageRail::summary(const QList<Label> &labels, const StatusFor &statusFor, const QString &cursor,
                           bool running)
{
    int filed = 0;
    for (const Label &label : labels) {
        // Every status but pending counts as filed, partial and unknown ones included.
        if (!statusFor || statusFor(label.key) != kPending)
            ++filed;
    }
    QString text = QStringLiteral("%1 of %2 stages filed").arg(filed).arg(labels.size());
    if (running) {
        QString stage;
        for (const Label &label : labels) {
            if (label.key == cursor) {
                stage = stageName(label.name);
                break;
            }
        }
        if (stage.isEmpty())
            stage = cursor;
        text += QStringLiteral(", running, at ") + stage;
    }
    return text;
}

// The stages split the width into count - 1 equal steps: at width 300 with 4 stages and the cursor
// at index 2, the line is 200 long. Fewer than two stages have no step to divide by, hence the
// early 0.
qreal StageRail::lineWidth(qreal width, int count, int cursorIndex, bool compact)
{
    if (compact)
        return width;
    if (count < 2)
        return 0;
    const qreal step = width / qreal(count - 1);
    return std::max<qreal>(0, step * cursorIndex);
}

StageRail::StatusFor StageRail::statusesFrom(const QMap<QString, QString> &statuses)
{
    // The lambda holds its own copy of the map, so later changes to the caller's map do not reach
    // it. A key that is not in the map reads as pending.
    return [statuses](const QString &key) { return statuses.value(key, kPending); };
}

StageRail::StageRail(const Inputs &inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(railHeight());
    setAccessibleName(summaryText());
    m_scaleAnimation = new QVariantAnimation(this);
    m_scaleAnimation->setStartValue(1.0);
    m_scaleAnimation->setEndValue(cursorScale);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_emphasisScale = value.toDouble();
        update();
    });
    m_pulseAnimation = new QVariantAnimation(this);
    m_pulseAnimation->setStartValue(1.0);
    m_pulseAnimation->setEndValue(pulseLow);
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_pulse = value.toDouble();
        // Only the cursor's symbol fades: the rest of the rail (its line, the other marks, every number) stays as
        // drawn.
        update(pulsedArea());
    });
    // updatePulse asks again whether motion is allowed, so the pulse can start or stop here
    // without new inputs.
    connect(&Appearance::instance(), &Appearance::changed, this, [this] {
        updatePulse();
        update();
    });
    // Both calls need the two animations to exist. The first emphasis is set at full scale at
    // once, without growing.
    updateEmphasis(false);
    updatePulse();
}

StageRail::~StageRail() = default;

void StageRail::setInputs(const Inputs &inputs)
{
    // Compared before the old inputs are overwritten. The status function is left out of the
    // comparison: it affects neither emphasis nor pulse, and the update() at the end repaints in
    // any case.
    const bool emphasisChanged = inputs.running != m_inputs.running || inputs.cursor != m_inputs.cursor
        || inputs.compact != m_inputs.compact || inputs.labels != m_inputs.labels;
    m_inputs = inputs;
    setFixedHeight(railHeight());
    QuietSet::accessibleName(this, summaryText());
    if (emphasisChanged) {
        updateEmphasis(true);
        updatePulse();
    }
    update();
}

QString StageRail::summaryText() const
{
    return summary(m_inputs.labels, m_inputs.statusFor, m_inputs.cursor, m_inputs.running);
}

bool StageRail::emphasised(int index) const
{
    if (m_inputs.compact || !m_inputs.running || index < 0 || index >= m_inputs.labels.size())
        return false;
    return m_inputs.labels[index].key == m_inputs.cursor;
}

// Only one index carries a scale, so when the cursor moves from stage 1 to stage 2 the old mark
// drops to normal size at once and the new one grows. A mark shrinks gradually only when no stage
// is emphasised any more.
void StageRail::updateEmphasis(bool animate)
{
    int target = -1;
    for (int i = 0; i < m_inputs.labels.size(); ++i) {
        if (emphasised(i)) {
            target = i;
            break;
        }
    }
    const bool motion = animate && Motion::motionOK();
    m_scaleAnimation->stop();
    if (target == m_emphasisIndex && (target < 0 || m_emphasisScale == cursorScale))
        return;
    if (target < 0) {
        // The emphasis leaves its mark: shrink it back.
        if (!motion || m_emphasisIndex < 0) {
            m_emphasisIndex = -1;
            m_emphasisScale = 1.0;
            update();
            return;
        }
        // The index stays on the old mark while it shrinks, as markScale needs it there. Starting
        // from the current scale lets an interrupted growth, or a second call during the shrink,
        // go on without a jump.
        const int leaving = m_emphasisIndex;
        m_scaleAnimation->setStartValue(m_emphasisScale);
        m_scaleAnimation->setEndValue(1.0);
        Motion::configure(*m_scaleAnimation, Theme::smooth(), true);
        // Removes the handler of an earlier shrink; otherwise one more would stay connected after
        // each.
        disconnect(m_scaleAnimation, &QVariantAnimation::finished, this, nullptr);
        connect(m_scaleAnimation, &QVariantAnimation::finished, this, [this, leaving] {
            // The index is released only if the shrink ran to its end and no other mark has taken
            // the emphasis meanwhile.
            if (m_emphasisIndex == leaving && m_emphasisScale == 1.0)
                m_emphasisIndex = -1;
        });
        m_scaleAnimation->start();
        return;
    }
    disconnect(m_scaleAnimation, &QVariantAnimation::finished, this, nullptr);
    m_emphasisIndex = target;
    if (!motion) {
        m_emphasisScale = cursorScale;
        update();
        return;
    }
    m_emphasisScale = 1.0;
    m_scaleAnimation->setStartValue(1.0);
    m_scaleAnimation->setEndValue(cursorScale);
    Motion::configure(*m_scaleAnimation, Theme::smooth(), true);
    m_scaleAnimation->start();
}

void StageRail::updatePulse()
{
    const bool pulse = !m_inputs.compact && m_inputs.running && Motion::motionOK()
        && cursorIndex(m_inputs.labels, m_inputs.cursor) < m_inputs.labels.size()
        && std::any_of(m_inputs.labels.begin(), m_inputs.labels.end(),
                       [this](const Label &l) { return l.key == m_inputs.cursor; });
    // A pulse already running is left alone, so new inputs do not restart its beat. If the cursor
    // has moved, the pulse goes on at the new mark, because paintEvent and pulsedArea look the
    // cursor up afresh.
    if (pulse == isPulsing())
        return;
    if (!pulse) {
        m_pulseAnimation->stop();
        // Back to full opacity, so the next pulse does not begin from a half-faded value.
        m_pulse = 1.0;
        update();
        return;
    }
    m_pulseAnimation->setStartValue(1.0);
    m_pulseAnimation->setEndValue(pulseLow);
    Motion::configure(*m_pulseAnimation, Theme::pulse(), true);
    m_pulseAnimation->start();
}

// This must mirror the symbol rectangle and the scaling in paintEvent. The symbol lies at the top
// of its mark, so scaling about the mark's centre also shifts it upwards; an area that missed this
// would leave stale pixels behind.
QRect StageRail::pulsedArea() const
{
    const int cursor = cursorIndex(m_inputs.labels, m_inputs.cursor);
    if (cursor < 0 || cursor >= m_inputs.labels.size())
        return rect();
    // The symbol as the cursor's mark draws it, grown about the mark's centre, with a pixel round it for the
    // antialiased edge.
    const QRectF mark = markRect(cursor);
    const QRectF symbol(mark.center().x() - fullSymbol / 2, mark.top(), fullSymbol, fullSymbol);
    const qreal scale = markScale(cursor);
    const QPointF centre = mark.center();
    const QRectF grown(centre + (symbol.topLeft() - centre) * scale, symbol.size() * scale);
    return grown.toAlignedRect().adjusted(-1, -1, 1, 1);
}

bool StageRail::isPulsing() const
{
    return m_pulseAnimation->state() == QAbstractAnimation::Running;
}

qreal StageRail::markScale(int index) const
{
    return index == m_emphasisIndex ? m_emphasisScale : 1.0;
}

qreal StageRail::markWidth() const
{
    if (m_inputs.compact)
        return compactDot;
    const QFontMetricsF metrics(numberFont());
    // The highest number has the most digits, so it sets the width for all marks; an empty list is
    // measured as "1".
    const qreal digits = metrics.horizontalAdvance(QString::number(std::max<qsizetype>(1, m_inputs.labels.size())));
    return std::max(fullSymbol, std::ceil(digits));
}

QRectF StageRail::markRect(int index) const
{
    const int n = int(m_inputs.labels.size());
    const qreal w = markWidth();
    const qreal free = std::max<qreal>(0, width() - w);
    // Spreads the left edges over the width less one mark, so the last mark ends at the right
    // edge: width 300, marks 14 wide, 4 stages, index 2 gives 286 * 2 / 3, about 190.7. A single
    // mark sits at 0, and in a rail narrower than one mark they all do.
    const qreal x = n < 2 ? 0 : free * index / qreal(n - 1);
    const qreal h = m_inputs.compact ? compactDot : fullSymbol + fullSpacing + QFontMetricsF(numberFont()).height();
    return {x, (height() - h) / 2.0, w, h};
}

qreal StageRail::currentLineWidth() const
{
    return lineWidth(width(), int(m_inputs.labels.size()), cursorIndex(m_inputs.labels, m_inputs.cursor),
                     m_inputs.compact);
}

QSize StageRail::sizeHint() const
{
    const int n = int(m_inputs.labels.size());
    // Room for the marks with gaps of 8: five marks 14 wide ask for 5 * 14 + 4 * 8 = 102. The
    // minimum width is 0, so a layout may squeeze the rail until marks overlap.
    const int w = int(std::ceil(n * markWidth() + std::max(0, n - 1) * 8));
    return {w, railHeight()};
}

QSize StageRail::minimumSizeHint() const
{
    return {0, railHeight()};
}

int StageRail::railHeight() const
{
    if (m_inputs.compact)
        return compactHeight;
    // The numbers grow with the interface zoom and the symbols do not: where a mark no longer fits the fixed
    // height (from about 120 %), the rail grows to hold it rather than cut its symbol and number.
    const qreal mark = fullSymbol + fullSpacing + QFontMetricsF(numberFont()).height();
    return std::max(fullHeight, int(std::ceil(mark)));
}

bool StageRail::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int i = 0; i < m_inputs.labels.size(); ++i) {
            // Two extra pixels on each side make small marks easier to hit; where these areas
            // overlap, the earlier stage wins.
            if (markRect(i).adjusted(-2, -2, 2, 2).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), m_inputs.labels[i].name, this);
                return true;
            }
        }
        QToolTip::hideText();
        // An ignored help event lets Qt offer the tooltip to the parent widget.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void StageRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal mid = height() / 2.0;

    // The line, 1 point high, from the leading edge.
    const qreal line = currentLineWidth();
    if (line > 0)
        painter.fillRect(QRectF(0, mid - 0.5, line, 1), Theme::color(ThemeColor::hairline));

    const QFont number = numberFont();
    const int cursor = cursorIndex(m_inputs.labels, m_inputs.cursor);
    // Needed because cursorIndex answers 0 for an unknown key; without it the first number would
    // be painted as the current one.
    const bool cursorMatches = std::any_of(m_inputs.labels.begin(), m_inputs.labels.end(),
                                           [this](const Label &l) { return l.key == m_inputs.cursor; });
    for (int i = 0; i < m_inputs.labels.size(); ++i) {
        const Label &label = m_inputs.labels[i];
        // Asked anew for each mark on every paint, so a changed status shows only after a repaint.
        const QString status = m_inputs.statusFor ? m_inputs.statusFor(label.key) : kPending;
        const StatusLook look = lookFor(status);
        const QRectF rect = markRect(i);
        painter.save();
        const qreal scale = markScale(i);
        if (scale != 1.0) {
            // Scales about the mark's own centre, so the mark grows in place and its neighbours do
            // not move.
            painter.translate(rect.center());
            painter.scale(scale, scale);
            painter.translate(-rect.center());
        }
        if (m_inputs.compact) {
            const QRectF dot(rect.left(), mid - compactDot / 2, compactDot, compactDot);
            painter.setBrush(Theme::color(look.compactFill));
            if (look.compactRing) {
                painter.setPen(QPen(Theme::color(*look.compactRing), 1));
                // Half the pen's width inwards, so the ring's outer edge stays within the 8 wide
                // dot.
                painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
            } else {
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(dot);
            }
        } else {
            const QRectF symbol(rect.center().x() - fullSymbol / 2, rect.top(), fullSymbol, fullSymbol);
            const bool isCursor = cursorMatches && i == cursor;
            if (isCursor && isPulsing())
                painter.setOpacity(m_pulse);
            const QColor color = Theme::color(look.fullSymbolColor);
            if (look.fullSymbol == QLatin1String("circle")) {
                painter.setPen(QPen(color, 1.5));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(symbol.adjusted(1.5, 1.5, -1.5, -1.5));
            } else {
                const qreal dpr = devicePixelRatioF();
                // The source rectangle counts the pixmap's own pixels: at a pixel ratio of 2, 28
                // by 28 of them fill the 14 by 14 symbol.
                painter.drawPixmap(symbol, Icons::pixmap(look.fullSymbol, int(fullSymbol), color, dpr),
                                   QRectF(0, 0, fullSymbol * dpr, fullSymbol * dpr));
            }
            // The number must not fade with its symbol: the pulse repaints only the symbol's area.
            painter.setOpacity(1.0);
            painter.setFont(number);
            painter.setPen(Theme::color(isCursor ? ThemeColor::accent : ThemeColor::inkMuted));
            // Eight extra on each side leave room for the number while keeping it centred under
            // the symbol.
            const QRectF text(rect.left() - 8, symbol.bottom() + fullSpacing, rect.width() + 16,
                              rect.bottom() - symbol.bottom() - fullSpacing);
            painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, printfText("%lld", qlonglong(i + 1)));
        }
        painter.restore();
    }
}

} // namespace quorvanta

#include "moc_StageRail.cpp"
