/*
 * Lets a test paint through an ordinary QPainter and then read which drawings were requested, with
 * no pixels rendered. The painter gets its engine from the device and its dimensions from the
 * metrics, and the draw calls it passes down land in engine overrides that add to the owning
 * device's public fields. Those fields accumulate over successive painters, since beginning a new
 * one resets nothing.
 */
#pragma once

#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>

namespace quorvanta::testing {

// A paint device that keeps what is drawn on it: each picture copied (by its cache key) and the number of other
// drawings (shapes, lines, text).
class DrawingLog final : public QPaintDevice
{
public:
    explicit DrawingLog(QSize size) : m_size(size) {}

    QList<qint64> pictures;
    int shapes = 0;

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        // Claiming all features keeps QPainter from emulating some of them itself, which could
        // turn one drawing into different calls and change the log.
        explicit Engine(DrawingLog &log) : QPaintEngine(QPaintEngine::AllFeatures), m_log(log) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        Type type() const override { return QPaintEngine::User; }
        void drawPixmap(const QRectF &, const QPixmap &pixmap, const QRectF &) override
        {
            // Position and scaling are dropped. Copies sharing the same pixmap data share a key,
            // so drawing one pixmap twice appends the same key twice.
            m_log.pictures.append(pixmap.cacheKey());
        }
        void drawImage(const QRectF &, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
        {
            m_log.pictures.append(image.cacheKey());
        }
        void drawPath(const QPainterPath &) override { ++m_log.shapes; }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++m_log.shapes; }
        void drawEllipse(const QRectF &) override { ++m_log.shapes; }
        // Counts calls, not items: three rectangles passed in one call add 1.
        void drawRects(const QRectF *, int) override { ++m_log.shapes; }
        void drawLines(const QLineF *, int) override { ++m_log.shapes; }
        void drawTextItem(const QPointF &, const QTextItem &) override { ++m_log.shapes; }

    private:
        DrawingLog &m_log;
    };

    QSize m_size;
    mutable Engine m_engine{*this};
};

} // namespace quorvanta::testing
