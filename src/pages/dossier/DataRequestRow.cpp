/*
 * Builds one row for a dossier page: a marker chip on one side and three buttons that open data
 * sheets through the page. It holds no data of its own: refresh() reads the page's detail() and
 * turns it into the chip's text and the caption of the supply button. The constructor ends with a
 * refresh; after that the page calls it again whenever it redraws a loaded dossier. A click goes
 * back to DossierDetailView::openSheet() with the sheet's name and the button that opened it.
 */
#include "pages/dossier/DataRequestRow.h"

#include "pages/dossier/DossierDetailView.h"
#include "pages/dossier/DossierWidgets.h"
#include "pages/dossier/DossierWording.h"

#include "app/kit/BesideOrUnder.h"
#include "app/kit/FlowLayout.h"
#include "app/kit/QuietSet.h"

#include <state/UiScale.h>

#include <QHBoxLayout>

namespace quorvanta {

using namespace Qt::StringLiterals;

DataRequestRow::DataRequestRow(DossierDetailView &page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setObjectName(u"dossier.dataRequests"_s);
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The buttons keep to the right of the marker; in a narrow page (the smallest window at a large zoom) they go
    // under it, and wrap onto rows of their own where even that is too narrow, instead of widening the page.
    auto *row = new BesideOrUnder(UiScale::scaled(8), this);
    box->addWidget(row);
    m_marker = new Chip(QString(), Theme::ui(10, QFont::Medium), ThemeColor::warn, ThemeColor::warn, 0.12, this,
                        UiScale::scaled(8), UiScale::scaled(2));
    m_marker->setObjectName(u"dossier.userSuppliedMarker"_s);
    row->addPart(m_marker);
    row->addStretch();
    m_supply = makeButton(u"Supply data"_s, u"square.and.pencil"_s, false, this);
    m_supply->setObjectName(u"dossier.supplyData"_s);
    m_supply->setToolTip(u"Answer the data requests this dossier is blocked on"_s);
    auto *statements = makeButton(u"Statements"_s, u"tablecells"_s, false, this);
    statements->setObjectName(u"dossier.statements"_s);
    statements->setToolTip(u"Type figures from a filing into the table the forensic screens read from — works with "
                           "no vendor key"_s);
    auto *macro = makeButton(u"Macro"_s, u"chart.line.uptrend.xyaxis"_s, false, this);
    macro->setObjectName(u"dossier.macro"_s);
    macro->setToolTip(u"Supply repo rate, G-sec yield, USD/INR and the rest — nothing in the app can fetch these"_s);
    // The three buttons share one holder, so the row above moves them beside or under the marker
    // as a single part, while the flow layout inside wraps them one by one.
    auto *buttons = new QWidget(this);
    auto *flow = new FlowLayout(buttons, UiScale::scaled(8));
    // The buttons were made as children of this row and move into the holder here, since a layout
    // can place only children of its own widget.
    for (QPushButton *button : {m_supply, statements, macro}) {
        button->setParent(buttons);
        flow->addWidget(button);
    }
    row->addPart(buttons, {}, {});
    connect(m_supply, &QPushButton::clicked, this, [this] { m_page.openSheet(u"inputs"_s, m_supply); });
    connect(statements, &QPushButton::clicked, this,
            [this, statements] { m_page.openSheet(u"statements"_s, statements); });
    connect(macro, &QPushButton::clicked, this, [this, macro] { m_page.openSheet(u"macro"_s, macro); });
    // The page is still in its constructor at this point and holds no reply, so this first pass
    // hides the marker and counts zero requests.
    refresh();
}

void DataRequestRow::refresh()
{
    const ResearchListResponse *detail = m_page.detail();
    const QString marker = detail ? detail->user_supplied_marker.value_or(QString()) : QString();
    m_marker->setText(marker);
    QuietSet::accessibleName(m_marker, marker);
    m_marker->setVisible(!marker.isEmpty());
    // A missing detail and a missing list both count as 0, the same as an empty list.
    const qsizetype pending = detail ? detail->pending_inputs.value_or(QList<ResearchInput>()).size() : 0;
    const QString label = supplyDataLabel(pending);
    m_supply->setText(label);
    QuietSet::accessibleName(m_supply, label);
}

} // namespace quorvanta

#include "moc_DataRequestRow.cpp"
