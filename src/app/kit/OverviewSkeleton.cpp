/*
 * Builds a loading placeholder from one tall block and three lower ones in a column, with a
 * Shimmer made for the whole widget.
 */
#include "app/kit/OverviewSkeleton.h"

#include "app/kit/Shimmer.h"
#include "state/UiScale.h"

#include <QVBoxLayout>

namespace quorvanta {

OverviewSkeleton::OverviewSkeleton(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("overviewSkeleton"));
    // The column holds no label, so this name is what tells a screen reader that the page is
    // loading.
    setAccessibleName(QStringLiteral("Loading portfolio"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UiScale::scaled(16));
    layout->addWidget(new PlaceholderBlock(120, UiScale::scaled(8), this));
    for (int i = 0; i < 3; ++i)
        layout->addWidget(new PlaceholderBlock(44, UiScale::scaled(6), this));
    m_shimmer = new Shimmer(this);
}

} // namespace quorvanta

#include "moc_OverviewSkeleton.cpp"
