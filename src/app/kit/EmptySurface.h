#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace quorvanta {

// The centred panel a page shows when there is nothing to list yet: a large muted symbol, a headline and a
// wrapped message of at most 380 points, in the middle of all the space offered, over the page background.
class EmptySurface final : public QWidget
{
    Q_OBJECT
public:
    EmptySurface(const QString &title, const QString &message, const QString &icon, QWidget *parent = nullptr);

    QLabel *iconLabel() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    QString m_iconName;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_message;
};

} // namespace quorvanta
