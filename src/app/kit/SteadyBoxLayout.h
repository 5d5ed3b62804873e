#pragma once

#include <QBoxLayout>
#include <QList>
#include <QPointer>
#include <QSize>

namespace quorvanta {

// A box layout whose widgets' new texts are laid out again only when a size moved. A figure that changes every
// second in the same width repaints in place, without the layouts above it (up to the whole page's) being worked
// out again. Only what is changed inside hold() is judged so; anything else (a widget added, a direction) is laid
// out as by any layout, and so is every change of a wrapped text (or another widget whose height follows its width).
class SteadyBoxLayout final : public QBoxLayout
{
public:
    explicit SteadyBoxLayout(Direction direction, QWidget *parent = nullptr);

    // Runs `change` (new texts of widgets `owner` lays out with a SteadyBoxLayout, or of the widgets themselves).
    template <class Change>
    static void hold(QWidget *owner, Change &&change)
    {
        auto *layout = owner ? dynamic_cast<SteadyBoxLayout *>(owner->layout()) : nullptr;
        if (!layout || layout->m_holding) {
            change();
            return;
        }
        layout->begin();
        change();
        layout->m_holding = false;
    }

    void invalidate() override;

private:
    struct Measure
    {
        QPointer<QWidget> widget;
        bool shown = false;
        bool followsWidth = false; // and is no label: judged changed
        QString wrapped;           // the text of a label whose height follows its width
        QSize hint;
        QSize least;
        bool operator==(const Measure &) const = default;
    };
    void begin();
    QList<Measure> measures() const;

    bool m_holding = false;
    QList<Measure> m_before;
};

} // namespace quorvanta
