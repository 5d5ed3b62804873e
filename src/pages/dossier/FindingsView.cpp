#include "pages/dossier/FindingsView.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/FairValueRangeBar.h"
#include "pages/dossier/FindingsRules.h"

#include <state/UiScale.h>

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

// How long a slice of the findings column may take to build, and how many findings it builds at least. Laying a
// slice out costs about three times its building, so a slice stays well inside one frame of the window.
constexpr int kFirstSliceMs = 3;
constexpr int kFirstSliceLeast = 12;
constexpr int kSliceMs = 3;
constexpr int kSliceLeast = 4;

QLabel *sectionHeader(const QString &title, QWidget *parent)
{
    QFont font = Theme::ui(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return makeText(title.toUpper(), font, ThemeColor::inkMuted, parent, false);
}

QWidget *itemView(const FindingsItem &item, QWidget *parent)
{
    using Shape = FindingsItem::Shape;
    auto *box = new QWidget(parent);
    box->setObjectName(u"finding."_s + item.key);
    switch (item.shape) {
    case Shape::narrative: {
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(makeText(item.text, Theme::body(13), ThemeColor::ink, box, true, true));
        break;
    }
    case Shape::metrics: {
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(UiScale::scaled(24));
        for (const auto &[label, value] : item.pairs)
            h->addWidget(makeMetricCell(label, value, box));
        h->addStretch(1);
        break;
    }
    case Shape::bullets: {
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(UiScale::scaled(4));
        for (const QString &text : item.bullets) {
            auto *h = new QHBoxLayout;
            h->setSpacing(UiScale::scaled(4));
            auto *bullet = new QLabel(u"•"_s, box);
            setTextColour(bullet, ThemeColor::inkSecondary);
            h->addWidget(bullet, 0, Qt::AlignTop);
            h->addWidget(makeText(text, Theme::body(13), ThemeColor::ink, box, true, true), 1);
            v->addLayout(h);
        }
        break;
    }
    case Shape::kv: {
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(UiScale::scaled(8));
        const auto &[label, value] = item.pairs.constFirst();
        h->addWidget(makeText(label, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, box, false), 0, Qt::AlignTop);
        h->addStretch(1);
        auto *v = makeText(value, Theme::body(13), ThemeColor::ink, box, true, true);
        v->setAlignment(Qt::AlignRight | Qt::AlignTop);
        h->addWidget(v, 1);
        break;
    }
    case Shape::forces: {
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(UiScale::scaled(8));
        v->addWidget(sectionHeader(u"Five forces"_s, box));
        v->addWidget(new FlowForceBadges(item.pairs, box));
        break;
    }
    case Shape::fairValue: {
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(UiScale::scaled(8));
        v->addWidget(sectionHeader(u"Fair value (Stage 6)"_s, box));
        v->addWidget(new FairValueRangeBar(item.bear, item.base, item.bull, std::nullopt, std::nullopt, std::nullopt, box));
        break;
    }
    case Shape::structRows: {
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(UiScale::scaled(8));
        v->addWidget(sectionHeader(item.title, box));
        for (const QJsonObject &row : item.rows)
            v->addWidget(new StructRowView(row, box));
        break;
    }
    }
    return box;
}

} // namespace

FlowForceBadges::FlowForceBadges(const QList<std::pair<QString, QString>> &pairs, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"dossier.forces"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiScale::scaled(8));
    for (const auto &[name, value] : pairs) {
        auto *badge = new QVBoxLayout;
        badge->setSpacing(2);
        badge->addWidget(makeText(name, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, this, false));
        badge->addWidget(new Chip(value, Theme::ui(11, QFont::Medium), ThemeColor::ink, ThemeColor::sunken, 1.0, this,
                                  UiScale::scaled(8), 2));
        row->addLayout(badge);
    }
    row->addStretch(1);
}

