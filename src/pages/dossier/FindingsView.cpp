/*
 * Builds the widgets that show one stage's findings. An abstained stage gets a notice with its
 * gaps as cards; otherwise the ordered items are walked once, neighbouring ones are gathered into
 * a run for a single canvas, and the force ratings and the fair-value range get widgets of their
 * own in between. The view records which keys each part draws, and findingRect uses that record to
 * locate a finding later. Child widgets belong to their Qt parents, so nothing is deleted by hand.
 */
#include "pages/dossier/FindingsView.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/FairValueRangeBar.h"
#include "pages/dossier/FindingsCanvas.h"
#include "pages/dossier/FindingsRules.h"

#include <state/UiScale.h>

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

QLabel *sectionHeader(const QString &title, QWidget *parent)
{
    QFont font = Theme::ui(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return makeText(title.toUpper(), font, ThemeColor::inkMuted, parent, false);
}

// A finding with a widget of its own: the force badges or the fair-value bar under their header.
QWidget *widgetItemView(const FindingsItem &item, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"finding."_s + item.key);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(UiScale::scaled(8));
    // Expects an item that hasWidgetOfItsOwn accepts. Any other shape would land in the second
    // branch and draw a bar from figures left at 0.
    if (item.shape == FindingsItem::Shape::forces) {
        v->addWidget(sectionHeader(u"Five forces"_s, box));
        v->addWidget(new FlowForceBadges(item.pairs, box));
    } else {
        v->addWidget(sectionHeader(u"Fair value (Stage 6)"_s, box));
        v->addWidget(new FairValueRangeBar(item.bear, item.base, item.bull, std::nullopt, std::nullopt, std::nullopt, box));
    }
    return box;
}

// Has to stay in step with widgetItemView and with the canvas, which takes neither of these two
// shapes.
bool hasWidgetOfItsOwn(const FindingsItem &item)
{
    return item.shape == FindingsItem::Shape::forces || item.shape == FindingsItem::Shape::fairValue;
}

} // namespace

FlowForceBadges::FlowForceBadges(const QList<std::pair<QString, QString>> &pairs, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"dossier.forces"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiScale::scaled(8));
    // Each pair becomes a small column with the name above its rating. The column has no parent
    // until addLayout hands it to the row, while the labels and chips belong to this widget from
    // the start.
    for (const auto &[name, value] : pairs) {
        auto *badge = new QVBoxLayout;
        badge->setSpacing(2);
        badge->addWidget(makeText(name, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, this, false));
        badge->addWidget(new Chip(value, Theme::ui(11, QFont::Medium), ThemeColor::ink, ThemeColor::sunken, 1.0, this,
                                  UiScale::scaled(8), 2));
        row->addLayout(badge);
    }
    // Takes up the spare width, so the badges stay together at the leading edge.
    row->addStretch(1);
}

// Lays out one row in the order title, figures, short fields, long texts, and collects the same
// texts as the accessible name. A row with segment "Retail" and market_share_pct 12 is announced
// as "Retail, Market share 12.0%".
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
    // An empty line would still take the layout's spacing, so none is added without figures.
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
        // Top alignment keeps the label beside the first line when the value wraps; the stretch of
        // 1 gives the value the remaining width.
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
    // A repaint is enough for the card, because paintEvent looks its colour up each time.
    Appearance::follow(this, [this] { update(); }, u"structRow"_s);
}

void StructRowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Qt paints a parent before its children, so the labels appear on top of this card.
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
            // An empty array passes but adds no rows; a single gap that is not an object leaves
            // them all out.
            const bool objects = std::all_of(array.begin(), array.end(), [](const QJsonValue &g) { return g.isObject(); });
            if (objects) {
                for (const QJsonValue &gap : array)
                    pv->addWidget(new StructRowView(gap.toObject(), panel));
            }
        }
        v->addWidget(panel);
        // Leaves m_parts without entries, so findingRect answers none for every key of an
        // abstained stage.
        return;
    }
    // Runs of findings drawn by one canvas each, between the findings that keep widgets of their own.
    const QList<FindingsItem> items = findingsItems(findings, stageKey);
    QList<FindingsItem> run;
    // Ends the current run by turning it into one canvas. The empty test avoids a blank canvas
    // when two widget items are neighbours or none follow the last one. Passing the layout's own
    // spacing keeps findings inside a canvas as far apart as the parts around it.
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        QStringList keys;
        for (const FindingsItem &item : run)
            keys << item.key;
        auto *canvas = new FindingsCanvas(run, v->spacing(), this);
        v->addWidget(canvas);
        m_parts.append({keys, canvas});
        run.clear();
    };
    for (const FindingsItem &item : items) {
        if (hasWidgetOfItsOwn(item)) {
            // The run so far must enter the layout before the widget does, or the display order
            // would change. Two lines, the forces and one more line give three parts: canvas,
            // badges, canvas.
            flush();
            QWidget *box = widgetItemView(item, this);
            v->addWidget(box);
            m_parts.append({QStringList{item.key}, box});
        } else {
            run.append(item);
        }
    }
    // Draws the findings after the last widget item, which no later item would flush.
    flush();
}

std::optional<QRect> FindingsView::findingRect(const QString &key) const
{
    for (const auto &[keys, part] : m_parts) {
        if (!keys.contains(key))
            continue;
        if (auto *canvas = qobject_cast<FindingsCanvas *>(part)) {
            const std::optional<QRect> r = canvas->findingRect(key);
            // The canvas answers in its own coordinates, so its position is added to get those of
            // this view. The geometry() of a plain part is already relative to the view.
            return r ? std::optional<QRect>(r->translated(canvas->pos())) : std::nullopt;
        }
        return part->geometry();
    }
    return std::nullopt;
}

} // namespace quorvanta

#include "moc_FindingsView.cpp"
