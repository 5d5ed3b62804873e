#pragma once

#include <QWidget>

class QBoxLayout;
class QLayout;

namespace quorvanta {

// Parts on one row where they fit side by side at the width they ask, else one under another (a narrow page: the
// smallest window at a large zoom), so the row never widens the page. A divider between two parts shows only
// while they are side by side.
class BesideOrUnder final : public QWidget
{
    Q_OBJECT
public:
    BesideOrUnder(int spacing, QWidget *parent);

    // Side by side, the part takes `stretch` of the room the row has over what its parts ask.
    void addPart(QLayout *part, int stretch = 0);
    // Side by side, the part takes `beside` in the row; under the others it takes `under`: the leading edge unless
    // told otherwise (no alignment: the whole width).
    void addPart(QWidget *part, Qt::Alignment beside = {}, Qt::Alignment under = Qt::AlignLeft);
    // Side by side, the parts added this way share the room equally, and stand side by side only while each share
    // is as wide as the widest of them asks; under the others each takes the whole width.
    void addShare(QWidget *part);
    void addDivider(QWidget *divider);
    // Room that goes to this place in the row while the parts are side by side.
    void addStretch();
    // The room between the parts while they stand one under another (by default the same as side by side).
    void setSpacingUnder(int spacing);

    bool sideBySide() const;
    // As narrow as the widest part's least width.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Aligned
    {
        QWidget *part;
        Qt::Alignment beside;
        Qt::Alignment under;
    };

    void arrange();
    int besideWidth() const;

    QBoxLayout *m_row;
    int m_spacing;
    int m_spacingUnder;
    QList<QWidget *> m_dividers;
    QList<QWidget *> m_shares;
    QList<Aligned> m_aligned;
};

} // namespace quorvanta
