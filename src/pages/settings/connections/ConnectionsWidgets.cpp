/*
 * Lays out a settings group as a heading over a card of rows, and supplies the label helper for
 * the pane's texts. The constructor nests a row layout inside the card, and later addRow calls
 * append to that layout. Margins and gaps are scaled while the widget is being built.
 */
#include "pages/settings/connections/ConnectionsWidgets.h"

#include <app/kit/Appearance.h>
#include <app/kit/CardFrame.h>
#include <app/kit/HeadingRole.h>
#include <app/kit/ThemedWidgets.h>
#include <state/UiScale.h>

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace quorvanta {

FormSection::FormSection(const QString &header, const QString &footer, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UiScale::scaled(6));

    m_header = paneLabel(header, 13, ThemeColor::ink, this);
    m_header->setFont(Theme::ui(13, QFont::Bold));
    m_header->setObjectName(QStringLiteral("sectionHeader"));
    HeadingRole::mark(m_header);
    column->addWidget(m_header);

    const CardStyle style{UiScale::scaledF(10), ThemeColor::surface, ThemeColor::hairline, qreal(UiScale::scaled(12))};
    auto *card = new CardFrame(style, this);
    m_box = card;
    // Created without a parent: setLayout below hands it to the inner widget, which addRow then
    // reaches through parentWidget().
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(UiScale::scaled(10));
    auto *inner = new QWidget(card);
    inner->setLayout(m_rows);
    card->setContent(inner);
    column->addWidget(card);

    if (!footer.isEmpty()) {
        auto *foot = paneLabel(footer, 11, ThemeColor::inkSecondary, this, true);
        foot->setObjectName(QStringLiteral("sectionFooter"));
        column->addWidget(foot);
    }
}

void FormSection::addRow(QWidget *row)
{
    // The rule goes in ahead of the new row and only when the box already holds something, so no
    // line sits at its top or bottom: three rows make five layout items.
    if (m_rows->count() > 0) {
        auto *rule = new QWidget(m_rows->parentWidget());
        rule->setFixedHeight(1);
        Themed::fill(rule, ThemeColor::hairline);
        m_rows->addWidget(rule);
    }
    m_rows->addWidget(row);
}

QLabel *paneLabel(const QString &text, double size, ThemeColor color, QWidget *parent, bool wrap)
{
    return Themed::label(text, Theme::ui(size, QFont::Medium), color, parent, wrap);
}

} // namespace quorvanta

#include "moc_ConnectionsWidgets.cpp"
