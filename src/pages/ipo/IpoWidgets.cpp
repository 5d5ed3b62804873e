#include "pages/ipo/IpoWidgets.h"

#include "app/kit/ActionButton.h"
#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
#include "app/kit/PageColumn.h"
#include "app/kit/QuietSet.h"
#include "app/kit/Spinner.h"
#include "app/kit/ThemedWidgets.h"
#include "state/UiScale.h"

#include <platform/UrlOpener.h>

#include <QHBoxLayout>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <unordered_map>

namespace quorvanta::ipo {

namespace {

QColor withOpacity(ThemeColor name, double opacity)
{
    QColor c = Theme::color(name);
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

// A word-wrapped label whose minimum is one line: its own minimum is its height at a narrow guess of its
// width, which would make every card around it as tall as that guess; the height it gets for its real width
// is what the layouts use.
class WrappedLabel final : public QLabel
{
public:
    explicit WrappedLabel(QWidget *parent) : QLabel(parent) {}
    QSize minimumSizeHint() const override
    {
        return {std::min(QLabel::minimumSizeHint().width(), 120), fontMetrics().lineSpacing()};
    }
};

// A push button that draws the keyboard's focus ring itself: flat and icon-only buttons get none from the style.
class RingedButton final : public QPushButton
{
public:
    explicit RingedButton(QWidget *parent) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus()) // the ring shows whenever it has the focus, as the kit's buttons do
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppStyle::focusRing(), 2));
        const double radius = UiScale::scaled(6);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
};

} // namespace

SpacedLinesLabel::SpacedLinesLabel(int mostLines, QWidget *parent) : QLabel(parent), m_mostLines(mostLines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true); // its height follows the width it gets
    setSizePolicy(policy);
}

QStringList SpacedLinesLabel::shownLines() const
{
    return lines(contentsRect().width());
}

int SpacedLinesLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return int(lines(width - margins.left() - margins.right()).size()) * fontMetrics().height() + margins.top()
           + margins.bottom();
}

QSize SpacedLinesLabel::sizeHint() const
{
    int widest = 0;
    for (const QString &paragraph : text().split(u'\n'))
        widest = std::max(widest, advance(paragraph));
    const QMargins margins = contentsMargins();
    return QSize(widest, int(text().count(u'\n') + 1) * fontMetrics().height())
        .grownBy(margins);
}

QSize SpacedLinesLabel::minimumSizeHint() const
{
    // The widest run without spaces, widened until the text stands on the most lines asked for.
    int least = 0;
    for (const QString &paragraph : text().split(u'\n'))
        for (const QString &word : paragraph.split(u' '))
            least = std::max(least, advance(word));
    if (m_mostLines > 0) {
        int most = std::max(least, sizeHint().width());
        while (least < most) {
            const int middle = (least + most) / 2;
            if (lines(middle).size() <= m_mostLines)
                most = middle;
            else
                least = middle + 1;
        }
    }
    const QMargins margins = contentsMargins();
    return QSize(least, fontMetrics().height()).grownBy(margins);
}

void SpacedLinesLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetrics metrics = fontMetrics();
    const QRect box = contentsRect();
    int y = box.top() + metrics.ascent();
    for (const QString &line : shownLines()) {
        p.drawText(QPoint(box.left(), y), line);
        y += metrics.height();
    }
}

int SpacedLinesLabel::advance(const QString &line) const
{
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(line)));
}

QStringList SpacedLinesLabel::lines(int width) const
{
    QStringList out;
    for (const QString &paragraph : text().split(u'\n')) {
        bool first = true;
        for (const QString &word : paragraph.split(u' ')) {
            if (!first && advance(out.last() + u' ' + word) <= width)
                out.last() += u' ' + word;
            else
                out << word;
            first = false;
        }
    }
    return out;
}

QPushButton *ringedButton(QWidget *parent)
{
    return new RingedButton(parent);
}

