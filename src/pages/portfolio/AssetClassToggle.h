#pragma once

#include "app/kit/AssetClassTab.h"
#include "app/kit/SegmentedControl.h"

#include <QMap>

class QAbstractButton;

namespace quorvanta {

// The segmented switch between Equities, Cash and Activity (the kit's segmented picker), with a count beside a
// tab that has one. The pointer's highlight and a choice by the user ease with the quick animation where motion
// is allowed.
class AssetClassToggle final : public SegmentedControl
{
    Q_OBJECT

public:
    explicit AssetClassToggle(QWidget *parent = nullptr);

    AssetClassTab selection() const { return m_selection; }
    void setSelection(AssetClassTab tab);
    void setCounts(const QMap<AssetClassTab, int> &counts);
    QAbstractButton *segment(AssetClassTab tab) const;
    QString segmentText(AssetClassTab tab) const;
    // 0 … 1: how far a tab's chosen look and hover highlight have come.
    double highlight(AssetClassTab tab) const;
    double hoverHighlight(AssetClassTab tab) const;

Q_SIGNALS:
    void selectionChanged(quorvanta::AssetClassTab tab);

private:
    void take(AssetClassTab tab);

    AssetClassTab m_selection = AssetClassTab::equities;
};

} // namespace quorvanta
