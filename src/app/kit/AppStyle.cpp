#include "app/kit/AppStyle.h"

#include "app/kit/AppFonts.h"
#include "app/kit/Theme.h"
#include "app/kit/CheckableAccessible.h"
#include "app/kit/TitledComboAccessible.h"
#include "state/UiScale.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace quorvanta::AppStyle {

namespace {

bool s_installed = false;

// A control drawing its own focus ring, whenever it has the focus: a style sheet's ":focus" rule, or the ring of a
// filled button.
bool drawsItsOwnRing(const QWidget *widget)
{
    return widget->styleSheet().contains(QLatin1String(":focus")) || widget->property("quorvanta.filledRing").toBool();
}

bool isEditableTextBox(const QWidget *widget)
{
    if (const auto *text = qobject_cast<const QTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    return false;
}

bool isEditableLine(const QWidget *widget)
{
    const auto *line = qobject_cast<const QLineEdit *>(widget);
    return line && !line->isReadOnly();
}

// An opaque mix: t = 0 gives `from`, t = 1 gives `to` (alpha of `to` taken as coverage).
QColor over(const QColor &base, const QColor &top)
{
    const double a = top.alphaF();
    auto mix = [a](double b, double t) { return b + (t - b) * a; };
    return QColor::fromRgbF(float(mix(base.redF(), top.redF())), float(mix(base.greenF(), top.greenF())),
                            float(mix(base.blueF(), top.blueF())), 1.0f);
}

QColor mixed(const QColor &from, const QColor &to, double t)
{
    QColor top = to;
    top.setAlphaF(float(t));
    return over(from, top);
}

// A control that changes its value under the wheel (a combo box, a spin box or date field, a slider) takes the wheel
// only while it has the focus. Unfocused, it leaves the turn to the widgets holding it, so the page it stands in
// scrolls on past it: Qt hands a wheel event that a widget leaves unaccepted on to its parent.
class WheelNeedsFocus final : public QObject
{
public:
    using QObject::QObject;

    static WheelNeedsFocus *instance()
    {
        static QPointer<WheelNeedsFocus> guard;
        if (!guard)
            guard = new WheelNeedsFocus(qApp);
        return guard;
    }

    static bool appliesTo(const QWidget *widget)
    {
        if (qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget))
            return true;
        // A scroll bar is what scrolls, not a value to keep.
        return qobject_cast<const QAbstractSlider *>(widget) && !qobject_cast<const QScrollBar *>(widget);
    }

    void attach(QWidget *widget)
    {
        // The wheel no longer gives these controls the focus (Qt's default for them): a turn over one while
        // scrolling would otherwise take the focus and then the value.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(this);
    }

    void detach(QWidget *widget) { widget->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel || !watched->isWidgetType() || static_cast<QWidget *>(watched)->hasFocus())
            return false;
        event->ignore(); // on to the parent, up to the scroll area
        return true;
    }
};

