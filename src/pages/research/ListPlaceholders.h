#pragma once

// The dossier list's loading bars and load-failure panel. They stand in for the kit's Shimmer and
// OverviewErrorView, which the portfolio page brings to the kit; once those land, the list uses them here.

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quorvanta {

// Three rounded placeholder bars, 84 points high, 10 apart, in the inset fill.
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
    QLabel *messageLabel() const { return m_message; }
    QPushButton *retryButton() const { return m_retry; }
Q_SIGNALS:
    void retry();

private:
    QLabel *m_message;
    QPushButton *m_retry;
};

} // namespace quorvanta