QFont font(Face face, double size)
{
    switch (face) {
    case Face::displaySemiBold:
        return Theme::display(size);
    case Face::displayBold:
        return Theme::display(size, QFont::Bold);
    case Face::displayMedium:
        return Theme::ui(size);
    case Face::displayRegular:
        return Theme::body(size);
    case Face::monoMedium:
        return Theme::mono(size);
    case Face::monoSemiBold:
        return Theme::mono(size, QFont::DemiBold);
    }
    return Theme::body(size);
}

namespace {

void applyInk(QLabel *label, ThemeColor color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Theme::color(color));
    p.setColor(QPalette::Text, Theme::color(color));
    p.setColor(QPalette::ButtonText, Theme::color(color)); // inside a button a label draws in this role
    label->setPalette(p);
}

// The colour recolourListItems() gives a list label again.
const char *const kListInk = "ipo.listInk";

} // namespace

void setLabelColor(QLabel *label, ThemeColor color)
{
    Appearance::follow(label, [label, color] { applyInk(label, color); }, QStringLiteral("ipo.ink"));
}

QLabel *label(const QString &text, Face face, double size, ThemeColor color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(face, size));
    setLabelColor(l, color);
    return l;
}

namespace {

QLabel *styleWrapped(QLabel *l, const QString &text, Face face, double size, ThemeColor color, bool selectable)
{
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(font(face, size));
    setLabelColor(l, color);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true); // its height follows the width it gets
    l->setSizePolicy(policy);
    if (selectable)
        l->setTextInteractionFlags(Qt::TextSelectableByMouse); // no Tab stop in running text
    return l;
}

} // namespace

QLabel *headingLabel(const QString &text, Face face, double size, ThemeColor color, QWidget *parent, bool wrapped)
{
    QLabel *l = wrapped ? new SpacedLinesLabel(0, parent) : new QLabel(parent);
    HeadingRole::mark(l); // before its text: setting that may already ask for its accessible interface
    if (!wrapped) {
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
        l->setFont(font(face, size));
        setLabelColor(l, color);
        return l;
    }
    return styleWrapped(l, text, face, size, color, false);
}

QLabel *wrappedLabel(const QString &text, Face face, double size, ThemeColor color, QWidget *parent, bool selectable)
{
    // Selectable text is laid out by the label itself, which wraps at Unicode's break opportunities too.
    if (selectable)
        return styleWrapped(new WrappedLabel(parent), text, face, size, color, true);
    return styleWrapped(new SpacedLinesLabel(0, parent), text, face, size, color, false);
}


QLabel *symbol(const QString &name, double size, ThemeColor color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    const int px = UiScale::scaled(size);
    l->setFixedSize(px, px);
    Appearance::follow(
        l,
        [l, name, px, color] { l->setPixmap(Icons::pixmap(name, px, Theme::color(color), l->devicePixelRatioF())); },
        QStringLiteral("ipo.symbol"));
    return l;
}

QSize sharedTextSize(const QFont &font, const QString &text, int dpi, TextSizeKind kind,
                     const std::function<QSize()> &measure)
{
    struct Key
    {
        QString font;
        QString text;
        int dpi;
        TextSizeKind kind;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const noexcept { return qHashMulti(0, k.font, k.text, k.dpi, int(k.kind)); }
    };
    static std::unordered_map<Key, QSize, KeyHash> sizes;
    // A family's name names another face once the application's fonts change (its own fonts added).
    static const QMetaObject::Connection forget =
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { sizes.clear(); });
    Q_UNUSED(forget);
    Key key{font.key(), text, dpi, kind};
    if (const auto found = sizes.find(key); found != sizes.end())
        return found->second;
    if (sizes.size() >= 4096)
        sizes.clear(); // lists come and go; the cache holds what the latest ones show
    const QSize size = measure();
    sizes.emplace(std::move(key), size);
    return size;
}

namespace {

// A list label measures its text once per font and text for all the rows of a list (sharedTextSize()).
class ListLabel final : public QLabel
{
public:
    explicit ListLabel(QWidget *parent) : QLabel(parent) {}

