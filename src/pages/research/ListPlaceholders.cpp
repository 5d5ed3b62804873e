#include "pages/research/ListPlaceholders.h"

#include "app/kit/ActionButton.h"
#include "app/kit/OverviewErrorView.h"
#include "app/kit/Shimmer.h"
#include "state/UiScale.h"

#include <QVBoxLayout>

namespace quorvanta {

ListLoadingBars::ListLoadingBars(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("research.list.loading"));
    setAccessibleName(QStringLiteral("Loading dossiers"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (int i = 0; i < 3; ++i)
        layout->addWidget(new PlaceholderBlock(84, UiScale::scaled(8), this));
    new Shimmer(this);
}

// The message starts empty, so the owner sets it through setMessage when the panel is shown.
ListErrorPanel::ListErrorPanel(QWidget *parent)
    : QWidget(parent)
    , m_view(new OverviewErrorView(QString(), this))
{
    setObjectName(QStringLiteral("research.list.error"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->retryButton()->setObjectName(QStringLiteral("research.list.retry"));
    // Connecting signal to signal keeps the inner error view hidden from the panel's users.
    connect(m_view, &OverviewErrorView::retryRequested, this, &ListErrorPanel::retry);
}

void ListErrorPanel::setMessage(const QString &message)
{
    m_view->setMessage(message);
}

QPushButton *ListErrorPanel::retryButton() const
{
    return m_view->retryButton();
}

} // namespace quorvanta

#include "moc_ListPlaceholders.cpp"
