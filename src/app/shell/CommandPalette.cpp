/*
 * Builds the palette's panel and keeps its query, its highlighted command and its rows in step. A
 * change of the query first settles m_selection against the filtered commands, then gives the list
 * their ids, from which it has its rows made. Hovering and the arrow keys write the same
 * m_selection, so Return runs whichever command was highlighted last. Both Return and a click end
 * in execute(), which hides the palette before it runs the action. The card is composed off screen
 * by its own graphics effect, while the shadow is a separate image made on request.
 */
#include "app/shell/CommandPalette.h"

#include "app/kit/Appearance.h"
#include "app/kit/CardStyle.h"
#include "app/kit/Icons.h"
#include "app/kit/PaletteModel.h"
#include "app/kit/SelectableList.h"
#include "app/kit/ThemedWidgets.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

namespace quorvanta {

using namespace Themed;

namespace {

// One row of the list; hovering highlights it, a click runs it.
class PaletteRow final : public SelectableRow
{
public:
    // Takes what it needs out of the command while it is built (texts into labels, the icon's name
    // into a member), so the command may be a temporary.
    PaletteRow(const PaletteCommand &command, QWidget *parent) : SelectableRow(command.id, parent)
    {
        setObjectName(QStringLiteral("paletteRow.") + command.id);
        setAccessibleName(command.title);
        QStringList details;
        if (command.subtitle)
            details << *command.subtitle;
        if (command.shortcut)
            details << *command.shortcut;
        setAccessibleDescription(details.join(QStringLiteral(", ")));
        // Makes Qt fill the row with the palette's Window colour, which is how the colour set in
        // restyle() gets on screen.
        setAutoFillBackground(true);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 9, 16, 9);
        row->setSpacing(12);
        icon = new QLabel(this);
        icon->setFixedWidth(UiScale::scaled(18));
        iconName = command.icon;
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(label(command.title, Theme::body(14), ThemeColor::ink, this));
        if (command.subtitle)
            texts->addWidget(label(*command.subtitle, Theme::ui(10), ThemeColor::inkMuted, this));
        row->addLayout(texts);
        row->addStretch(1);
        if (command.shortcut) {
            QFont font = Theme::ui(10);
            row->addWidget(label(*command.shortcut, font, ThemeColor::inkMuted, this));
        }
        // The highlight and the icon are set, not read while painting: set them again for the new appearance.
        Appearance::follow(this, [this] { restyle(); });
    }

protected:
    void stateChanged(bool) override { restyle(); }

private:
    void restyle()
    {
        const bool selected = isSelected();
        QPalette p = palette();
        // A row that is not selected is transparent, so the card's surface shows through it.
        p.setColor(QPalette::Window, selected ? Theme::color(ThemeColor::selection) : QColor(Qt::transparent));
        setPalette(p);
        icon->setPixmap(Icons::pixmap(iconName, UiScale::scaled(14),
                                      Theme::color(selected ? ThemeColor::ink : ThemeColor::inkSecondary),
                                      devicePixelRatioF()));
    }

    QLabel *icon;
    QString iconName;
};

// The panel's card: a continuous rounded rectangle filled with the surface colour. What the card and its
// children draw is kept inside it (the list and a highlighted row reach the rounded corners without covering
// them), and the card's outline is stroked over the edge last, so nothing inside hides it.
class PaletteCard final : public QWidget
{
public:
    explicit PaletteCard(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("paletteCard"));
        // The card owns the effect once it is installed; m_clip is a plain pointer to it, valid
        // while the card lives and the effect is not replaced.
        m_clip = new ClipAndStroke(this);
        setGraphicsEffect(m_clip);
    }

    static qreal radius() { return qreal(radiusPx()); }
    static int radiusPx() { return UiScale::scaled(10); }
    // The card's outline in its own coordinates, the stroke centred on it.
    static QPainterPath outline(const QSizeF &size)
    {
        // Half a pixel in on each side keeps a stroke one unit wide, centred on this path, inside
        // the card: at a width of 560 the path runs from 0.5 to 559.5 and the stroke covers 0 to
        // 560.
        return CardStyle::shape(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), radius());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Fills the full rectangle, corners included; the effect cuts them round afterwards,
        // together with whatever the children drew there.
        painter.fillRect(rect(), Theme::color(ThemeColor::surface));
    }

public:
    // The whole card's opacity (the palette fading in and out), drawn by the card's own effect.
    void setOpacity(double opacity);
    double opacity() const;