StructRowView::StructRowView(const QJsonObject &row, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"dossier.structRow"_s);
    auto *v = new QVBoxLayout(this);
    const int pad = UiScale::scaled(12);
    v->setContentsMargins(pad, pad, pad, pad);
    v->setSpacing(UiScale::scaled(4));
    QStringList accessible;
    if (const std::optional<QString> title = structRowTitle(row)) {
        v->addWidget(makeText(*title, Theme::body(13, QFont::DemiBold), ThemeColor::ink, this));
        accessible << *title;
    }
    const QList<LabelPair> figures = structRowFigures(row);
    if (!figures.isEmpty()) {
        auto *h = new QHBoxLayout;
        h->setSpacing(UiScale::scaled(16));
        for (const auto &[label, text] : figures) {
            auto *cell = new QVBoxLayout;
            cell->setSpacing(1);
            cell->addWidget(makeText(label, Theme::ui(10, QFont::DemiBold), ThemeColor::inkMuted, this, false));
            cell->addWidget(makeText(text, Theme::mono(12, QFont::Medium), ThemeColor::inkSecondary, this, false, true));
            h->addLayout(cell);
            accessible << label + u' ' + text;
        }
        h->addStretch(1);
        v->addLayout(h);
    }
    for (const auto &[label, value] : structRowShortFields(row)) {
        auto *h = new QHBoxLayout;
        h->setSpacing(UiScale::scaled(8));
        h->addWidget(makeText(label, Theme::ui(11, QFont::Medium), ThemeColor::inkMuted, this, false), 0, Qt::AlignTop);
        h->addWidget(makeText(value, Theme::ui(11, QFont::Medium), ThemeColor::inkSecondary, this, true, true), 1);
        v->addLayout(h);
        accessible << label + u' ' + value;
    }
    for (const auto &field : structRowLongFields(row)) {
        v->addWidget(makeText(field.second, Theme::body(13), ThemeColor::inkSecondary, this, true, true));
        accessible << field.second;
    }
    setAccessibleName(accessible.join(u", "_s));
    Appearance::follow(this, [this] { update(); }, u"structRow"_s);
}

void StructRowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(CardStyle::shape(QRectF(rect()), UiScale::scaled(6)), Theme::color(ThemeColor::sunken));
}

FindingsView::FindingsView(const QString &stageKey, const QString &findingsJson, QWidget *parent)
    : QWidget(parent), m_stageKey(stageKey), m_findingsJson(findingsJson)
{
    setObjectName(u"dossier.findings"_s);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, UiScale::scaled(4), 0, 0);
    v->setSpacing(UiScale::scaled(12));
    const QJsonObject findings = parseFindings(findingsJson);
    if (findingsAbstained(findings)) {
        auto *panel = new QWidget(this);
        panel->setObjectName(u"dossier.abstained"_s);
        auto *pv = new QVBoxLayout(panel);
        pv->setContentsMargins(0, 0, 0, 0);
        pv->setSpacing(UiScale::scaled(8));
        auto *label = new QHBoxLayout;
        auto *icon = new QLabel(panel);
        const int size = UiScale::scaled(12);
        icon->setPixmap(Icons::pixmap(u"circle.lefthalf.filled"_s, size, Theme::color(ThemeColor::warn), devicePixelRatioF()));
        label->addWidget(icon);
        label->addWidget(makeText(u"Stage abstained — insufficient data"_s, Theme::ui(11, QFont::DemiBold),
                                  ThemeColor::warn, panel, false), 1);
        pv->addLayout(label);
        const QJsonValue gaps = findings.value(u"gaps"_s);
        if (gaps.isArray()) {
            const QJsonArray array = gaps.toArray();
            const bool objects = std::all_of(array.begin(), array.end(), [](const QJsonValue &g) { return g.isObject(); });
            if (objects) {
                for (const QJsonValue &gap : array)
                    pv->addWidget(new StructRowView(gap.toObject(), panel));
            }
        }
        v->addWidget(panel);
        return;
    }
    m_items = findingsItems(findings, stageKey);
    buildSlice(this, kFirstSliceMs, kFirstSliceLeast);
    if (!isComplete())
        buildLater();
}

void FindingsView::buildSlice(QWidget *into, int budgetMs, int least)
{
    QElapsedTimer clock;
    clock.start();
    QLayout *column = into->layout();
    int built = 0;
    while (m_next < m_items.size() && (built < least || clock.elapsed() < budgetMs)) {
        column->addWidget(itemView(m_items[m_next++], into));
        ++built;
    }
}

void FindingsView::buildLater()
{
    // A timer of the event loop, not a queued call: input and painting waiting meanwhile come first.
    if (!m_slicer) {
        m_slicer = new QTimer(this);
        m_slicer->setSingleShot(true);
        m_slicer->setInterval(0);
        connect(m_slicer, &QTimer::timeout, this, [this] { buildNextSlice(); });
    }
    m_slicer->start();
}

void FindingsView::buildNextSlice()
{
    {
        // A slice is made in a hidden box and shown at once: one layout pass for the slice, not one per finding.
        auto *slice = new QWidget(this);
        slice->hide();
        auto *column = new QVBoxLayout(slice);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(layout()->spacing());
        buildSlice(slice, kSliceMs, kSliceLeast);
        layout()->addWidget(slice);
        slice->show();
        if (isComplete()) {
            m_items.clear();
            m_next = 0;
            Q_EMIT completed();
        } else {
            buildLater();
        }
    }
}

} // namespace quorvanta

#include "moc_FindingsView.cpp"
