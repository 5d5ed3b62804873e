#pragma once

#include "app/kit/AssetClassTab.h"

#include <QMap>
#include <QWidget>

class QAbstractButton;

namespace quorvanta {

// The segmented switch between Equities, Cash and Activity, with a count beside a tab that has one.
class AssetClassToggle final : public QWidget
{
    Q_OBJECT

public:
    explicit AssetClassToggle(QWidget *parent = nullptr);

    AssetClassTab selection() const { return m_selection; }
    void setSelection(AssetClassTab tab);
    void setCounts(const QMap<AssetClassTab, int> &counts);
    QAbstractButton *segment(AssetClassTab tab) const;
    QString segmentText(AssetClassTab tab) const;

Q_SIGNALS:
    void selectionChanged(quorvanta::AssetClassTab tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AssetClassTab m_selection = AssetClassTab::equities;
    QMap<AssetClassTab, int> m_counts;
    QMap<AssetClassTab, QAbstractButton *> m_segments;
};

} // namespace quorvanta
