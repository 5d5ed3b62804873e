#include "app/kit/Icons.h"

#include "app/kit/ShareDir.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

namespace quorvanta::Icons {

namespace {

// Symbol name → icon file (without ".svg").
const QHash<QString, QString> &table()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("messages-square")},
        {QStringLiteral("briefcase"), QStringLiteral("briefcase")},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("file-search")},
        {QStringLiteral("newspaper"), QStringLiteral("newspaper")},
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("rotate-cw")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("rotate-ccw")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom-in")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("zoom-out")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("xmark.circle"), QStringLiteral("circle-x")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("circle-x")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("circle-check")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("badge-check")},
        {QStringLiteral("shield.fill"), QStringLiteral("shield")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("triangle-alert")},
        {QStringLiteral("eye"), QStringLiteral("eye")},
        {QStringLiteral("eye.slash"), QStringLiteral("eye-off")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right")},
        {QStringLiteral("arrow.down.right"), QStringLiteral("arrow-down-right")},
        {QStringLiteral("chart.line.uptrend.xyaxis.circle.fill"), QStringLiteral("chart-line")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("contrast")},
        {QStringLiteral("building.columns"), QStringLiteral("landmark")},
        {QStringLiteral("circle.hexagongrid.fill"), QStringLiteral("hexagon")},
        {QStringLiteral("mic"), QStringLiteral("mic")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("triangle-alert")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("chart-line")},
        {QStringLiteral("chart.xyaxis.line"), QStringLiteral("chart-line")},
        {QStringLiteral("text.magnifyingglass"), QStringLiteral("file-search")},
        {QStringLiteral("play.fill"), QStringLiteral("play")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("circle-pause")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("seal-check")},
        {QStringLiteral("doc.richtext"), QStringLiteral("file-text")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("square-pen")},
        {QStringLiteral("tablecells"), QStringLiteral("table")},
    };
    return names;
}

QByteArray tintedSvg(const QString &file, const QColor &color)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = f.read(64 * 1024);   // icon files are a few hundred bytes
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    if (color.alpha() < 255) {
        const QByteArray opacity = " opacity=\"" + QByteArray::number(color.alphaF(), 'f', 3) + "\"";
        svg.replace("<svg", "<svg" + opacity);
    }
    return svg;
}

// Draws the SVG at whatever size and pixel ratio the icon is asked for.
class SvgIconEngine final : public QIconEngine
{
public:
    explicit SvgIconEngine(QByteArray svg)
        : m_svg(std::move(svg))
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QSvgRenderer renderer(m_svg);
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.4);
        renderer.render(painter, rect);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine *clone() const override { return new SvgIconEngine(m_svg); }

private:
    QByteArray m_svg;
};

} // namespace

QString path(const QString &symbolName)
{
    const auto it = table().constFind(symbolName);
    if (it == table().cend())
        return {};
    return ShareDir::file(QStringLiteral("icons/") + *it + QStringLiteral(".svg"));
}

QIcon get(const QString &symbolName, const QColor &color)
{
    const QString file = path(symbolName);
    if (file.isEmpty())
        return {};
    QByteArray svg = tintedSvg(file, color);
    if (svg.isEmpty())
        return {};
    return QIcon(new SvgIconEngine(std::move(svg)));
}

QPixmap pixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio)
{
    const QString file = path(symbolName);
    const QByteArray svg = file.isEmpty() ? QByteArray() : tintedSvg(file, color);
    if (svg.isEmpty())
        return {};
    const int device = qRound(size * devicePixelRatio);
    QPixmap pm(device, device);
    pm.fill(Qt::transparent);
    {
        QPainter painter(&pm);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(svg);
        renderer.render(&painter, QRectF(0, 0, device, device));
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

} // namespace quorvanta::Icons
