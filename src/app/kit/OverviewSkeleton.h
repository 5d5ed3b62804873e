#pragma once

#include <QWidget>

namespace quorvanta {

class Shimmer;

// The portfolio page while its first overview loads: a tall card and three row-sized blocks, pulsing.
class OverviewSkeleton final : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewSkeleton(QWidget *parent = nullptr);
    Shimmer *shimmer() const { return m_shimmer; }

private:
    Shimmer *m_shimmer;
};

} // namespace quorvanta