    QSize sizeHint() const override { return measured(false); }
    QSize minimumSizeHint() const override { return measured(true); }

private:
    QSize measured(bool minimum) const
    {
        // Only the plain single line listLabel() makes is shared; a label set up otherwise measures itself.
        if (wordWrap() || margin() != 0 || indent() >= 0 || !contentsMargins().isNull() || !minimumSize().isNull())
            return minimum ? QLabel::minimumSizeHint() : QLabel::sizeHint();
        return sharedTextSize(font(), text(), logicalDpiY(), minimum ? TextSizeKind::labelMinimum : TextSizeKind::label,
                              [this, minimum] { return minimum ? QLabel::minimumSizeHint() : QLabel::sizeHint(); });
    }
};

} // namespace

QLabel *listLabel(const QString &text, Face face, double size, ThemeColor color, QWidget *parent)
{
    // Text last: every setting before it would have the text laid out again.
    auto *l = new ListLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font(face, size));
    l->setProperty(kListInk, int(color));
    applyInk(l, color);
    l->setText(text);
    return l;
}

void recolourListItems(const QWidget *root)
{
    for (QLabel *l : root->findChildren<QLabel *>()) {
        const QVariant ink = l->property(kListInk);
        if (ink.isValid())
            applyInk(l, ThemeColor(ink.toInt()));
    }
}

QWidget *symbolLabel(const QString &symbolName, const QString &text, Face face, double size, ThemeColor color,
                     QWidget *parent, bool wrap)
{
    auto *box = new QWidget(parent);
    auto *layout = row(6);
    box->setLayout(layout);
    auto *icon = symbol(symbolName, size + 2, color, box);
    QLabel *words = wrap ? wrappedLabel(text, face, size, color, box, true) : label(text, face, size, color, box);
    words->setObjectName(QStringLiteral("text"));
    layout->addWidget(icon, 0, wrap ? Qt::AlignTop : Qt::AlignVCenter);
    layout->addWidget(words, 1);
    box->setAccessibleName(text);
    return box;
}

BesideOrUnder *leadAndTrail(QLayout *lead, QWidget *trail, QWidget *parent)
{
    auto *line = new BesideOrUnder(UiScale::scaled(12), parent);
    line->addPart(lead, 1);
    line->addPart(trail, Qt::AlignTop, {});
    return line;
}

BesideOrUnder *leadAndTrail(QWidget *lead, QWidget *trail, QWidget *parent)
{
    auto *box = column(0);
    box->addWidget(lead);
    return leadAndTrail(box, trail, parent);
}

IpoCard::Look IpoCard::tinted(ThemeColor tint, double fillOpacity, double strokeOpacity)
{
    Look look;
    look.fill = tint;
    look.fillOpacity = fillOpacity;
    look.stroke = tint;
    look.strokeOpacity = strokeOpacity;
    return look;
}

IpoCard::IpoCard(const Look &look, double spacing, QWidget *parent) : QWidget(parent), m_look(look)
{
    m_column = ipo::column(spacing);
    const int pad = UiScale::scaled(look.pad);
    m_column->setContentsMargins(pad, pad, pad, pad);
    setLayout(m_column);
    Appearance::follow(this, [this] { update(); }, QStringLiteral("ipo.card"));
}

void IpoCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QColor fill = withOpacity(m_look.fill, m_look.fillOpacity);
    const std::optional<QColor> stroke =
        m_look.stroked ? std::optional(withOpacity(m_look.stroke, m_look.strokeOpacity)) : std::nullopt;
    const qreal radius = UiScale::scaled(m_look.radius);
    const QRect card = rect();
    const QRect exposed = event->rect() & card;
    // Only the four corners are curved: everything else is filled with rectangles. A tall outline (a long list's
    // card) filled as a path is rasterised line by line and handed to a thread pool on every paint, and a small
    // exposure near an edge (the search field's blinking caret) would trace the whole outline twice a second;
    // rectangles are plain memory fills. The outline runs through the middle of the edge pixels, so they get the
    // fill at half cover and the stroke over it, as the outline drawn below does.
    const int reach = cornerReach();
    const int w = card.width();
    const int h = card.height();
    QRegion corners;
    for (const QPoint &corner : {QPoint(0, 0), QPoint(w - reach, 0), QPoint(0, h - reach), QPoint(w - reach, h - reach)})
        corners += QRect(corner, QSize(reach, reach)) & card;
    const QRegion plain = QRegion(exposed).subtracted(corners);
    if (!plain.isEmpty()) {
        for (const QRect &part : plain & card.adjusted(1, 1, -1, -1))
            p.fillRect(part, fill);
        QColor half = fill;
        half.setAlphaF(fill.alphaF() / 2);
        const QRect edges[] = {QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h), QRect(1, 0, w - 2, 1), QRect(1, h - 1, w - 2, 1)};
        for (const QRect &edge : edges) {
            for (const QRect &part : plain & edge) {
                p.fillRect(part, half);
                if (stroke)
                    p.fillRect(part, *stroke);
            }
        }
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (const QRect &band : QRegion(exposed) & corners) {
        // A card taller than the band to paint is outlined from just above the band to just below it: what
        // shows inside the band is the same (straight sides), and the outline is not traced along the whole list.
        QRectF r = QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5);
        r.setTop(std::max(r.top(), qreal(band.top() - reach)));
        r.setBottom(std::min(r.bottom(), qreal(band.bottom() + 1 + reach)));
        const QPainterPath path = CardStyle::shape(r, radius);
        p.save();
        p.setClipRect(band, Qt::IntersectClip);
        p.fillPath(path, fill);
        if (stroke) {
            p.setPen(QPen(*stroke, 1));
            p.drawPath(path);
        }
        p.restore();
    }
}

int IpoCard::cornerReach() const
{
    return int(std::ceil(2 * qreal(UiScale::scaled(m_look.radius)))) + 2;
}

void IpoCard::setGrowsInPlace(bool inPlace)
{
    setAttribute(Qt::WA_StaticContents, inPlace);
}

void IpoCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!testAttribute(Qt::WA_StaticContents) || !event->oldSize().isValid())
        return;
    // Qt repaints only what a static widget newly shows; the outline's bottom corners and edge stood at the old
    // height, and a new width moves the right side.
    if (event->oldSize().width() != width()) {
        update();
        return;
    }
    const int reach = cornerReach();
    const int edge = std::min(event->oldSize().height(), height());
    if (event->oldSize().height() != height())
        update(QRect(0, edge - reach, width(), reach));
}

IpoCard *banner(const QString &symbolName, const QString &text, ThemeColor tint, QWidget *parent)
{
    IpoCard::Look look = IpoCard::tinted(tint, 0.07, 0.28);
    look.pad = 12;
    auto *card = new IpoCard(look, 0, parent);
    card->column()->addWidget(symbolLabel(symbolName, text, Face::displayMedium, 11, tint, card, true));
    return card;
}

QWidget *divider(ThemeColor color, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    Themed::fillWindow(line, color);
    return line;
}

QWidget *metricTile(const QString &labelText, const QString &value, QWidget *parent)
{
    auto *tile = new QWidget(parent);
    auto *layout = column(4);
    tile->setLayout(layout);
    QLabel *caption = wrappedLabel(labelText, Face::displayMedium, 10, ThemeColor::inkMuted, tile);
    QFont captionFont = caption->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    caption->setFont(captionFont);
    caption->setObjectName(QStringLiteral("tileLabel"));
    // The value on two lines at most where the tile has its least width, broken only at its spaces.
    QLabel *shown = new SpacedLinesLabel(2, tile);
    shown->setText(value);
    shown->setFont(font(Face::monoSemiBold, 12));
    setLabelColor(shown, ThemeColor::ink);
    shown->setToolTip(value);
    shown->setObjectName(QStringLiteral("tileValue"));
    layout->addWidget(caption);
    layout->addWidget(shown);
    layout->addStretch(1);
    tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    tile->setAccessibleName(labelText + QStringLiteral(": ") + value);
    return tile;
}

QLabel *sectionNote(const QString &text, QWidget *parent)
{
    QLabel *note = wrappedLabel(text, Face::displayMedium, 11, ThemeColor::inkMuted, parent);
    note->setObjectName(QStringLiteral("sectionNote"));
    return note;
}

