#include "pages/portfolio/AssetClassToggle.h"

#include "app/kit/CardStyle.h"
#include "app/kit/ColorMix.h"
#include "app/kit/EasedState.h"
#include "app/kit/Icons.h"
#include "app/kit/RowHover.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace quorvanta {

namespace {

class Segment final : public QAbstractButton
{
public:
    Segment(AssetClassTab tab, AssetClassToggle *toggle)
        : QAbstractButton(toggle), m_tab(tab), m_toggle(toggle), m_hover(new EasedState(this)),
          m_chosen(new EasedState(this))
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("tab.") + AssetClassTabs::rawValue(tab));
        m_hover->track(this);
        connect(m_hover, &EasedState::progressChanged, this, qOverload<>(&QWidget::update));
        connect(m_chosen, &EasedState::progressChanged, this, qOverload<>(&QWidget::update));
    }

    // A choice by the user eases; one the program makes (the first value) shows at once.
    void choose(bool chosen, bool animate)
    {
        if (animate)
            m_chosen->set(chosen);
        else
            m_chosen->jump(chosen);
    }
    const EasedState &hover() const { return *m_hover; }
    const EasedState &chosen() const { return *m_chosen; }

    QString count() const { return property("count").toString(); }

    QSize sizeHint() const override
    {
        const QFont title = Theme::body(13);
        const QFont small = Theme::ui(10);
        int w = 12 + 6 + QFontMetrics(title).horizontalAdvance(AssetClassTabs::rawValue(m_tab));
        if (!count().isEmpty())
            w += 6 + QFontMetrics(small).horizontalAdvance(count());
        return QSize(w + UiScale::scaled(12) * 2, QFontMetrics(title).height() + UiScale::scaled(8) * 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double chosen = m_chosen->progress();
        const bool selected = chosen >= 0.5;
        const qreal radius = UiScale::scaled(6);
        // The raised fill under the pointer, the accent wash on the chosen tab, each eased.
        const QColor hoverFill = RowHover::fill(m_hover->progress());
        const QColor fill = mixColor(hoverFill, Theme::color(ThemeColor::accentSoft), chosen);
        if (fill.alpha() > 0)
            p.fillPath(CardStyle::shape(QRectF(rect()), radius), fill);
        if (hasFocus()) {
            p.setPen(QPen(Theme::color(ThemeColor::accent), 1.5));
            p.drawPath(CardStyle::shape(QRectF(rect()).adjusted(1, 1, -1, -1), radius));
        }
        const QColor ink = mixColor(Theme::color(ThemeColor::inkSecondary), Theme::color(ThemeColor::accent), chosen);
        int x = UiScale::scaled(12);
        const int cy = height() / 2;
        p.drawPixmap(QRect(x, cy - 6, 12, 12), Icons::pixmap(AssetClassTabs::icon(m_tab), 12, ink, devicePixelRatioF()));
        x += 12 + 6;
        const QFont title = Theme::body(13);
        p.setFont(title);
        p.setPen(ink);
        const QString text = AssetClassTabs::rawValue(m_tab);
        const int tw = QFontMetrics(title).horizontalAdvance(text);
        p.drawText(QRect(x, 0, tw + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += tw + 6;
        if (!count().isEmpty()) {
            p.setFont(Theme::ui(10));
            p.setPen(Theme::color(selected ? ThemeColor::accent : ThemeColor::inkMuted));
            p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, count());
        }
    }

private:
    AssetClassTab m_tab;
    AssetClassToggle *m_toggle;
    EasedState *m_hover;
    EasedState *m_chosen;
};

} // namespace

AssetClassToggle::AssetClassToggle(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("assetClassToggle"));
    auto *row = new QHBoxLayout(this);
    const int pad = UiScale::scaled(2);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(4);
    for (AssetClassTab tab : AssetClassTabs::all()) {
        auto *segment = new Segment(tab, this);
        segment->choose(tab == m_selection, false);
        connect(segment, &QAbstractButton::clicked, this, [this, tab] { choose(tab, true); });
        row->addWidget(segment);
        m_segments.insert(tab, segment);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCounts({});
    connect(&Appearance::instance(), &Appearance::changed, this, [this] {
        update();
        for (QAbstractButton *s : std::as_const(m_segments))
            s->update();
    });
}

void AssetClassToggle::setSelection(AssetClassTab tab)
{
    choose(tab, false);
}

void AssetClassToggle::choose(AssetClassTab tab, bool animate)
{
    const bool changed = tab != m_selection;
    m_selection = tab;
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        it.value()->setChecked(it.key() == tab);
        static_cast<Segment *>(it.value())->choose(it.key() == tab, animate);
        it.value()->update();
    }
    if (changed)
        Q_EMIT selectionChanged(tab);
}

double AssetClassToggle::highlight(AssetClassTab tab) const
{
    return static_cast<const Segment *>(m_segments.value(tab))->chosen().progress();
}

double AssetClassToggle::hoverHighlight(AssetClassTab tab) const
{
    return static_cast<const Segment *>(m_segments.value(tab))->hover().progress();
}

void AssetClassToggle::setCounts(const QMap<AssetClassTab, int> &counts)
{
    m_counts = counts;
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        const QString count = counts.contains(it.key()) ? QString::number(counts.value(it.key())) : QString();
        if (it.value()->property("count").toString() != count || !it.value()->property("count").isValid()) {
            it.value()->setProperty("count", count);
            it.value()->setAccessibleName(AssetClassTabs::rawValue(it.key())
                                          + (count.isEmpty() ? QString() : QStringLiteral(", ") + count));
            it.value()->updateGeometry();
            it.value()->update();
        }
    }
}

QAbstractButton *AssetClassToggle::segment(AssetClassTab tab) const
{
    return m_segments.value(tab);
}

QString AssetClassToggle::segmentText(AssetClassTab tab) const
{
    const QString count = m_segments.value(tab)->property("count").toString();
    return AssetClassTabs::rawValue(tab) + (count.isEmpty() ? QString() : QLatin1Char(' ') + count);
}

void AssetClassToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CardStyle{qreal(UiScale::scaled(8)), ThemeColor::sunken, ThemeColor::hairline, 0}.paint(p, QRectF(rect()));
}

} // namespace quorvanta

#include "moc_AssetClassToggle.cpp"
