#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QLabel;
class QSpacerItem;

namespace quorvanta {

// The centred panel a page shows when there is nothing to list yet: a large muted symbol, a headline and a
// wrapped message of at most 380 points, in the middle of all the space offered, over the page background.
// The symbol is decoration: the surface paints it into a space of its layout, so it is no child widget and
// assistive technology meets only the headline and the message.
class EmptySurface final : public QWidget
{
    Q_OBJECT
public:
    EmptySurface(const QString &title, const QString &message, const QString &icon, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    QString m_iconName;
    QPixmap m_iconPixmap;
    QSpacerItem *m_iconSpace;
    QLabel *m_title;
    QLabel *m_message;
};

} // namespace quorvanta
