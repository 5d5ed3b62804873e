#include "app/kit/Icons.h"

#include "app/kit/Appearance.h"
#include "app/kit/ShareDir.h"
#include "state/UiScale.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

namespace quorvanta::Icons {

namespace {

// How a symbol is drawn from its outline icon. Symbols whose names end in ".fill" are solid: the outline's first
// shape filled, with the marks inside it cut out of the fill (the warning triangle, the check and cross circles),
// or, when the outline is no closed shape of its own, a filled circle with the whole icon cut out of it.
enum class Form { outline, fillFirstShape, cutOfCircle };

struct Entry
{
    QString file; // without ".svg"
    Form form = Form::outline;
};

// Symbol name → icon file and form.
const QHash<QString, Entry> &table()
{
    static const QHash<QString, Entry> names{
        {QStringLiteral("bubble.left.and.bubble.right"), {QStringLiteral("messages-square")}},
        {QStringLiteral("briefcase"), {QStringLiteral("briefcase")}},
        {QStringLiteral("doc.text.magnifyingglass"), {QStringLiteral("file-search")}},
        {QStringLiteral("newspaper"), {QStringLiteral("newspaper")}},
        {QStringLiteral("gearshape"), {QStringLiteral("settings")}},
        {QStringLiteral("arrow.clockwise"), {QStringLiteral("rotate-cw")}},
        {QStringLiteral("arrow.counterclockwise"), {QStringLiteral("rotate-ccw")}},
        {QStringLiteral("plus.magnifyingglass"), {QStringLiteral("zoom-in")}},
        {QStringLiteral("minus.magnifyingglass"), {QStringLiteral("zoom-out")}},
        {QStringLiteral("magnifyingglass"), {QStringLiteral("search")}},
        {QStringLiteral("xmark.circle"), {QStringLiteral("circle-x")}},
        {QStringLiteral("xmark.circle.fill"), {QStringLiteral("circle-x"), Form::fillFirstShape}},
        {QStringLiteral("checkmark.circle"), {QStringLiteral("circle-check")}},
        {QStringLiteral("checkmark.circle.fill"), {QStringLiteral("circle-check"), Form::fillFirstShape}},
        {QStringLiteral("checkmark.seal"), {QStringLiteral("badge-check")}},
        {QStringLiteral("checkmark.seal.fill"), {QStringLiteral("badge-check"), Form::fillFirstShape}},
        {QStringLiteral("shield"), {QStringLiteral("shield")}},
        {QStringLiteral("shield.fill"), {QStringLiteral("shield"), Form::fillFirstShape}},
        {QStringLiteral("exclamationmark.triangle"), {QStringLiteral("triangle-alert")}},
        {QStringLiteral("exclamationmark.triangle.fill"), {QStringLiteral("triangle-alert"), Form::fillFirstShape}},
        {QStringLiteral("eye"), {QStringLiteral("eye")}},
        {QStringLiteral("eye.slash"), {QStringLiteral("eye-off")}},
        {QStringLiteral("arrow.up.right"), {QStringLiteral("arrow-up-right")}},
        {QStringLiteral("arrow.down.right"), {QStringLiteral("arrow-down-right")}},
        {QStringLiteral("chart.line.uptrend.xyaxis"), {QStringLiteral("chart-line")}},
        {QStringLiteral("chart.line.uptrend.xyaxis.circle.fill"), {QStringLiteral("chart-line"), Form::cutOfCircle}},
        {QStringLiteral("circle.lefthalf.filled"), {QStringLiteral("contrast")}},
        {QStringLiteral("building.columns"), {QStringLiteral("landmark")}},
        {QStringLiteral("circle.hexagongrid"), {QStringLiteral("hexagon")}},
        {QStringLiteral("circle.hexagongrid.fill"), {QStringLiteral("hexagon"), Form::fillFirstShape}},
        {QStringLiteral("mic"), {QStringLiteral("mic")}},
        {QStringLiteral("mic.fill"), {QStringLiteral("q-mic-fill")}},
        {QStringLiteral("stop.fill"), {QStringLiteral("q-square"), Form::fillFirstShape}},
        {QStringLiteral("xmark"), {QStringLiteral("q-xmark")}},
        {QStringLiteral("globe"), {QStringLiteral("globe")}},
        {QStringLiteral("chart.xyaxis.line"), {QStringLiteral("chart-line")}},
        {QStringLiteral("text.magnifyingglass"), {QStringLiteral("file-search")}},
        // Drawn for this project in the same stroke style (files named q-*.svg).
        {QStringLiteral("chart.pie"), {QStringLiteral("q-pie")}},
        {QStringLiteral("checkmark.shield"), {QStringLiteral("q-shield-check")}},
        {QStringLiteral("trash"), {QStringLiteral("q-trash")}},
        {QStringLiteral("bolt.horizontal"), {QStringLiteral("q-bolt")}},
        {QStringLiteral("hourglass"), {QStringLiteral("q-hourglass")}},
        {QStringLiteral("stop.circle.fill"), {QStringLiteral("q-stop"), Form::fillFirstShape}},
        {QStringLiteral("arrow.up.circle.fill"), {QStringLiteral("q-send"), Form::fillFirstShape}},
        {QStringLiteral("photo"), {QStringLiteral("q-photo")}},
        {QStringLiteral("photo.slash"), {QStringLiteral("q-photo-off")}},
        {QStringLiteral("text.bubble"), {QStringLiteral("q-text-bubble")}},
        {QStringLiteral("clock.badge.exclamationmark"), {QStringLiteral("q-clock-alert")}},
        {QStringLiteral("antenna.radiowaves.left.and.right.slash"), {QStringLiteral("q-antenna-off")}},
        {QStringLiteral("arrow.left.arrow.right"), {QStringLiteral("q-arrows-left-right")}},
        {QStringLiteral("bolt.horizontal.circle"), {QStringLiteral("q-power-circle")}},
        {QStringLiteral("lock.shield"), {QStringLiteral("q-lock-shield")}},
        {QStringLiteral("star.fill"), {QStringLiteral("q-star"), Form::fillFirstShape}},
        // IPO pages
        {QStringLiteral("circle"), {QStringLiteral("ipo-circle")}},
        {QStringLiteral("circle.dotted"), {QStringLiteral("ipo-circle-dashed")}},
        {QStringLiteral("exclamationmark.circle"), {QStringLiteral("ipo-circle-alert")}},
        {QStringLiteral("exclamationmark.circle.fill"), {QStringLiteral("ipo-circle-alert"), Form::fillFirstShape}},
        {QStringLiteral("questionmark.circle"), {QStringLiteral("ipo-circle-help")}},
        {QStringLiteral("pause.circle.fill"), {QStringLiteral("ipo-circle-pause"), Form::fillFirstShape}},
        {QStringLiteral("play.fill"), {QStringLiteral("ipo-play"), Form::fillFirstShape}},
        {QStringLiteral("chevron.right"), {QStringLiteral("ipo-chevron-right")}},
        {QStringLiteral("arrow.up.right.square"), {QStringLiteral("ipo-square-arrow-out")}},
        {QStringLiteral("exclamationmark.magnifyingglass"), {QStringLiteral("ipo-search-alert")}},
        {QStringLiteral("checkmark.shield.fill"), {QStringLiteral("ipo-shield-check"), Form::fillFirstShape}},
        {QStringLiteral("exclamationmark.shield.fill"), {QStringLiteral("ipo-shield-alert"), Form::fillFirstShape}},
        {QStringLiteral("function"), {QStringLiteral("ipo-function")}},
        {QStringLiteral("questionmark.diamond"), {QStringLiteral("ipo-diamond-help")}},
        // Portfolio page
        {QStringLiteral("clock"), {QStringLiteral("q-clock")}},
        {QStringLiteral("banknote"), {QStringLiteral("q-banknote")}},
        {QStringLiteral("clock.arrow.circlepath"), {QStringLiteral("q-history")}},
        {QStringLiteral("square.and.arrow.down"), {QStringLiteral("q-download")}},
        {QStringLiteral("key.horizontal.fill"), {QStringLiteral("q-key"), Form::fillFirstShape}},
        {QStringLiteral("square"), {QStringLiteral("q-square")}},
        {QStringLiteral("checkmark.square.fill"), {QStringLiteral("q-square-check"), Form::fillFirstShape}},
        {QStringLiteral("arrow.down.circle.fill"), {QStringLiteral("q-circle-arrow-down"), Form::fillFirstShape}},
        {QStringLiteral("wifi.exclamationmark"), {QStringLiteral("q-wifi-alert")}},
        {QStringLiteral("chart.line.2"), {QStringLiteral("q-chart-two-lines")}},
        // Dossier page
        {QStringLiteral("doc.richtext"), {QStringLiteral("file-text")}},
        {QStringLiteral("square.and.pencil"), {QStringLiteral("square-pen")}},
        {QStringLiteral("info.circle"), {QStringLiteral("s-info-circle")}},
        {QStringLiteral("pencil"), {QStringLiteral("s-pencil")}},
        {QStringLiteral("envelope"), {QStringLiteral("s-envelope")}},
        {QStringLiteral("tablecells"), {QStringLiteral("table")}},
        // Key rows
        {QStringLiteral("ellipsis"), {QStringLiteral("k-ellipsis")}},
        {QStringLiteral("lock.open"), {QStringLiteral("k-lock-open")}},
        {QStringLiteral("checkmark"), {QStringLiteral("k-check")}},
        // Preferences: the research-profile questionnaire and the zoom row
        {QStringLiteral("slider.horizontal.3"), {QStringLiteral("q-sliders")}},
        {QStringLiteral("largecircle.fill.circle"), {QStringLiteral("q-radio-on")}},
        {QStringLiteral("plus"), {QStringLiteral("q-plus")}},
        {QStringLiteral("minus"), {QStringLiteral("q-minus")}},
        // Settings: the messaging-gateway channels
        {QStringLiteral("chevron.down"), {QStringLiteral("q-chevron-down")}},
        {QStringLiteral("chevron.left"), {QStringLiteral("q-chevron-left")}},
        {QStringLiteral("paperplane.fill"), {QStringLiteral("q-paper-plane"), Form::fillFirstShape}},
        {QStringLiteral("bubble.left.and.bubble.right.fill"), {QStringLiteral("messages-square"), Form::fillFirstShape}},
        {QStringLiteral("number"), {QStringLiteral("q-number")}},
        {QStringLiteral("lock.shield.fill"), {QStringLiteral("q-lock-shield"), Form::fillFirstShape}},
        {QStringLiteral("square.grid.3x3.fill"), {QStringLiteral("q-grid"), Form::fillFirstShape}},
        {QStringLiteral("envelope.fill"), {QStringLiteral("q-envelope"), Form::fillFirstShape}},
        {QStringLiteral("network"), {QStringLiteral("q-network")}},
        {QStringLiteral("bell.badge.fill"), {QStringLiteral("q-bell-badge"), Form::fillFirstShape}},
    };
    return names;
}

CacheCounts counts;

QByteArray readSvg(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    ++counts.fileReads;
    // Icon files are a few hundred bytes, each kept in the cache: not the 64 KB read buffer.
    QByteArray svg = f.read(64 * 1024);
    svg.squeeze();
    return svg;
}

QByteArray tinted(QByteArray svg, const QColor &color)
{
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return svg;
}

// An outline icon taken apart: its opening <svg …> tag and its drawing elements, in order.
struct Parts
{
    QByteArray open;
    QList<QByteArray> shapes;
};

Parts split(const QByteArray &svg)
{
    Parts parts;
    const qsizetype start = svg.indexOf("<svg");
    const qsizetype openEnd = start < 0 ? -1 : svg.indexOf('>', start);
    if (openEnd < 0)
        return parts;
    parts.open = svg.mid(start, openEnd - start + 1);
    static const QRegularExpression element(
        QStringLiteral(R"re(<(?:path|circle|rect|line|polyline|polygon|ellipse)\b[^>]*/>)re"));
    const QString body = QString::fromUtf8(svg.mid(openEnd + 1));
    for (auto it = element.globalMatch(body); it.hasNext();)
        parts.shapes << it.next().captured(0).toUtf8();
    return parts;
}

// The two layers of a solid symbol: what is filled, and what is then cut out of it.
struct Solid
{
    QByteArray fill;
    QByteArray cut;
};

Solid solid(const QByteArray &svg, Form form)
{
    const Parts parts = split(svg);
    if (parts.shapes.isEmpty())
        return {svg, {}};
    Solid out;
    if (form == Form::fillFirstShape) {
        out.fill = parts.open + "<g fill=\"currentColor\">" + parts.shapes.first() + "</g></svg>";
        if (parts.shapes.size() > 1)
            out.cut = parts.open + parts.shapes.mid(1).join() + "</svg>";
    } else {
        out.fill = parts.open + "<circle cx=\"12\" cy=\"12\" r=\"11\" fill=\"currentColor\"/></svg>";
        // The icon shrunk into the circle, its lines thickened so they still read at the smaller size.
        out.cut = parts.open + "<g transform=\"translate(12 12) scale(0.55) translate(-12 -12)\" stroke-width=\"3.4\">"
                  + parts.shapes.join() + "</g></svg>";
    }
    return out;
}

// Draws the symbol into `rect` of a transparent image at the colour asked for (the colour's alpha as opacity).
void draw(QImage &image, const QRectF &rect, const QByteArray &svg, Form form, const QColor &color)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor opaque = color;
    opaque.setAlpha(255);
    if (form == Form::outline) {
        QSvgRenderer renderer(tinted(svg, opaque));
        renderer.render(&painter, rect);
    } else {
        const Solid layers = solid(svg, form);
        QSvgRenderer fill(tinted(layers.fill, opaque));
        fill.render(&painter, rect);
        if (!layers.cut.isEmpty()) {
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            QSvgRenderer cut(tinted(layers.cut, Qt::black));
            cut.render(&painter, rect);
        }
    }
    if (color.alpha() < 255) {
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(rect, QColor(0, 0, 0, color.alpha()));
    }
}

QImage render(const QByteArray &svg, Form form, const QColor &color, const QSize &devicePixels)
{
    ++counts.renders;
    QImage image(devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    draw(image, QRectF(QPointF(0, 0), QSizeF(devicePixels)), svg, form, color);
    return image;
}

const Entry *lookup(const QString &symbolName)
{
    const auto it = table().constFind(symbolName);
    return it == table().cend() ? nullptr : &*it;
}

// The icons already made: each file read once (an unknown name or unreadable file remembered as empty), each
// pixmap drawn once per name, size, colour and pixel ratio. Views paint the same few icons in every row, so
// painting takes them from here. A change of appearance or zoom starts both afresh: the share folder's icons may
// differ per appearance, and a zoomed view asks for new sizes anyway.
struct Cache
{
    struct Key
    {
        QString name;
        QSize devicePixels;
        QRgb color = 0;
        qreal ratio = 1;
        bool operator==(const Key &) const = default;
    };
    QHash<QString, QByteArray> files;
    QHash<Key, QPixmap> pixmaps;
    double scale = 0;
    int shareGeneration = 0;
    bool following = false;

    // The pixmaps held at most: a view easing a colour asks for a new one every frame.
    static constexpr qsizetype pixmapLimit = 512;

    void clear()
    {
        files.clear();
        pixmaps.clear();
    }

    // Empties the cache when the zoom changed since it was filled, and follows the appearance from first use.
    void check()
    {
        if (!following) {
            following = true;
            // Emptied while the application still stands: pixmaps may not outlive it.
            qAddPostRoutine([] {
                cache().clear();
                cache().following = false;
            });
            QObject::connect(&Appearance::instance(), &Appearance::changed, &Appearance::instance(), [] {
                ++counts.clears;
                cache().clear();
            });
        }
        const double now = UiScale::uiScale();
        if (now != scale) {
            if (scale != 0)
                ++counts.clears;
            scale = now;
            clear();
        }
        if (ShareDir::overrideGeneration() != shareGeneration) {
            shareGeneration = ShareDir::overrideGeneration();
            clear();
        }
    }

    static Cache &cache()
    {
        static Cache *shared = new Cache;
        return *shared;
    }
};

size_t qHash(const Cache::Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.devicePixels.width(), key.devicePixels.height(), key.color, key.ratio);
}

QByteArray svgOf(const QString &symbolName)
{
    Cache &cache = Cache::cache();
    cache.check();
    auto it = cache.files.constFind(symbolName);
    if (it == cache.files.cend())
        it = cache.files.insert(symbolName, lookup(symbolName) ? readSvg(path(symbolName)) : QByteArray());
    return *it;
}

// The symbol drawn at `devicePixels` in `color`, from the cache; null for an unknown name.
QPixmap cachedPixmap(const QString &symbolName, const QSize &devicePixels, const QColor &color, qreal ratio)
{
    Cache &cache = Cache::cache();
    cache.check();
    const Cache::Key key{symbolName, devicePixels, color.rgba(), ratio};
    if (const auto it = cache.pixmaps.constFind(key); it != cache.pixmaps.cend())
        return *it;
    const QByteArray svg = svgOf(symbolName);
    if (svg.isEmpty() || devicePixels.isEmpty())
        return {};
    QPixmap pm = QPixmap::fromImage(render(svg, lookup(symbolName)->form, color, devicePixels));
    pm.setDevicePixelRatio(ratio);
    if (cache.pixmaps.size() >= Cache::pixmapLimit)
        cache.pixmaps.clear();
    cache.pixmaps.insert(key, pm);
    return pm;
}

// Draws the symbol at whatever size and pixel ratio the icon is asked for, each from the cache.
class SvgIconEngine final : public QIconEngine
{
public:
    SvgIconEngine(QString symbolName, QColor color) : m_name(std::move(symbolName)), m_color(color) {}
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = cachedPixmap(m_name, (QSizeF(rect.size()) * ratio).toSize(), m_color, ratio);
        if (pm.isNull())
            return;
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.4);
        painter->drawPixmap(rect, pm);
        painter->restore();
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine *clone() const override { return new SvgIconEngine(m_name, m_color); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

QString path(const QString &symbolName)
{
    const Entry *entry = lookup(symbolName);
    if (!entry)
        return {};
    return ShareDir::file(QStringLiteral("icons/") + entry->file + QStringLiteral(".svg"));
}

bool isFilled(const QString &symbolName)
{
    const Entry *entry = lookup(symbolName);
    return entry && entry->form != Form::outline;
}

QIcon get(const QString &symbolName, const QColor &color)
{
    if (svgOf(symbolName).isEmpty())
        return {};
    return QIcon(new SvgIconEngine(symbolName, color));
}

QPixmap pixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio)
{
    const int device = qRound(size * devicePixelRatio);
    return cachedPixmap(symbolName, QSize(device, device), color, devicePixelRatio);
}

CacheCounts cacheCountsForTesting()
{
    return counts;
}

} // namespace quorvanta::Icons
