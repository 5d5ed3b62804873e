/*
 * Makes a segmented control choose among the asset class tabs, using each tab's integer value as
 * its segment id. A click and setSelection() both end in take(), which holds the selection and
 * announces real changes only.
 */
#include "pages/portfolio/AssetClassToggle.h"

namespace quorvanta {

AssetClassToggle::AssetClassToggle(QWidget *parent) : SegmentedControl(QStringLiteral("Portfolio tabs"), parent)
{
    setObjectName(QStringLiteral("assetClassToggle"));
    for (AssetClassTab tab : AssetClassTabs::all())
        addSegment(int(tab), AssetClassTabs::rawValue(tab), QStringLiteral("tab.") + AssetClassTabs::rawValue(tab),
                   AssetClassTabs::icon(tab));
    // Shown before `chosen` is connected, so the initial choice announces nothing.
    select(int(m_selection));
    connect(this, &SegmentedControl::chosen, this, [this](int id) { take(AssetClassTab(id)); });
}

void AssetClassToggle::setSelection(AssetClassTab tab)
{
    select(int(tab));
    // Called directly, so it does not depend on select() emitting `chosen`; a second call with the
    // same tab would be silent.
    take(tab);
}

void AssetClassToggle::take(AssetClassTab tab)
{
    const bool changed = tab != m_selection;
    // Stored before the signal, so slots already see the new tab.
    m_selection = tab;
    if (changed)
        Q_EMIT selectionChanged(tab);
}

double AssetClassToggle::highlight(AssetClassTab tab) const
{
    return SegmentedControl::segment(int(tab))->chosenProgress();
}

double AssetClassToggle::hoverHighlight(AssetClassTab tab) const
{
    return SegmentedControl::segment(int(tab))->hoverProgress();
}

void AssetClassToggle::setCounts(const QMap<AssetClassTab, int> &counts)
{
    // Goes through all tabs, so one missing from `counts` loses its old number, while a count of 0
    // shows as "0".
    for (AssetClassTab tab : AssetClassTabs::all())
        SegmentedControl::segment(int(tab))->setCount(counts.contains(tab) ? QString::number(counts.value(tab)) : QString());
}

QAbstractButton *AssetClassToggle::segment(AssetClassTab tab) const
{
    return SegmentedControl::segment(int(tab));
}

QString AssetClassToggle::segmentText(AssetClassTab tab) const
{
    const QString count = SegmentedControl::segment(int(tab))->count();
    return AssetClassTabs::rawValue(tab) + (count.isEmpty() ? QString() : QLatin1Char(' ') + count);
}

} // namespace quorvanta

#include "moc_AssetClassToggle.cpp"