private:
    class ClipAndStroke final : public QGraphicsEffect
    {
    public:
        using QGraphicsEffect::QGraphicsEffect;
        double opacity = 1.0; // the whole card, as the palette fades in and out

    protected:
        void draw(QPainter *painter) override
        {
            QPoint offset;
            // The card and its children arrive as one picture in device pixels, with the offset
            // telling where it belongs on the device.
            const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
            if (source.isNull())
                return;
            QImage card(source.size(), QImage::Format_ARGB32_Premultiplied);
            // With the ratio set, the painter below works in logical units, the same ones in which
            // outline() gets its size.
            card.setDevicePixelRatio(source.devicePixelRatio());
            card.fill(Qt::transparent);
            {
                QPainter p(&card);
                p.setRenderHint(QPainter::Antialiasing);
                const QPainterPath shape = outline(source.deviceIndependentSize());
                // The shape, then the content kept only where the shape is: smooth corners.
                p.fillPath(shape, Qt::black);
                // SourceIn scales the content by the alpha already in the image, so a corner pixel
                // half covered by the shape keeps half of the content's alpha.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.drawPixmap(QPointF(0, 0), source);
                // Back to normal drawing for the stroke: its outer half lies beyond the filled
                // shape, and SourceIn would cut it away.
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                QPen pen(Theme::color(ThemeColor::hairline), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                pen.setMiterLimit(10);
                p.strokePath(shape, pen);
            }
            painter->save();
            // The offset is already in device coordinates, so the painter's own transform has to
            // be dropped or it would be applied a second time; restore() brings it back.
            painter->setWorldTransform(QTransform());
            painter->setOpacity(opacity);
            painter->drawImage(offset, card);
            painter->restore();
        }
    };

    ClipAndStroke *m_clip;
};

void PaletteCard::setOpacity(double opacity)
{
    // A fade step that changes nothing costs no repaint.
    if (m_clip->opacity == opacity)
        return;
    m_clip->opacity = opacity;
    m_clip->update();
}

double PaletteCard::opacity() const
{
    return m_clip->opacity;
}

} // namespace

// The order of building matters: the filter reads m_field, and the handler of a changed query uses
// m_list, so both exist before that signal is connected and before the first rows are made.
CommandPalette::CommandPalette(AppState &app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("commandPalette"));
    // shadowImage() repeats this size; the two must change together or the shadow no longer fits
    // the card.
    setFixedSize(560, 380);
    // The shadow is drawn by the layer under the palette (shadowImage): a graphics effect here would hold the
    // card's own effect inside it, which Qt cannot draw.
    auto *panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    m_card = new PaletteCard(this);
    panel->addWidget(m_card);

    auto *stack = new QVBoxLayout(m_card);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *search = new QHBoxLayout;
    search->setContentsMargins(16, 16, 16, 16);
    search->setSpacing(10);
    auto *glass = new QLabel(m_card);
    setSymbol(glass, QStringLiteral("magnifyingglass"), UiScale::scaled(16), ThemeColor::inkMuted);
    search->addWidget(glass);
    m_field = new QLineEdit(m_card);
    m_field->setObjectName(QStringLiteral("paletteQuery"));
    m_field->setPlaceholderText(QStringLiteral("Jump to or run a command\u2026"));
    m_field->setAccessibleName(QStringLiteral("Search commands"));
    m_field->setFrame(false);
    m_field->setFont(Theme::display(15));
    Themed::setStyleSheet(m_field, [] {
        return QStringLiteral("QLineEdit { background: transparent; color: %1; }").arg(css(ThemeColor::ink));
    });
    // The filter sees the field's key presses before the field does, which lets the arrows and
    // Escape act on the palette.
    m_field->installEventFilter(this);
    search->addWidget(m_field, 1);
    auto *esc = label(QStringLiteral("esc"), Theme::ui(10), ThemeColor::inkMuted, m_card);
    Themed::setStyleSheet(esc, [] {
        return QStringLiteral("QLabel { background: %1; border-radius: %2px; padding: 2px 6px; }")
            .arg(css(ThemeColor::raised))
            .arg(UiScale::scaled(4));
    });
    search->addWidget(esc);
    stack->addLayout(search);

    auto *rule = new QWidget(m_card);
    rule->setObjectName(QStringLiteral("paletteRule"));
    rule->setFixedHeight(1);
    fillWindow(rule, ThemeColor::hairline);
    stack->addWidget(rule);

    // The scroll bar stays clear of the card's outline on the right and of its rounded bottom corners.
    auto *listFrame = new QWidget(m_card);
    auto *listFrameLayout = new QVBoxLayout(listFrame);
    listFrameLayout->setContentsMargins(0, 0, 1, PaletteCard::radiusPx());
    auto *scroll = new QScrollArea(listFrame);
    listFrameLayout->addWidget(scroll);
    scroll->setObjectName(QStringLiteral("paletteScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // the search field keeps the keyboard
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The rows are re-used by id while the query filters them; the search field keeps the focus and hands the
    // arrows to the list's selection rules here.
    m_list = new SelectableList(
        [this](const QString &id, QWidget *parent) -> SelectableRow * {
            // The list asks for a row by id alone, so the command is looked up among all commands,
            // not just the filtered ones. An unknown id gets a row made from an empty command. The
            // local copy keeps both iterators on one list, as each call of commands() builds
            // another.
            const QList<PaletteCommand> all = commands();
            const auto it = std::find_if(all.begin(), all.end(), [&id](const PaletteCommand &c) { return c.id == id; });
            return new PaletteRow(it != all.end() ? *it : PaletteCommand{}, parent);
        },
        nullptr);
    m_list->setObjectName(QStringLiteral("paletteList"));
    m_list->setAccessibleName(QStringLiteral("Commands"));
    m_list->setKeyboardFocusable(false);
    m_list->setFollowsSelection(false);
    auto *none = label(QStringLiteral("No matching command"), Theme::body(13), ThemeColor::inkMuted);
    none->setObjectName(QStringLiteral("paletteEmpty"));
    none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    none->setContentsMargins(0, 28, 0, 28);
    m_list->setPlaceholder(none);
    connect(m_list, &SelectableList::hoverChanged, this, [this](const std::optional<QString> &id) {
        if (!id)
            return; // leaving a row changes nothing
        // Hovering moves the same highlight as the arrow keys, and it stays when the pointer
        // leaves, so Return still has a target.
        m_selection = *id;
        restyleRows();
    });
    connect(m_list, &SelectableList::activated, this, [this](const QString &id) {
        // Looked up among the filtered commands, so an id that the current query no longer matches
        // runs nothing.
        const QList<PaletteCommand> list = filteredCommands();
        const auto it = std::find_if(list.begin(), list.end(), [&id](const PaletteCommand &c) { return c.id == id; });
        if (it != list.end())
            execute(*it);
    });
    scroll->setWidget(m_list);
    // The list shows the card's fill: an opaque list would also keep the window from drawing what lies behind
    // the corners it is cut away from.
    m_list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    stack->addWidget(listFrame, 1);

    // The selection is settled first because rebuildRows() ends by handing it to the list; the
    // other way round, the new rows would be given the highlight of the previous query.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        syncSelection();
        rebuildRows();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &CommandPalette::runSelected);
    // Fills the list once by hand, as no textChanged comes for the query the field starts with.
    syncSelection();
    rebuildRows();
    // The rows' highlight and icons are set, not read while painting; the card is painted.
    Appearance::follow(this, [this] {
        restyleRows();
        m_card->update();
    });
}

