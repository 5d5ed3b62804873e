#pragma once

#include <QWidget>

namespace quorvanta {

// A panel drawn as a card (the card fill, a hairline outline, rounded corners of `radius` points at the current
// scale) behind whatever its layout holds; it takes the full width offered.
class RoundedPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedPanel(double radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
};

} // namespace quorvanta
