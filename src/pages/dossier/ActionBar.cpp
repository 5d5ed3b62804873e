/*
 * Builds the dossier page's row of title, buttons and spinners, and shows or enables them by the
 * page's state. The bar keeps no state of its own: clicks go straight to the page, and refresh()
 * reads the subject, the detail and the busy flags back from it. The constructor connects clicks
 * only, so a change in the page shows here once refresh() is called.
 */
#include "pages/dossier/ActionBar.h"

#include "pages/dossier/DossierDetailView.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/Spinner.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"

#include <state/UiScale.h>

#include <QHBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

ActionBar::ActionBar(DossierDetailView &page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setObjectName(u"dossier.actionBar"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, UiScale::scaled(4));
    row->setSpacing(UiScale::scaled(12));
    m_title = makeHeading(page.subject(), Theme::display(20, QFont::Bold), ThemeColor::ink, this, true);
    m_title->setObjectName(u"dossier.title"_s);
    row->addWidget(m_title);
    row->addStretch(1);

    m_auditBusy = new Spinner(Spinner::Size::small, this);
    m_auditBusy->setObjectName(u"dossier.auditBusy"_s);
    m_audit = makeButton(u"Audit"_s, u"checkmark.seal"_s, false, this);
    m_audit->setObjectName(u"dossier.audit"_s);
    m_audit->setToolTip(u"Re-run the fresh-context, tool-free audit across all nine stages. The audit is persisted "
                        "separately and changes no verdict data."_s);
    m_export = makeButton(u"Export"_s, u"doc.richtext"_s, false, this);
    m_export->setObjectName(u"dossier.export"_s);
    m_export->setToolTip(u"Build the dossier PDF from stored findings — delivery is optional"_s);
    m_restartBusy = new Spinner(Spinner::Size::small, this);
    m_restartBusy->setObjectName(u"dossier.restartBusy"_s);
    m_restart = makeButton(u"Restart"_s, u"arrow.counterclockwise"_s, false, this);
    m_restart->setObjectName(u"dossier.restart"_s);
    m_restart->setToolTip(u"Abandon this dossier's progress and run the nine stages again from stage 1"_s);
    // The order here is the order in the bar. Each spinner stands just before its button, so it
    // shows in the button's place while that is hidden. The casts give the braced list a single
    // element type.
    for (QWidget *w : {static_cast<QWidget *>(m_auditBusy), static_cast<QWidget *>(m_audit),
                       static_cast<QWidget *>(m_export), static_cast<QWidget *>(m_restartBusy),
                       static_cast<QWidget *>(m_restart)})
        row->addWidget(w);

    connect(m_audit, &QPushButton::clicked, this, [this] { m_page.startAudit(); });
    connect(m_export, &QPushButton::clicked, this, [this] { m_page.openExportSheet(m_export); });
    connect(m_restart, &QPushButton::clicked, this, [this] { m_page.confirmRestart(m_restart); });
    // Comes last because it touches every widget made above.
    refresh();
}

void ActionBar::refresh()
{
    m_title->setText(m_page.subject());
    const ResearchListResponse *detail = m_page.detail();
    // The detail may be null, so each flag is tested from the outside in. A dossier without a
    // computed verdict gets Export and Restart but no Audit.
    const bool withDossier = detail && detail->dossier;
    const auto &state = m_page.pageState();
    const bool verdict = withDossier && detail->verdict && detail->verdict->computed;
    // What goes busy under the focus keeps it in the bar, and takes it back once done.
    m_auditBusy->setVisible(verdict && state.auditing);
    FocusPlace::setVisible(m_audit, verdict && !state.auditing);
    // A running page leaves Audit visible but disabled; an audit under way hides it in favour of
    // its spinner.
    FocusPlace::setEnabled(m_audit, !state.auditing && !m_page.running());
    FocusPlace::setVisible(m_export, withDossier);
    FocusPlace::setEnabled(m_export, !m_page.frozen());
    // While there is a dossier exactly one of the Restart spinner and button shows; without one,
    // neither does.
    m_restartBusy->setVisible(withDossier && state.restarting);
    FocusPlace::setVisible(m_restart, withDossier && !state.restarting);
    FocusPlace::setEnabled(m_restart, !state.restarting);
}

} // namespace quorvanta

#include "moc_ActionBar.cpp"
