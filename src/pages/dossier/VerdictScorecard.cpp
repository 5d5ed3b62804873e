/*
 * Draws the scores of a verdict: a half-circle gauge, two meters and a row of chips. Everything is
 * built in the constructor from one verdict and has no setter, so a changed verdict needs a new
 * VerdictScorecard. The arithmetic and the texts come from the functions in ScorecardRules.h,
 * while this code places and paints the results. The gauge and the meters look up their theme
 * colours on each paint, so a repaint is enough when the appearance changes.
 */
#include "pages/dossier/VerdictScorecard.h"

#include "app/kit/Appearance.h"
#include "app/kit/BesideOrUnder.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/ThemedWidgets.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/ScorecardRules.h"

#include <state/UiScale.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

namespace {

QLabel *capsLabel(const QString &text, double tracking, QWidget *parent)
{
    QFont font = Theme::ui(10, QFont::Medium);
    // Absolute spacing adds the tracking in pixels between letters; it is not a percentage.
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return makeText(text.toUpper(), font, ThemeColor::inkMuted, parent, false);
}

} // namespace

GaugeArc::GaugeArc(double value, QWidget *parent) : QWidget(parent), m_value(value)
{
    setObjectName(u"dossier.gauge"_s);
    setFixedSize(84, 56);
    Appearance::follow(this, [this] { update(); }, u"gauge"_s);
}

void GaugeArc::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const GaugeGeometry g = gaugeGeometry(width(), height());
    const QRectF circle(g.centre.x() - g.radius, g.centre.y() - g.radius, 2 * g.radius, 2 * g.radius);
    // Qt's angles run counter-clockwise from three o'clock: the left end is 180°, the sweep goes clockwise.
    p.setPen(QPen(Theme::color(ThemeColor::sunken), 8, Qt::SolidLine, Qt::FlatCap));
    // Angles are given in sixteenths of a degree, and a negative span runs clockwise: from 2880 by
    // -2880 draws the whole upper half. This track goes first so that the value arc lies over it.
    p.drawArc(circle, 180 * 16, -180 * 16);
    const double sweep = gaugeSweepDegrees(m_value);
    // Nothing is drawn for a zero sweep, since the round cap could leave a dot at the left end.
    if (sweep > 0) {
        QPen pen(QColor::fromRgbF(0.227f, 0.373f, 0.737f), 8, Qt::SolidLine, Qt::RoundCap);
        pen.setMiterLimit(10);
        p.setPen(pen);
        // Rounded to the nearest sixteenth: a sweep of 90° gives -1440, which ends the arc at the
        // top.
        p.drawArc(circle, 180 * 16, -int(std::lround(sweep * 16)));
    }
    QFont font = Theme::mono(20, QFont::Bold);
    font.setStyleStrategy(QFont::PreferDefault);
    p.setFont(font);
    p.setPen(Theme::color(ThemeColor::ink));
    // The figure sits at the bottom centre of the widget, inside the arc.
    p.drawText(QRectF(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignBottom, gaugeValueText(m_value));
}

MeterBar::MeterBar(double value, double maxValue, QWidget *parent) : QWidget(parent), m_value(value), m_max(maxValue)
{
    setFixedSize(72, 4);
    Appearance::follow(this, [this] { update(); }, u"meter"_s);
}

// The 72 here, the fixed size above and the default width of meterFillWidth() must change
// together, or a full meter would no longer end where its track does.
void MeterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::color(ThemeColor::sunken));
    p.drawRoundedRect(QRectF(0, 0, 72, 4), 2, 2);
    p.setBrush(Theme::color(ThemeColor::inkSecondary));
    // The fill is at least 2 points wide, so a value of zero still shows a sliver.
    p.drawRoundedRect(QRectF(0, 0, meterFillWidth(m_value, m_max), 4), 2, 2);
}

