#pragma once

// The dossier list's loading bars (the kit's placeholder blocks under its shimmer) and its load-failure
// panel (the kit's overview error view).

#include <QWidget>

class QLabel;
class QPushButton;

namespace quorvanta {

class OverviewErrorView;

// Three rounded placeholder bars, 84 points high, 10 apart, in the inset fill, shimmering while motion is
// allowed.
class ListLoadingBars final : public QWidget
{
    Q_OBJECT
public:
    explicit ListLoadingBars(QWidget *parent = nullptr);
};

// "Couldn't load portfolio data", the message and a Retry button.
class ListErrorPanel final : public QWidget
{
    Q_OBJECT
public:
    explicit ListErrorPanel(QWidget *parent = nullptr);
    void setMessage(const QString &message);
    QPushButton *retryButton() const;
Q_SIGNALS:
    void retry();

private:
    OverviewErrorView *m_view;
};

} // namespace quorvanta