void CommandPalette::setOpacity(double opacity)
{
    // The header knows the card only as a QWidget, since its class is local here; the constructor
    // makes it a PaletteCard, which is what the cast relies on.
    static_cast<PaletteCard *>(m_card)->setOpacity(opacity);
}

double CommandPalette::opacity() const
{
    return static_cast<PaletteCard *>(m_card)->opacity();
}

QImage CommandPalette::shadowImage(qreal devicePixelRatio)
{
    // The card's rounded shape, darkened and blurred (three box blurs come close to a Gaussian one), dropped 8
    // below the card.
    const int blur = 12;
    const QSize card(560, 380);
    // Leaves a margin of twice the blur, 24 units, on each side: 608 by 428 pixels at a ratio of
    // 1, and 1216 by 856 at 2.
    const QSize size = (QSizeF(card + QSize(4 * blur, 4 * blur)) * devicePixelRatio).toSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(devicePixelRatio, devicePixelRatio);
        p.fillPath(PaletteCard::outline(QSizeF(card)).translated(2 * blur, 2 * blur), QColor(0, 0, 0, int(0.35 * 255)));
    }
    const int w = image.width();
    const int h = image.height();
    // Three rounds spread the shape by three radii, which the margin has to hold: at a ratio of 1
    // the radius is 6 and the spread 18 of 24 pixels, at 2 it is 12 and 36 of 48.
    const int r = std::max(1, int(blur * devicePixelRatio / 2));
    std::vector<int> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        // Only the alpha is blurred; the shadow is black throughout, so the colour channels carry
        // nothing.
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * size_t(w) + size_t(x)] = qAlpha(line[x]);
    }
    std::vector<int> pass(alpha.size());
    const auto boxBlur = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        // Maps a position along a row or a column to its index, so that one loop serves both
        // directions.
        const auto at = [&](int line, int i) -> size_t {
            return horizontal ? size_t(line) * size_t(w) + size_t(i) : size_t(i) * size_t(w) + size_t(line);
        };
        for (int line = 0; line < lines; ++line) {
            int sum = 0;
            // The first window is centred on pixel 0; what falls outside the image counts as
            // clear.
            for (int i = -r; i <= r; ++i)
                sum += (i >= 0 && i < length) ? alpha[at(line, i)] : 0;
            for (int i = 0; i < length; ++i) {
                // The division drops the fraction: with a radius of 6, seven of thirteen pixels at
                // alpha 89 sum to 623 and give 47.
                pass[at(line, i)] = sum / (2 * r + 1);
                const int out = i - r;
                const int in = i + r + 1;
                // Slides the window by one pixel instead of summing it anew, so the cost does not
                // grow with the radius. From pixel 0 with a radius of 6, pixel 7 enters, and -6
                // leaves as a zero.
                sum += (in < length ? alpha[at(line, in)] : 0) - (out >= 0 ? alpha[at(line, out)] : 0);
            }
        }
        // The result becomes the input of the next pass; the old values may stay in the other
        // buffer, as each pass overwrites all of it.
        alpha.swap(pass);
    };
    for (int round = 0; round < 3; ++round) {
        boxBlur(true);
        boxBlur(false);
    }
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, alpha[size_t(y) * size_t(w) + size_t(x)]);
    }
    // Set only after the drawing, which scaled its painter by hand; set earlier, the ratio would
    // have been applied twice.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPoint CommandPalette::shadowOffset()
{
    // Undoes the image's margin of twice the blur in shadowImage() and adds the drop: the shape,
    // drawn at (24, 24) in the image, lands at (0, 8) from the palette's corner.
    return QPoint(-24, -24 + 8);
}