// The application's style: Fusion with the kit's own check boxes, selection colours in item views, and scroll
// bars that show only when there is something to scroll.
class KitStyle final : public QProxyStyle
{
public:
    explicit KitStyle(QStyle *base) : QProxyStyle(base) {}

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
            // A bar kept on screen with nothing to scroll is a trough with arrows and no thumb.
            if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
                area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            if (area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
                area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            Appearance::follow(
                view, [view] { view->setPalette(itemViewSelection(view->palette())); },
                QStringLiteral("appStyle.itemSelection"));
        }
        if (WheelNeedsFocus::appliesTo(widget))
            WheelNeedsFocus::instance()->attach(widget);
        CheckableAccessible::adopt(widget);
    }
    using QProxyStyle::polish;

    void unpolish(QWidget *widget) override
    {
        if (WheelNeedsFocus::appliesTo(widget))
            WheelNeedsFocus::instance()->detach(widget);
        QProxyStyle::unpolish(widget);
    }
    using QProxyStyle::unpolish;

    // The box of a check box grows with the zoom, as its text does (never below its 100 % size), and so does the
    // symbol of a button that sets no size of its own. So does the room round a push button's text: its margin and
    // frame together are the 100 % room scaled.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight || metric == PM_ButtonIconSize)
            return std::max(base, UiScale::scaled(base));
        if (metric == PM_ButtonMargin) {
            const int frame = 2 * QProxyStyle::pixelMetric(PM_DefaultFrameWidth, option, widget);
            return std::max(0, UiScale::scaled(base + frame) - frame);
        }
        return base;
    }

    // A push button's least width (for one with text) grows with the zoom as its margin does; so does the room a
    // tool button leaves round its text and symbol, or round its symbol alone.
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_PushButton) {
            const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            if (button && !button->text.isEmpty()) {
                // The base style's least width: what it gives a button with text and nothing to fit.
                const int least = QProxyStyle::sizeFromContents(type, option, QSize(0, contents.height()), widget).width();
                size.setWidth(std::max(size.width(), UiScale::scaled(least)));
            }
        } else if (type == CT_ToolButton) {
            // With text or with a symbol only: the room is the base style's at 100 %, scaled.
            if (qstyleoption_cast<const QStyleOptionToolButton *>(option))
                size = contents + QSize(UiScale::scaled(size.width() - contents.width()),
                                        UiScale::scaled(size.height() - contents.height()));
        }
        return size;
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck:
            drawCheckBox(option, painter);
            return;
        case PE_FrameFocusRect:
            drawFocusRect(option, painter, widget);
            return;
        case PE_FrameLineEdit:
            drawFieldFrame(option, painter);
            return;
        case PE_Frame:
            if (isEditableTextBox(widget)) {
                drawFieldFrame(option, painter);
                return;
            }
            break;
        case PE_PanelButtonCommand:
            // A plain push button or a closed combo box: the style's face, and the kit's ring along its edge while
            // the keyboard's focus is on it (the style's own focus rectangle inside is left out, see below).
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            if (showsKeyboardFocus(option))
                paintFocusRing(*painter, QRectF(option->rect), UiScale::scaled(3));
            return;
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static bool showsKeyboardFocus(const QStyleOption *option)
    {
        return (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)
               && (option->state & State_Enabled);
    }

    // The style's focus rectangle: one ring per control. A control that shows its own ring is left as it is, the
    // style's faint rectangle inside would be a second one: a control whose style sheet draws a border while it has
    // the focus, a button with the ring for filled buttons, a plain push button or closed combo box (their ring is
    // drawn along the edge in PE_PanelButtonCommand). Every other control gets the kit's ring instead of the faint
    // one: a button's (a tool button, a flat or sheet-styled push button) along its edge, the others' (check boxes,
    // radio buttons, item views) around the rectangle the control asks for.
    static void drawFocusRect(const QStyleOption *option, QPainter *painter, const QWidget *widget)
    {
        if (!(option->state & State_KeyboardFocusChange))
            return;
        if (widget && drawsItsOwnRing(widget))
            return;
        if (qobject_cast<const QComboBox *>(widget))
            return;
        const auto *push = qobject_cast<const QPushButton *>(widget);
        if (push && !push->isFlat() && push->styleSheet().isEmpty())
            return;
        QRectF area(option->rect);
        if (push || qobject_cast<const QToolButton *>(widget))
            area = QRectF(widget->rect());
        paintFocusRing(*painter, area, UiScale::scaled(4));
    }

    // A text field's edge, apart from every background a field sits on; the focus ring in its place while the
    // field has the focus.
    static void drawFieldFrame(const QStyleOption *option, QPainter *painter)
    {
        const QRectF edge = QRectF(option->rect);
        if ((option->state & State_HasFocus) && (option->state & State_Enabled)) {
            paintFocusRing(*painter, edge, UiScale::scaled(3));
            return;
        }
        QColor line = Theme::color(ThemeColor::fieldEdge);
        if (!(option->state & State_Enabled))
            line = mixed(option->palette.color(QPalette::Base), line, 0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(line, 1.0));
        const qreal radius = UiScale::scaled(3);
        painter->drawRoundedRect(edge.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter->restore();
    }

    // The box of a check box: a frame drawn in the muted ink (seen on every background of both appearances), a
    // surface inside; ticked, filled with the accent and a mark in the colour on it.
    static void drawCheckBox(const QStyleOption *option, QPainter *painter)
    {
        const bool enabled = option->state & State_Enabled;
        const bool on = option->state & State_On;
        const bool partly = option->state & State_NoChange;
        const int side = std::min(option->rect.width(), option->rect.height());
        const QRectF box = QRectF(QRect(option->rect.topLeft(), QSize(side, side))
                                      .translated((option->rect.width() - side) / 2, (option->rect.height() - side) / 2))
                               .adjusted(0.5, 0.5, -0.5, -0.5);
        QColor frame = Theme::color(on || partly ? ThemeColor::accent : ThemeColor::inkMuted);
        QColor fill = on || partly ? Theme::color(ThemeColor::accent) : option->palette.color(QPalette::Base);
        if (!enabled) {
            frame = mixed(option->palette.color(QPalette::Base), frame, 0.55);
            if (on || partly)
                fill = frame;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(frame, 1.0));
        painter->setBrush(fill);
        const qreal radius = std::max(2.0, side / 5.0);
        painter->drawRoundedRect(box, radius, radius);
        if (on || partly) {
            QPen mark(Theme::color(ThemeColor::onBrand), std::max(1.5, side / 8.0), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin);
            painter->setPen(mark);
            painter->setBrush(Qt::NoBrush);
            const QRectF in = box.adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22);
            if (partly) {
                painter->drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
            } else {
                QPainterPath tick;
                tick.moveTo(in.left(), in.top() + in.height() * 0.55);
                tick.lineTo(in.left() + in.width() * 0.38, in.bottom() - in.height() * 0.08);
                tick.lineTo(in.right(), in.top() + in.height() * 0.1);
                painter->drawPath(tick);
            }
        }
        painter->restore();
    }
};

} // namespace