VerdictScorecard::VerdictScorecard(const VerdictComputed &verdict, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"dossier.scorecard"_s);
    // One sentence on the whole card gives a screen reader the scores that the gauge and the
    // meters only paint.
    setAccessibleName(scorecardAccessibleLabel(verdict));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(12));

    // The conviction block and the meters side by side, a divider between them, or the meters under the
    // conviction where the card is too narrow for both.
    auto *scoreRow = new BesideOrUnder(UiScale::scaled(24), this);
    scoreRow->setObjectName(u"dossier.scoreRow"_s);
    // Conviction block.
    auto *conviction = new QHBoxLayout;
    conviction->setSpacing(UiScale::scaled(12));
    // The conviction and its total can each be absent, and the gauge needs both.
    if (verdict.conviction && verdict.conviction->total) {
        conviction->addWidget(new GaugeArc(*verdict.conviction->total, this), 0, Qt::AlignBottom);
    } else {
        auto *placeholder = makeText(u"—"_s, Theme::mono(18, QFont::Medium), ThemeColor::inkMuted, this, false);
        placeholder->setObjectName(u"dossier.gaugePlaceholder"_s);
        placeholder->setAlignment(Qt::AlignCenter);
        // A square of 84 with a corner radius of 42, half its side, makes a circle.
        placeholder->setFixedSize(84, 84);
        Appearance::follow(
            placeholder,
            [placeholder] {
                // A style sheet holds the colour as text, so it has to be written again for a new
                // appearance, where the painted widgets only need a repaint.
                placeholder->setStyleSheet(u"background: %1; border-radius: 42px;"_s.arg(Theme::color(ThemeColor::sunken).name()));
            },
            u"placeholder"_s);
        conviction->addWidget(placeholder, 0, Qt::AlignBottom);
    }
    auto *convictionTexts = new QVBoxLayout;
    convictionTexts->setSpacing(2);
    convictionTexts->addWidget(capsLabel(u"Conviction"_s, 0.4, this));
    if (verdict.expected_return_pct) {
        auto *er = makeText(expectedReturnText(*verdict.expected_return_pct), Theme::mono(11, QFont::Medium),
                            ThemeColor::inkSecondary, this, false);
        er->setObjectName(u"dossier.expectedReturn"_s);
        convictionTexts->addWidget(er);
    }
    // Does not depend on the total, so the gates can stand beside the placeholder. The colour is
    // ok only when all of them passed.
    if (const std::optional<GatesText> gates = gatesText(verdict.conviction)) {
        auto *g = makeText(gates->text, Theme::mono(11, QFont::Medium), gates->allPassed ? ThemeColor::ok : ThemeColor::warn,
                           this, false);
        g->setObjectName(u"dossier.gates"_s);
        convictionTexts->addWidget(g);
    }
    conviction->addLayout(convictionTexts);
    scoreRow->addPart(conviction);
    auto *divider = new QWidget(this);
    divider->setFixedSize(1, 64);
    Themed::fillWindow(divider, ThemeColor::hairline);
    scoreRow->addDivider(divider);

    // Meter column.
    auto *meters = new QVBoxLayout;
    meters->setSpacing(UiScale::scaled(8));
    // Captures by reference, which holds because it is called only within this constructor. The
    // figure and the dash take the same object name, so a lookup finds whichever is shown.
    const auto meterRow = [&](const QString &title, std::optional<double> value, double max, const QString &text,
                              const QString &name) {
        auto *row = new QHBoxLayout;
        row->setSpacing(UiScale::scaled(8));
        row->addWidget(capsLabel(title, 0.4, this));
        if (value) {
            row->addWidget(new MeterBar(*value, max, this));
            auto *figure = makeText(text, Theme::mono(12, QFont::DemiBold), ThemeColor::ink, this, false);
            figure->setObjectName(name);
            row->addWidget(figure);
        } else {
            auto *dash = makeText(u"—"_s, Theme::mono(12, QFont::Medium), ThemeColor::inkMuted, this, false);
            dash->setObjectName(name);
            row->addWidget(dash);
        }
        row->addStretch(1);
        meters->addLayout(row);
    };
    meterRow(u"Quality"_s, verdict.quality_score, 10, verdict.quality_score ? qualityScoreText(*verdict.quality_score) : QString(),
             u"dossier.quality"_s);
    // The confidence is a fraction: 0.72 becomes 72 on the meter's scale of 100, while
    // confidenceText() is given the 0.72 itself.
    meterRow(u"Confidence"_s, verdict.confidence ? std::optional<double>(*verdict.confidence * 100) : std::nullopt, 100,
             verdict.confidence ? confidenceText(*verdict.confidence) : QString(), u"dossier.confidence"_s);
    scoreRow->addPart(meters);
    scoreRow->addStretch();
    column->addWidget(scoreRow);

    const QList<ChipSpec> chips = scorecardChips(verdict);
    // With no chips the box is not made, as an empty one would still add the column's spacing.
    if (!chips.isEmpty()) {
        // The chips on as many lines as the card's width needs.
        auto *chipBox = new QWidget(this);
        chipBox->setObjectName(u"dossier.chips"_s);
        auto *chipRow = new FlowLayout(chipBox, UiScale::scaled(8));
        for (const ChipSpec &chip : chips) {
            auto *w = new Chip(chip.label.toUpper() + u"  "_s + chip.value, Theme::mono(11, QFont::DemiBold), chip.tint,
                               chip.tint, 0.1, chipBox, UiScale::scaled(12), 4, chip.tint, 0.25);
            // The spoken name keeps the label as written: a label "Moat" with the value "Wide" is
            // drawn as "MOAT  Wide" and read as "Moat Wide".
            w->setAccessibleName(chip.label + u' ' + chip.value);
            // The object name contains the label, so rewording a label also changes the name the
            // chip is found by.
            w->setObjectName(u"dossier.chip."_s + chip.label);
            chipRow->addWidget(w);
        }
        column->addWidget(chipBox);
    }
}

} // namespace quorvanta

#include "moc_VerdictScorecard.cpp"
