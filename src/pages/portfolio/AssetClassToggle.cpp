#include "pages/portfolio/AssetClassToggle.h"

#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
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
    Segment(AssetClassTab tab, AssetClassToggle *toggle) : QAbstractButton(toggle), m_tab(tab), m_toggle(toggle)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("tab.") + AssetClassTabs::rawValue(tab));
    }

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
        const bool selected = m_toggle->selection() == m_tab;
        const bool hover = underMouse();
        const qreal radius = UiScale::scaled(6);
        if (selected)
            p.fillPath(CardStyle::shape(QRectF(rect()), radius), Theme::color(ThemeColor::accentSoft));
        else if (hover)
            p.fillPath(CardStyle::shape(QRectF(rect()), radius), Theme::color(ThemeColor::raised));
        if (hasFocus()) {
            p.setPen(QPen(Theme::color(ThemeColor::accent), 1.5));
            p.drawPath(CardStyle::shape(QRectF(rect()).adjusted(1, 1, -1, -1), radius));
        }
        const QColor ink = Theme::color(selected ? ThemeColor::accent : ThemeColor::inkSecondary);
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
        connect(segment, &QAbstractButton::clicked, this, [this, tab] { setSelection(tab); });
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
    const bool changed = tab != m_selection;
    m_selection = tab;
    for (auto it = m_segments.begin(); it != m_segments.end(); ++it) {
        it.value()->setChecked(it.key() == tab);
        it.value()->update();
    }
    if (changed)
        Q_EMIT selectionChanged(tab);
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
