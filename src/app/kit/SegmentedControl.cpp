#include "app/kit/SegmentedControl.h"

#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/ColorMix.h"
#include "app/kit/EasedState.h"
#include "app/kit/Icons.h"
#include "app/kit/RadioGroup.h"
#include "app/kit/RowHover.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

namespace quorvanta {

namespace {

// The symbol's side and the gap between the icon, the text and the count, at the interface scale.
int segmentIconSize() { return UiScale::scaled(12); }
int segmentGap() { return UiScale::scaled(6); }
int segmentSpacing() { return UiScale::scaled(4); } // between segments

int segmentPadH() { return UiScale::scaled(12); }
int segmentPadV() { return UiScale::scaled(8); }
int segmentTrackPad() { return UiScale::scaled(2); }
QFont segmentTitleFont() { return Theme::body(13); }
QFont segmentCountFont() { return Theme::ui(10); }

} // namespace

// ---- one segment ----

SegmentButton::SegmentButton(int id, const QString &text, const QString &symbol, SegmentedControl *control)
    : QPushButton(text, control), m_id(id), m_symbol(symbol), m_control(control), m_hover(new EasedState(this)),
      m_chosen(new EasedState(this))
{
    setCheckable(true);
    setAutoDefault(false);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(segmentTitleFont());
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_hover->track(this);
    connect(m_hover, &EasedState::progressChanged, this, qOverload<>(&QWidget::update));
    connect(m_chosen, &EasedState::progressChanged, this, qOverload<>(&QWidget::update));
}

void SegmentButton::setCount(const QString &count)
{
    if (count == m_count)
        return;
    m_count = count;
    updateGeometry();
    // The picker lays its segments out itself: it is told, so that it grows (or wraps) for the new digits.
    m_control->segmentResized();
    update();
}

double SegmentButton::chosenProgress() const
{
    return m_chosen->progress();
}

double SegmentButton::hoverProgress() const
{
    return m_hover->progress();
}

void SegmentButton::showChosen(bool chosen, bool animate)
{
    if (isChecked() != chosen)
        setChecked(chosen);
    if (animate)
        m_chosen->set(chosen);
    else
        m_chosen->jump(chosen);
    update();
}

int SegmentButton::contentStart() const
{
    // A segment given more than it needs (a picker of a set width) centres its content.
    return segmentPadH() + std::max(0, (width() - sizeHint().width()) / 2);
}

QRect SegmentButton::textRect() const
{
    const int x = contentStart() + (m_symbol.isEmpty() ? 0 : segmentIconSize() + segmentGap());
    return QRect(x, 0, QFontMetrics(segmentTitleFont()).horizontalAdvance(text()), height());
}

QRect SegmentButton::countRect() const
{
    if (m_count.isEmpty())
        return {};
    const QRect text = textRect();
    return QRect(text.left() + text.width() + segmentGap(), 0, QFontMetrics(segmentCountFont()).horizontalAdvance(m_count),
                 height());
}

QStringList SegmentButton::cutTexts() const
{
    QStringList cut;
    const int end = width() - segmentPadH();
    if (textRect().left() + textRect().width() > end)
        cut << text();
    if (!m_count.isEmpty() && countRect().left() + countRect().width() > end)
        cut << m_count;
    return cut;
}

QSize SegmentButton::sizeHint() const
{
    const QFontMetrics title(segmentTitleFont());
    int w = title.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        w += segmentIconSize() + segmentGap();
    int h = std::max(title.height(), m_symbol.isEmpty() ? 0 : segmentIconSize());
    if (!m_count.isEmpty()) {
        const QFontMetrics small(segmentCountFont());
        w += segmentGap() + small.horizontalAdvance(m_count);
        h = std::max(h, small.height());
    }
    return QSize(w + 2 * segmentPadH(), h + 2 * segmentPadV());
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double chosen = m_chosen->progress();
    const qreal radius = UiScale::scaled(6);
    // The raised fill under the pointer, the soft accent wash on the chosen segment, each eased.
    const QColor fill = mixColor(RowHover::fill(m_hover->progress()), Theme::color(ThemeColor::accentSoft), chosen);
    if (fill.alpha() > 0)
        p.fillPath(CardStyle::shape(QRectF(rect()), radius), fill);
    // The style's ring: whole pixels of the focus colour along the edge, apart from the chosen segment's wash.
    if (hasFocus())
        AppStyle::paintFocusRing(p, QRectF(rect()), radius);
    const QColor ink = isEnabled() ? mixColor(Theme::color(ThemeColor::inkSecondary), Theme::color(ThemeColor::accent), chosen)
                                   : Theme::color(ThemeColor::inkFaint);
    int x = contentStart();
    const int cy = height() / 2;
    if (!m_symbol.isEmpty()) {
        const int icon = segmentIconSize();
        p.drawPixmap(QRect(x, cy - icon / 2, icon, icon), Icons::pixmap(m_symbol, icon, ink, devicePixelRatioF()));
        x += icon + segmentGap();
    }
    const QFont title = segmentTitleFont();
    const int tw = QFontMetrics(title).horizontalAdvance(text());
    p.setFont(title);
    p.setPen(ink);
    p.drawText(QRect(x, 0, tw, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text());
    if (!m_count.isEmpty()) {
        p.setFont(segmentCountFont());
        p.setPen(Theme::color(chosen >= 0.5 ? ThemeColor::accent : ThemeColor::inkMuted));
        p.drawText(countRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, m_count);
    }
}

void SegmentButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: m_control->step(this, layoutDirection() == Qt::RightToLeft && event->key() == Qt::Key_Left ? 1 : -1); return;
    case Qt::Key_Right:
    case Qt::Key_Down: m_control->step(this, layoutDirection() == Qt::RightToLeft && event->key() == Qt::Key_Right ? -1 : 1); return;
    case Qt::Key_Home: m_control->step(this, -int(m_control->m_segments.indexOf(this))); return;
    case Qt::Key_End:
        m_control->step(this, int(m_control->m_segments.size() - 1 - m_control->m_segments.indexOf(this)));
        return;
    default: QPushButton::keyPressEvent(event);
    }
}

void SegmentButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    update();
}

void SegmentButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    update();
}

// ---- the picker ----

SegmentedControl::SegmentedControl(const QString &accessibleName, QWidget *parent) : QWidget(parent)
{
    // A named group around its radio buttons.
    RadioGroup::expose(this, accessibleName, {});
    // As wide as its segments in one row; narrower than that, the segments go on as many rows as they need.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&Appearance::instance(), &Appearance::changed, this, [this] {
        update();
        for (SegmentButton *s : std::as_const(m_segments))
            s->update();
    });
}

SegmentButton *SegmentedControl::addSegment(int id, const QString &text, const QString &objectName, const QString &symbol)
{
    auto *segment = new SegmentButton(id, text, symbol, this);
    segment->setObjectName(objectName);
    RadioGroup::join(segment); // a radio button named by its text and its count
    connect(segment, &QAbstractButton::clicked, this, [this, id] { choose(id); });
    m_segments << segment;
    segment->show();
    placeSegments();
    segment->showChosen(id == m_selected, false);
    syncFocusPolicies();
    updateGeometry();
    return segment;
}

SegmentButton *SegmentedControl::segment(int id) const
{
    for (SegmentButton *s : m_segments) {
        if (s->id() == id)
            return s;
    }
    return nullptr;
}