QPalette itemViewSelection(QPalette palette)
{
    // The page's own soft accent, made opaque over the view's base, under text in the view's own colours: a row's
    // grey, green and red texts stay as legible selected as they are unselected.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor base = palette.color(group, QPalette::Base);
        palette.setColor(group, QPalette::Highlight, over(base, Theme::color(ThemeColor::accentSoft)));
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    return palette;
}

QPalette palette(Appearance::Mode mode)
{
    const auto c = [mode](ThemeColor name) { return Theme::color(name, mode); };
    const bool dark = mode == Appearance::Mode::dark;
    const QColor canvas = c(ThemeColor::canvas);
    const QColor surface = c(ThemeColor::surface);
    const QColor ink = c(ThemeColor::ink);
    const QColor button = dark ? c(ThemeColor::raised) : surface;
    const QColor rule = over(canvas, c(ThemeColor::hairlineStrong));

    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, canvas);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, over(surface, c(ThemeColor::sunken)));
        p.setColor(group, QPalette::ToolTipBase, c(ThemeColor::surface));
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::PlaceholderText, c(ThemeColor::inkMuted));
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, c(ThemeColor::onBrand));
        // Fusion draws bevels, frames and grooves from these: a soft rule around the button colour.
        p.setColor(group, QPalette::Light, dark ? mixed(button, Qt::white, 0.08) : Qt::white);
        p.setColor(group, QPalette::Midlight, mixed(button, rule, 0.5));
        p.setColor(group, QPalette::Mid, rule);
        p.setColor(group, QPalette::Dark, dark ? mixed(rule, Qt::black, 0.3) : mixed(rule, Qt::black, 0.2));
        p.setColor(group, QPalette::Shadow, dark ? QColor(0, 0, 0) : mixed(rule, Qt::black, 0.4));
        p.setColor(group, QPalette::Highlight, c(ThemeColor::brand));
        p.setColor(group, QPalette::HighlightedText, c(ThemeColor::onBrand));
        p.setColor(group, QPalette::Link, c(ThemeColor::accent));
        p.setColor(group, QPalette::LinkVisited, c(ThemeColor::accent));
    }
    // Disabled text and controls fade towards their background; a disabled selection loses the brand colour.
    const QColor faint = mixed(canvas, c(ThemeColor::inkMuted), 0.7);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, faint);
    p.setColor(QPalette::Disabled, QPalette::Button, mixed(button, canvas, 0.5));
    p.setColor(QPalette::Disabled, QPalette::Base, mixed(surface, canvas, 0.5));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(ThemeColor::inkMuted));
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, faint);
    return p;
}

QFont font()
{
    return Theme::body(13);
}

QColor focusRing()
{
    return Theme::color(ThemeColor::accent);
}

int focusRingWidth()
{
    return std::max(2, UiScale::scaled(2));
}

void paintFocusRing(QPainter &painter, const QRectF &edge, qreal radius)
{
    const qreal width = focusRingWidth();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(focusRing(), width));
    const qreal inset = width / 2.0;
    const qreal corner = std::max(0.0, radius - inset);
    painter.drawRoundedRect(edge.adjusted(inset, inset, -inset, -inset), corner, corner);
    painter.restore();
}

QString buttonPadding(int vertical, int horizontal, int inset)
{
    return QStringLiteral(" padding: %1px %2px;")
        .arg(std::max(0, UiScale::scaled(vertical) - inset))
        .arg(std::max(0, UiScale::scaled(horizontal) - inset));
}

