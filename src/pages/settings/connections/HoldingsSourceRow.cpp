/*
 * Shows the state of the manually imported holdings in one row and offers the CSV import.
 * ConnectionsRules::holdingsRow turns the portfolio snapshot and the connection into everything
 * that varies, and refresh copies that result into the widgets. The row opens nothing itself: a
 * click goes out as importRequested.
 */
#include "pages/settings/connections/HoldingsSourceRow.h"

#include <state/AppState.h>

#include "pages/settings/connections/ConnectionsRules.h"
#include "pages/settings/connections/ConnectionsWidgets.h"

#include <app/kit/ActionButton.h>
#include <app/kit/QuietSet.h>
#include <app/kit/Spinner.h>
#include <app/kit/StatusDot.h>
#include <state/UiScale.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quorvanta {

HoldingsSourceRow::HoldingsSourceRow(AppState &app, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
{
    setObjectName(QStringLiteral("holdingsSourceRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiScale::scaled(12));

    // The spinner and the dot share the leading place. refresh shows exactly one of them, and a
    // hidden widget takes no room in a Qt layout.
    m_spinner = new Spinner(Spinner::Size::small, this);
    m_spinner->setAccessibleName(QStringLiteral("Loading holdings"));
    row->addWidget(m_spinner, 0, Qt::AlignTop);
    m_dot = new StatusDot(false, false, this);
    row->addWidget(m_dot, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(UiScale::scaled(2));
    auto *title = paneLabel(QStringLiteral("Manual (CSV)"), 13, ThemeColor::ink, this);
    title->setFont(Theme::body(13));
    lines->addWidget(title);
    m_status = paneLabel(QString(), 11, ThemeColor::inkSecondary, this, true);
    m_status->setObjectName(QStringLiteral("holdingsStatus"));
    lines->addWidget(m_status);
    row->addLayout(lines, 1);

    m_button = new ActionButton(QStringLiteral("Import CSV"), QString(), ActionButton::Look::bordered, this);
    m_button->setObjectName(QStringLiteral("importCsvButton"));
    m_button->setAttribute(Qt::WA_MacSmallSize);
    connect(m_button, &QPushButton::clicked, this, &HoldingsSourceRow::importRequested);
    row->addWidget(m_button, 0, Qt::AlignTop);

    // These two fields are the only inputs of refresh, so other changes of the app state are
    // ignored.
    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::portfolioSnapshot || field == AppState::Field::connection)
            refresh();
    });
    // Status text, button caption and visibility are first set here; without this call the row
    // would stay without a status until the next change.
    refresh();
}

// Rebuilds everything from the current state and keeps nothing from the previous call, so it can
// run at any time and repeatedly.
void HoldingsSourceRow::refresh()
{
    const ConnectionsRules::HoldingsRow row = ConnectionsRules::holdingsRow(
        m_app.portfolio().portfolioSnapshot, m_app.conn().connection == AppState::Conn::connected);
    m_spinner->setVisible(row.loading);
    m_dot->setVisible(!row.loading);
    m_dot->setState(row.dotOK, false);
    m_status->setText(row.status);
    m_button->setText(row.buttonTitle);
    QuietSet::accessibleName(this, row.accessibleName);
}

} // namespace quorvanta

#include "moc_HoldingsSourceRow.cpp"
