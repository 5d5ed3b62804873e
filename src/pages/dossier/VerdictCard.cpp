/*
 * Lays out a computed verdict as one column, from the scorecard down to the three scenarios.
 * showVerdict() compares the verdict with the last one shown and, if they differ, empties the
 * column and builds every section again. A section whose data is absent is left out, so the
 * column's length varies with the verdict. The scores themselves are drawn by VerdictScorecard,
 * which is also made anew each time.
 */
#include "pages/dossier/VerdictCard.h"

#include "app/kit/Icons.h"
#include "app/kit/KeptPlace.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"
#include "pages/dossier/VerdictScorecard.h"

#include <state/UiScale.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

// The column stays empty until the first showVerdict(), which adds even the heading.
VerdictCard::VerdictCard(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(u"dossier.verdict"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(UiScale::scaled(12));
}

namespace {

// Builds a titled list, owned by the given parent, which the caller still has to place in a
// layout. An empty bullet text chooses the warning triangle in place of a character.
QWidget *bulletList(const QString &title, ThemeColor colour, const QStringList &items, const QString &bullet,
                    const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(UiScale::scaled(4));
    v->addWidget(makeText(title, Theme::ui(11, QFont::DemiBold), colour, box, false));
    for (const QString &item : items) {
        auto *h = new QHBoxLayout;
        h->setSpacing(UiScale::scaled(4));
        if (bullet.isEmpty()) {
            auto *icon = new QLabel(box);
            const int size = UiScale::scaled(10);
            icon->setPixmap(Icons::pixmap(u"exclamationmark.triangle.fill"_s, size, Theme::color(colour), box->devicePixelRatioF()));
            // Aligned to the top, so the mark stays beside the first line when the item's text
            // runs over several.
            h->addWidget(icon, 0, Qt::AlignTop);
        } else {
            auto *b = new QLabel(bullet, box);
            setTextColour(b, colour);
            h->addWidget(b, 0, Qt::AlignTop);
        }
        h->addWidget(makeText(item, Theme::body(13), ThemeColor::ink, box, true, true), 1);
        v->addLayout(h);
    }
    return box;
}

} // namespace

void VerdictCard::showVerdict(const VerdictComputed &verdict)
{
    // An empty m_shown equals no verdict, so the first one is always built, even one with no
    // fields set. An equal verdict keeps the widgets as they are.
    if (m_shown == verdict)
        return;
    m_shown = verdict;
    KeptPlace::Remaking remaking(m_column->parentWidget());
    remaking.empty(m_column);

    auto *header = new QHBoxLayout;
    header->addWidget(makeHeading(u"Verdict"_s, Theme::display(20, QFont::Bold), ThemeColor::ink, this));
    header->addStretch(1);
    header->addWidget(new Chip(u"assessment, not advice"_s, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted,
                               ThemeColor::sunken, 1.0, this, UiScale::scaled(8), UiScale::scaled(2)));
    m_column->addLayout(header);
    m_column->addWidget(new VerdictScorecard(verdict, this));

    // Weights and hard flags are shown only along with a total. Without one the scorecard has a
    // dash for the gauge, and neither is listed.
    if (verdict.conviction && verdict.conviction->total) {
        if (const std::optional<QString> weights = weightsLine(*verdict.conviction)) {
            auto *line = makeText(*weights, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, this);
            line->setObjectName(u"dossier.weights"_s);
            m_column->addWidget(line);
        }
        for (const auto &flag : verdict.conviction->hard_flags.value_or(QList<ConvictionScorecard::HardFlag>())) {
            auto *line = makeText(hardFlagLine(flag), Theme::ui(10, QFont::Medium), ThemeColor::danger, this);
            line->setObjectName(u"dossier.hardFlag"_s);
            m_column->addWidget(line);
        }
    }
    if (const std::optional<QualityChipText> quality = qualityChipText(verdict.quality_breakdown)) {
        auto *chipRow = new QHBoxLayout;
        auto *chip = new Chip(u"Quality   "_s + quality->figures + u"   "_s + quality->rows, Theme::mono(11, QFont::Medium),
                              ThemeColor::ink, ThemeColor::sunken, 1.0, this, UiScale::scaled(8), UiScale::scaled(4));
        chip->setObjectName(u"dossier.qualityChip"_s);
        chip->wrapWhenNarrow();
        chipRow->addWidget(chip);
        // Takes up the rest of the row, so the chip is not stretched across the card.
        chipRow->addStretch(1);
        m_column->addLayout(chipRow);
    }
    // An item without a point becomes an empty string and still counts: two items, one of them
    // without its point, give two bullets, the second or first blank.
    const auto points = [](const std::optional<QList<ProsConItem>> &items) {
        QStringList out;
        for (const ProsConItem &item : items.value_or(QList<ProsConItem>()))
            out << item.point.value_or(QString());
        return out;
    };
    if (const QStringList pros = points(verdict.pros); !pros.isEmpty())
        m_column->addWidget(bulletList(u"Pros"_s, ThemeColor::ok, pros, u"•"_s, u"dossier.pros"_s, this));
    if (const QStringList cons = points(verdict.cons); !cons.isEmpty())
        m_column->addWidget(bulletList(u"Cons"_s, ThemeColor::danger, cons, u"•"_s, u"dossier.cons"_s, this));
    // Red flags keep their text in another field, so they are gathered here and not by the lambda
    // above.
    QStringList flags;
    for (const RedFlagItem &item : verdict.red_flags.value_or(QList<RedFlagItem>()))
        flags << item.flag.value_or(QString());
    // The empty bullet text selects the triangle icon.
    if (!flags.isEmpty())
        m_column->addWidget(bulletList(u"Red Flags"_s, ThemeColor::danger, flags, QString(), u"dossier.redFlags"_s, this));
    if (verdict.bear_base_bull) {
        auto *row = new QWidget(this);
        row->setObjectName(u"dossier.scenarios"_s);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(UiScale::scaled(12));
        const std::tuple<QString, ThemeColor, std::optional<QString>> columns[] = {
            {u"Bear"_s, ThemeColor::danger, verdict.bear_base_bull->bear},
            {u"Base"_s, ThemeColor::flat, verdict.bear_base_bull->base},
            {u"Bull"_s, ThemeColor::ok, verdict.bear_base_bull->bull}};
        for (const auto &[title, colour, text] : columns) {
            auto *v = new QVBoxLayout;
            v->setSpacing(UiScale::scaled(4));
            v->addWidget(makeText(title, Theme::ui(11, QFont::DemiBold), colour, row, false));
            // Unlike the sections above, a missing scenario keeps its column and shows a dash, so
            // the other two do not move.
            v->addWidget(makeText(text.value_or(u"—"_s), Theme::body(13), ThemeColor::ink, row, true, true));
            // Pushes the text to the top when a neighbouring column is taller.
            v->addStretch(1);
            // Equal stretch factors share the width evenly among the three columns.
            h->addLayout(v, 1);
        }
        m_column->addWidget(row);
    }
}

} // namespace quorvanta

#include "moc_VerdictCard.cpp"