bool showsFocusRing(const QWidget *control)
{
    return control
           && (drawsItsOwnRing(control) || isEditableTextBox(control) || isEditableLine(control)
               || control->window()->testAttribute(Qt::WA_KeyboardFocusChange));
}

QString focusRingSheet(bool onFill)
{
    QColor ring = onFill ? Theme::color(ThemeColor::onBrand) : focusRing();
    if (onFill)
        ring.setAlphaF(0.9f);
    return QStringLiteral(" QPushButton { border: 2px solid transparent; border-radius: 6px; }"
                          " QPushButton:focus { border-color: rgba(%1, %2, %3, %4); }")
        .arg(ring.red())
        .arg(ring.green())
        .arg(ring.blue())
        .arg(ring.alpha());
}

FilledRing filledFocusRing()
{
    return {Theme::color(ThemeColor::ink), Theme::color(ThemeColor::onBrand), std::max(2, UiScale::scaled(2))};
}

void paintFilledRing(QPainter &painter, const QRectF &edge, qreal radius)
{
    const FilledRing ring = filledFocusRing();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Each band is stroked along its middle line, the outer one on the edge's first pixels, the inner one next.
    const auto band = [&](const QColor &color, qreal inset) {
        const qreal corner = std::max(0.0, radius - inset);
        painter.setPen(QPen(color, ring.band));
        painter.drawRoundedRect(edge.adjusted(inset, inset, -inset, -inset), corner, corner);
    };
    band(ring.outer, ring.band / 2.0);
    band(ring.inner, ring.band * 1.5);
    painter.restore();
}

namespace {

// Lets its button paint itself, then lays the two bands over the edge while the button has the focus.
class FilledRingPainter final : public QObject
{
public:
    FilledRingPainter(QAbstractButton *button, std::function<int()> radius)
        : QObject(button), m_button(button), m_radius(std::move(radius))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button || event->type() != QEvent::Paint || m_painting)
            return false;
        m_painting = true;
        static_cast<QObject *>(m_button)->event(event); // the button's own painting, past this filter
        m_painting = false;
        if (m_button->hasFocus() && m_button->isEnabled()) {
            QPainter painter(m_button);
            paintFilledRing(painter, QRectF(m_button->rect()), m_radius());
        }
        return true;
    }

private:
    QAbstractButton *m_button;
    std::function<int()> m_radius;
    bool m_painting = false;
};

} // namespace

void ringFilledButton(QAbstractButton *button, std::function<int()> radius)
{
    if (button->property("quorvanta.filledRing").toBool())
        return;
    button->setProperty("quorvanta.filledRing", true);
    button->installEventFilter(new FilledRingPainter(button, std::move(radius)));
}

bool installed()
{
    return s_installed;
}

namespace {

// Hands a change of the application's palette or font to every widget. Qt does this itself only once the
// event loop has started; before that (the first window being built, tests) widgets would keep the old look.
void tellWidgets(QEvent::Type type)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        QEvent event(type);
        QCoreApplication::sendEvent(widget, &event);
    }
}

} // namespace

void apply()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const QPalette wanted = palette(Appearance::instance().mode());
    if (QApplication::palette() != wanted) {
        // The palette change this sends is ours, not the desktop's: the appearance does not take it as news.
        Appearance::instance().setOwnPaletteChange(true);
        QApplication::setPalette(wanted);
        QToolTip::setPalette(wanted);
        tellWidgets(QEvent::ApplicationPaletteChange);
        Appearance::instance().setOwnPaletteChange(false);
    }
    const QFont face = font();
    if (QApplication::font() != face) {
        QApplication::setFont(face);
        QToolTip::setFont(face);
        tellWidgets(QEvent::ApplicationFontChange);
    }
}

void install(Fonts fonts)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The text face must be known before it is asked for.
    if (fonts == Fonts::all)
        (void)AppFonts::fontsRegistered();
    else
        (void)AppFonts::firstFrameFontsRegistered();
    if (!s_installed) {
        s_installed = true;
        TitledComboAccessible::install();
        CheckableAccessible::install();
        // The desktop's own palette is kept for deciding light or dark when the desktop states no preference.
        Appearance::instance().setDesktopPalette(QApplication::palette());
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            Appearance::instance().setOwnPaletteChange(true); // a new style sends palette changes of its own
            QApplication::setStyle(new KitStyle(fusion));
            Appearance::instance().setOwnPaletteChange(false);
        }
        QObject::connect(&Appearance::instance(), &Appearance::changed, app, [] { apply(); });
    }
    apply();
}

} // namespace quorvanta::AppStyle