QList<PaletteCommand> CommandPalette::commands() const
{
    QList<PaletteCommand> list = PaletteCommand::standardCommands();
    // The actions capture this pointer by value and not the palette, so they can still run once
    // the palette is gone.
    AppState *app = &m_app;
    for (PaletteCommand &command : list) {
        if (command.id.startsWith(QLatin1String("nav."))) {
            // Cuts off the four characters of "nav."; if the rest names no page, the action does
            // nothing.
            const auto item = NavItems::fromRaw(command.id.mid(4));
            command.action = [app, item] {
                if (item)
                    app->setSelection(*item);
            };
        } else if (command.id == QLatin1String("refresh")) {
            command.action = [app] {
                // The task is not awaited: a QCoro coroutine starts at once and goes on after its
                // Task object is dropped.
                QCoro::Task<> refresh = app->refresh();
                Q_UNUSED(refresh);
            };
        } else if (command.id == QLatin1String("zoom.in")) {
            command.action = [app] { app->zoomIn(); };
        } else if (command.id == QLatin1String("zoom.out")) {
            command.action = [app] { app->zoomOut(); };
        } else if (command.id == QLatin1String("zoom.reset")) {
            command.action = [app] { app->setUiZoom(1.0); };
        }
    }
    return list;
}

QList<PaletteCommand> CommandPalette::filteredCommands() const
{
    return PaletteModel::filtered(commands(), m_field->text());
}

QString CommandPalette::query() const
{
    return m_field->text();
}

void CommandPalette::syncSelection()
{
    // Works from the previous choice and the commands that match now; callers pass the result on
    // to the list themselves.
    m_selection = PaletteModel::syncSelection(filteredCommands(), m_selection);
}

void CommandPalette::moveSelection(int step)
{
    // Steps through the filtered commands, -1 for up and 1 for down; PaletteModel decides what
    // happens at either end.
    m_selection = PaletteModel::moveSelection(filteredCommands(), m_selection, step);
    restyleRows();
}

void CommandPalette::runSelected()
{
    if (const auto command = PaletteModel::commandToRun(filteredCommands(), m_selection))
        execute(*command);
}

void CommandPalette::execute(const PaletteCommand &command)
{
    // The palette may be destroyed as soon as it is hidden; keep what runs.
    const std::function<void()> action = command.action;
    // Taken out of the member beforehand, for the same reason as the action.
    AppState &app = m_app;
    app.setShowPalette(false);
    // A command without a bound action just closes the palette.
    if (action)
        action();
}

void CommandPalette::rebuildRows()
{
    // The ids go over in filtered order, and the highlight follows them so that it applies to the
    // new set of rows.
    QStringList ids;
    for (const PaletteCommand &command : filteredCommands())
        ids << command.id;
    m_list->setIds(ids);
    restyleRows();
}

void CommandPalette::restyleRows()
{
    m_list->setSelectedId(m_selection);
}

bool CommandPalette::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a key from the field. Other keys pass through, so typing edits the
    // query and Return arrives as the field's returnPressed.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up) {
            moveSelection(-1);
            return true;
        }
        if (key == Qt::Key_Down) {
            moveSelection(1);
            return true;
        }
        if (key == Qt::Key_Escape) {
            m_app.setShowPalette(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Puts the keyboard in the field and settles the highlight again on each show; the rows stay as
// the last query left them.
void CommandPalette::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::PopupFocusReason);
    syncSelection();
    restyleRows();
}

} // namespace quorvanta

#include "moc_CommandPalette.cpp"