QPushButton *linkButton(const QString &text, const std::optional<QString> &symbolName, const QUrl &url, double size,
                        UrlOpener &opener, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font(Face::displayMedium, size));
    button->setToolTip(url.toString());
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    Appearance::follow(
        button,
        [button, symbolName, size] {
            QPalette p = button->palette();
            p.setColor(QPalette::ButtonText, Theme::color(ThemeColor::accent));
            button->setPalette(p);
            if (symbolName) {
                const int px = UiScale::scaled(size + 2);
                button->setIcon(Icons::get(*symbolName, Theme::color(ThemeColor::accent)));
                button->setIconSize(QSize(px, px));
            }
        },
        QStringLiteral("ipo.link"));
    button->setLayoutDirection(Qt::RightToLeft); // the symbol after the text
    UrlOpener *target = &opener;
    QObject::connect(button, &QPushButton::clicked, button, [target, url] { target->open(url); });
    return button;
}

void setPageContent(QScrollArea *area, QWidget *content)
{
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus); // no Tab stop of its own: Tab goes through the controls inside
    area->setWidget(new PageColumn(content));
    Appearance::follow(
        area,
        [area] {
            QPalette p = area->palette();
            p.setColor(QPalette::Window, Theme::color(ThemeColor::canvas));
            area->setPalette(p);
            area->viewport()->setAutoFillBackground(true);
            area->viewport()->setPalette(p);
            area->widget()->setAutoFillBackground(true);
        },
        QStringLiteral("ipo.background"));
}

QHBoxLayout *row(double spacing)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UiScale::scaled(spacing));
    return layout;
}

QVBoxLayout *column(double spacing)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(UiScale::scaled(spacing));
    return layout;
}

QWidget *contentHost(const QString &name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    w->setLayout(column(0));
    w->hide();
    return w;
}

QWidget *busyRow(const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = row(8);
    box->setLayout(layout);
    layout->addWidget(spinner(box, text));
    layout->addWidget(label(text, Face::displayMedium, 11, ThemeColor::inkSecondary, box));
    layout->addStretch(1);
    box->setObjectName(QStringLiteral("busyRow"));
    return box;
}

QWidget *spinner(QWidget *parent, const QString &what, Spinner::Size size)
{
    auto *arc = new Spinner(size, parent);
    arc->setObjectName(QStringLiteral("spinner"));
    arc->setAccessibleName(what);
    return arc;
}

void setButtonBusy(QPushButton *button, bool busy, const QString &text, const std::optional<QString> &symbolName,
                   ThemeColor symbolColor)
{
    QWidget *arc = button->findChild<QWidget *>(QStringLiteral("spinner"), Qt::FindDirectChildrenOnly);
    if (busy) {
        if (!arc) {
            arc = spinner(button, button->accessibleName().isEmpty() ? text : button->accessibleName());
            auto *layout = new QHBoxLayout(button);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(arc, 0, Qt::AlignCenter);
        }
        // The button shows its spinner instead of its text: a screen reader still hears what it is.
        if (button->accessibleName().isEmpty())
            QuietSet::accessibleName(button, text);
        const QSize keep = button->sizeHint();
        if (auto *action = qobject_cast<ActionButton *>(button))
            action->setLabel(QString(), QString());
        button->setText(QString());
        button->setIcon(QIcon());
        button->setMinimumSize(keep);
        arc->show();
        QuietSet::accessibleDescription(button, QStringLiteral("Busy"));
        return;
    }
    if (arc) {
        arc->hide();
        button->setMinimumSize(0, 0); // the size kept while busy: the button takes its own again
    }
    QuietSet::accessibleDescription(button, QString());
    if (auto *action = qobject_cast<ActionButton *>(button)) {
        action->setLabel(text, symbolName.value_or(QString())); // the symbol in the button's own tint
        return;
    }
    button->setText(text);
    if (symbolName) {
        const QString name = *symbolName;
        Appearance::follow(
            button, [button, name, symbolColor] { button->setIcon(Icons::get(name, Theme::color(symbolColor))); },
            QStringLiteral("ipo.buttonSymbol"));
    }
}

} // namespace quorvanta::ipo

#include "moc_IpoWidgets.cpp"
