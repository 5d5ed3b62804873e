#pragma once

#include "app/kit/Theme.h"

#include <QWidget>

namespace quorvanta {

// The coloured dot in front of a status line: danger when the state needs the user (whatever `ok` says),
// ok when healthy, muted otherwise. The dot is 8 × 8 at every zoom; its top padding, round(4 × uiScale),
// keeps it level with the first line of the text beside it.
class StatusDot final : public QWidget
{
    Q_OBJECT
public:
    StatusDot(bool ok, bool attention, QWidget *parent = nullptr);

    static ThemeColor colorFor(bool ok, bool attention);

    bool ok() const { return m_ok; }
    bool attention() const { return m_attention; }
    void setState(bool ok, bool attention);
    ThemeColor color() const { return colorFor(m_ok, m_attention); }
    int topPadding() const { return m_topPadding; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_ok;
    bool m_attention;
    int m_topPadding;
};

} // namespace quorvanta