void SegmentedControl::select(int id, bool animate)
{
    const bool changed = id != m_selected;
    m_selected = id;
    for (SegmentButton *s : std::as_const(m_segments))
        s->showChosen(s->id() == id, animate);
    syncFocusPolicies();
    if (changed) {
        if (SegmentButton *s = segment(id); s && QAccessible::isActive()) {
            QAccessible::State checked;
            checked.checked = true;
            QAccessibleStateChangeEvent event(s, checked);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void SegmentedControl::choose(int id)
{
    select(id, true);
    Q_EMIT chosen(id);
}

void SegmentedControl::step(SegmentButton *from, int step)
{
    const qsizetype n = m_segments.size();
    if (n == 0 || step == 0)
        return;
    const qsizetype at = m_segments.indexOf(from);
    SegmentButton *to = m_segments.at(((at + step) % n + n) % n);
    if (!to->isEnabled())
        return;
    // The focus moves with the choice and keeps its ring: the keyboard made it.
    to->setFocusPolicy(Qt::StrongFocus);
    to->setFocus(Qt::TabFocusReason);
    choose(to->id());
}

void SegmentedControl::syncFocusPolicies()
{
    // One Tab stop: the chosen segment (the first while none is chosen). The others still take a click.
    SegmentButton *stop = segment(m_selected);
    if (!stop && !m_segments.isEmpty())
        stop = m_segments.first();
    for (SegmentButton *s : std::as_const(m_segments)) {
        if (s == stop)
            s->setFocusPolicy(Qt::StrongFocus);
        else if (!s->hasFocus())
            s->setFocusPolicy(Qt::ClickFocus);
    }
}

void SegmentedControl::segmentResized()
{
    updateGeometry();
    placeRows();
}

void SegmentedControl::setTrackWidth(int width)
{
    m_trackWidth = width;
    updateGeometry();
    placeSegments();
}

QList<QList<QRect>> SegmentedControl::rowsFor(int width) const
{
    // Segments keep the width their text needs; a row takes as many as fit, the next goes on a new row.
    const int pad = segmentTrackPad();
    const int inner = std::max(0, width - 2 * pad);
    QList<QList<QRect>> rows;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    for (SegmentButton *segment : m_segments) {
        const QSize hint = segment->sizeHint();
        if (!rows.isEmpty() && !rows.last().isEmpty() && x + hint.width() > inner) {
            y += rowHeight + segmentSpacing();
            x = 0;
            rowHeight = 0;
            rows.append(QList<QRect>());
        }
        if (rows.isEmpty())
            rows.append(QList<QRect>());
        rows.last().append(QRect(QPoint(pad + x, pad + y), hint));
        x += hint.width() + segmentSpacing();
        rowHeight = std::max(rowHeight, hint.height());
    }
    // One row in more room than it needs (a picker of a set width): the room left is shared out equally.
    if (rows.size() == 1 && m_trackWidth > 0) {
        QList<QRect> &row = rows.first();
        const int used = row.last().right() + 1 - pad;
        const int extra = inner - used;
        if (extra > 0) {
            const qsizetype n = row.size();
            int shift = 0;
            for (qsizetype i = 0; i < n; ++i) {
                const int share = int(extra * (i + 1) / n) - int(extra * i / n);
                row[i].translate(shift, 0);
                row[i].setWidth(row[i].width() + share);
                shift += share;
            }
        }
    }
    return rows;
}

void SegmentedControl::placeSegments()
{
    const QList<QList<QRect>> rows = rowsFor(width());
    qsizetype i = 0;
    for (const QList<QRect> &row : rows) {
        for (const QRect &place : row)
            m_segments.at(i++)->setGeometry(place);
    }
}

QSize SegmentedControl::sizeHint() const
{
    const int pad = segmentTrackPad();
    int w = 0;
    int h = 0;
    for (SegmentButton *segment : m_segments) {
        const QSize hint = segment->sizeHint();
        w += hint.width() + (w > 0 ? segmentSpacing() : 0);
        h = std::max(h, hint.height());
    }
    return QSize(std::max(w + 2 * pad, m_trackWidth), h + 2 * pad);
}

QSize SegmentedControl::minimumSizeHint() const
{
    // The widest segment alone on a row.
    const int pad = segmentTrackPad();
    QSize widest;
    for (SegmentButton *segment : m_segments)
        widest = widest.expandedTo(segment->sizeHint());
    return QSize(widest.width() + 2 * pad, widest.height() + 2 * pad);
}

int SegmentedControl::heightForWidth(int width) const
{
    const QList<QList<QRect>> rows = rowsFor(width);
    if (rows.isEmpty())
        return 2 * segmentTrackPad();
    int bottom = 0;
    for (const QRect &place : rows.last())
        bottom = std::max(bottom, place.bottom() + 1);
    return bottom + segmentTrackPad();
}

void SegmentedControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRows();
}

void SegmentedControl::placeRows()
{
    placeSegments();
    // Not every layout above asks for the height at a width: the rows' height is made the least the picker takes,
    // so a wrapped row is never cut off.
    const int need = heightForWidth(width());
    if (minimumHeight() != need)
        setMinimumHeight(need);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CardStyle{qreal(UiScale::scaled(8)), ThemeColor::sunken, ThemeColor::hairline, 0}.paint(p, QRectF(rect()));
}

} // namespace quorvanta

#include "moc_SegmentedControl.cpp"
