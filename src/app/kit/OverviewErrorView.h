#pragma once

#include <QWidget>

class QLabel;

namespace quorvanta {

class ActionButton;

// The load-failure panel: a warning symbol, "Couldn't load portfolio data" (or the title given), the failure text
// and a Retry button, centred in the width offered. The caller connects retryRequested.
class OverviewErrorView final : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewErrorView(const QString &message, QWidget *parent = nullptr);

    static QString title() { return QStringLiteral("Couldn't load portfolio data"); }
    QLabel *messageLabel() const { return m_message; }
    ActionButton *retryButton() const { return m_retry; }
    void setMessage(const QString &message);
    // For a page whose load is not the portfolio's.
    void setTitle(const QString &title);

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_title;
    QLabel *m_message;
    ActionButton *m_retry;
};

} // namespace quorvanta
