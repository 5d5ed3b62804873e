/*
 * Shows the result of one audit as a column of widgets under a heading. showAudit() throws the old
 * column away and builds a new one whenever it is given a different audit, so no widget is updated
 * in place. The body is one of four things, a failure text, analysis rows, finding rows or a line
 * saying nothing was found, and a line about dropped items may follow any of them. Both kinds of
 * row are laid out by auditRow().
 */
#include "pages/dossier/AuditCard.h"

#include "app/kit/BesideOrUnder.h"
#include "app/kit/KeptPlace.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"

#include <state/UiScale.h>

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

AuditCard::AuditCard(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(u"dossier.auditCard"_s);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(UiScale::scaled(12));
}

namespace {

// One issue: a bullet beside the optional category and the note, with the line of paths below. The
// colour marks the bullet and the category, while the note keeps the ordinary ink.
QWidget *auditRow(ThemeColor colour, const std::optional<QString> &category, const QString &note,
                  const QString &pathsLine, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(UiScale::scaled(4));
    auto *h = new QHBoxLayout;
    h->setSpacing(UiScale::scaled(4));
    auto *bullet = new QLabel(u"•"_s, row);
    setTextColour(bullet, colour);
    // Held at the top so that it stays level with the first line when the texts beside it are
    // taller.
    h->addWidget(bullet, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(UiScale::scaled(2));
    if (category)
        texts->addWidget(makeText(*category, Theme::ui(10, QFont::DemiBold), colour, row));
    texts->addWidget(makeText(note, Theme::body(13), ThemeColor::ink, row));
    // The stretch gives the texts all the spare width, leaving the bullet only what it needs.
    h->addLayout(texts, 1);
    v->addLayout(h);
    auto *paths = makeText(pathsLine, Theme::mono(10, QFont::Medium), ThemeColor::inkMuted, row, true, true);
    paths->setContentsMargins(UiScale::scaled(12), 0, 0, 0);
    v->addWidget(paths);
    return row;
}

} // namespace

void AuditCard::showAudit(const ResearchAuditResponse &audit)
{
    // The same audit shown again leaves the widgets standing, so repeated calls cost no rebuild.
    if (m_shown == audit)
        return;
    m_shown = audit;
    // Made before the column is emptied and alive until the method returns, so its destructor runs
    // once the new widgets are in place.
    KeptPlace::Remaking remaking(m_column->parentWidget());
    remaking.empty(m_column);

    // The model's chip at the title's end, or under the title where the card is too narrow for both.
    auto *header = new BesideOrUnder(UiScale::scaled(12), this);
    header->setObjectName(u"dossier.auditHeader"_s);
    QLabel *title = makeHeading(u"Final cross-stage audit"_s, Theme::display(20, QFont::Bold), ThemeColor::ink, this);
    title->setObjectName(u"dossier.auditTitle"_s);
    header->addPart(title);
    header->addStretch();
    auto *model = new Chip(auditModelLabel(audit), Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, ThemeColor::sunken,
                           1.0, this, UiScale::scaled(8), UiScale::scaled(2));
    model->setObjectName(u"dossier.auditModel"_s);
    header->addPart(model);
    m_column->addWidget(header);

    const auto paragraph = [this](const QString &text, const QString &name) {
        auto *label = makeText(text, Theme::body(13), ThemeColor::inkSecondary, this);
        label->setObjectName(name);
        m_column->addWidget(label);
    };
    // A missing list is treated as an empty one, so the branches below need only one test.
    const QList<ResearchAuditResponse::AnalysisItem> analysis = audit.analysis.value_or(QList<ResearchAuditResponse::AnalysisItem>());
    const QList<ResearchAuditResponse::Finding> findings = audit.findings.value_or(QList<ResearchAuditResponse::Finding>());
    // The order decides what is shown. A missing ok counts as a failure and hides both lists;
    // analysis comes before findings, so an audit with 2 analysis items and 3 findings shows 2
    // rows. The line saying nothing was found needs ok to be true and both lists empty.
    if (!audit.ok.value_or(false)) {
        paragraph(auditFailureText(audit), u"dossier.auditFailure"_s);
    } else if (!analysis.isEmpty()) {
        for (const auto &item : analysis) {
            QWidget *row = auditRow(auditSeverityColour(item.severity), auditCategoryLabel(item.category), item.note,
                                    item.paths.join(u"  ·  "_s), this);
            row->setObjectName(u"dossier.auditIssue"_s);
            m_column->addWidget(row);
        }
    } else if (!findings.isEmpty()) {
        for (const auto &finding : findings) {
            // A finding is given no category, so its row begins with the note, and its two paths
            // are set against each other instead of listed.
            QWidget *row = auditRow(auditSeverityColour(finding.severity), std::nullopt, finding.note,
                                    finding.written_path + u"  vs  "_s + finding.computed_path, this);
            row->setObjectName(u"dossier.auditFinding"_s);
            m_column->addWidget(row);
        }
    } else {
        paragraph(u"No grounded contradiction, coverage gap, or cross-stage issue was found."_s, u"dossier.auditClean"_s);
    }
    // Stands outside the branches, so it is added after a failure as well as after a result.
    if (const std::optional<QString> dropped = auditDroppedLine(audit.dropped)) {
        auto *line = makeText(*dropped, Theme::ui(10, QFont::Medium), ThemeColor::inkMuted, this);
        line->setObjectName(u"dossier.auditDropped"_s);
        m_column->addWidget(line);
    }
}

} // namespace quorvanta

#include "moc_AuditCard.cpp"
