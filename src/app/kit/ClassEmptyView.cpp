/*
 * Builds a centred column of symbol, title and message to stand in for a tab that has nothing to
 * list. The symbol comes from the tab's own icon and the wording from two functions that depend on
 * the tab alone. Everything is put together once in the constructor, which reads the scaled sizes
 * at that moment.
 */
#include "app/kit/ClassEmptyView.h"

#include "app/kit/HeadingRole.h"
#include "app/kit/SymbolView.h"
#include "app/kit/TextTone.h"
#include "state/UiScale.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvanta {

// Only cash is told apart; both other tabs get the equity wording, here and in message().
QString ClassEmptyView::title(AssetClassTab tab)
{
    return tab == AssetClassTab::cash ? QStringLiteral("No cash balances") : QStringLiteral("No equity holdings");
}

QString ClassEmptyView::message(AssetClassTab tab)
{
    return tab == AssetClassTab::cash
               ? QStringLiteral("Connect Zerodha Kite to see your cash balances here.")
               : QStringLiteral("Connect Zerodha Kite, or import a CSV with an NSE/BSE exchange, to see live prices "
                                "and charts here.");
}

ClassEmptyView::ClassEmptyView(AssetClassTab tab, QWidget *parent) : QWidget(parent), m_tab(tab)
{
    setObjectName(QStringLiteral("classEmpty"));
    auto *layout = new QVBoxLayout(this);
    const int pad = UiScale::scaled(32);
    layout->setContentsMargins(0, pad, 0, pad);
    layout->setSpacing(12);
    layout->addWidget(new SymbolView(AssetClassTabs::icon(tab), UiScale::scaled(34), ThemeColor::inkMuted, this), 0,
                      Qt::AlignHCenter);

    m_title = new QLabel(title(tab), this);
    m_title->setObjectName(QStringLiteral("classEmpty.title"));
    HeadingRole::mark(m_title);
    m_title->setFont(Theme::display(15));
    setTextTone(m_title, ThemeColor::ink);
    layout->addWidget(m_title, 0, Qt::AlignHCenter);

    auto *text = new QLabel(message(tab), this);
    text->setObjectName(QStringLiteral("classEmpty.message"));
    text->setWordWrap(true);
    // Centres the wrapped lines inside the label; the alignment passed to addWidget() centres the
    // label in the column, and both are needed once the text takes several lines.
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(380);
    text->setFont(Theme::body(13));
    setTextTone(text, ThemeColor::inkSecondary);
    layout->addWidget(text, 0, Qt::AlignHCenter);
}

} // namespace quorvanta

#include "moc_ClassEmptyView.cpp"
