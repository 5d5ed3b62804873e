/*
 * Wraps one content widget in a PageColumnLayout and supplies its width cap. The layout calls
 * cap() when it measures, so a changed cap or parent needs just an invalidated layout, with no
 * number to copy over.
 */
#include "app/kit/PageColumn.h"

#include "app/kit/PageColumnLayout.h"
#include "app/kit/PageShell.h"
#include "state/UiScale.h"

#include <QEvent>

namespace quorvanta {

PageColumn::PageColumn(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    m_layout = new PageColumnLayout(this, [this] { return cap(); }, UiScale::scaled(24));
    m_layout->addWidget(content);
    setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
}

PageColumn::PageColumn(QWidget *content, int cap, QWidget *parent)
    : PageColumn(content, parent)
{
    // Set after the delegated constructor, yet in time, since the layout holds a callback and not
    // the number.
    m_ownCap = cap;
}

int PageColumn::cap() const
{
    return m_ownCap ? *m_ownCap : PageShell::capFor(this);
}

void PageColumn::setCap(int cap)
{
    m_ownCap = cap;
    capChanged();
}

void PageColumn::capChanged()
{
    m_layout->invalidate();
    updateGeometry();
}

bool PageColumn::event(QEvent *event)
{
    // Moving under another page changes the cap.
    if (event->type() == QEvent::ParentChange)
        m_layout->invalidate();
    return QWidget::event(event);
}

} // namespace quorvanta

#include "moc_PageColumn.cpp"
