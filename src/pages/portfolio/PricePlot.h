#pragma once

#include "pages/portfolio/ChartRules.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QThreadPool;
class QVariantAnimation;

namespace quorvanta {

// The price chart's plot: the series as a line with a fading area, broken by trading session, the dashed
// benchmark line in comparison mode, the previous-close rule on 1D, both axes in India time, and under the
// pointer a dashed guide, a dot and a readout of date and price. What it paints follows its pixels: each new
// series and each new width is reduced to the plot's pixel columns on the plot's own worker thread, and until
// that reduction comes back the last one stays on screen (stretched to a new width); a reduction overtaken by a
// newer request is dropped. The reduced series is painted once, as one path, into a cached picture (on that same
// worker, with the axes, when nothing has changed by the time it comes back) and the pointer's marks over it, so
// neither a new series nor a mouse move costs this thread the painting of the series. The readout reads the full series. Where
// motion is allowed, a change in the number of visible points cross-fades the old picture into the new one
// (ease-in-out, 0.22 s).
class PricePlot final : public QWidget
{
    Q_OBJECT
    // The axis labels it has no room to draw whole (for the cut-text check).
    Q_PROPERTY(QStringList cutTexts READ cutTexts)

public:
    static constexpr int plotHeight = 260;

    struct Data
    {
        QList<MarketPoint> points;    // visible points, in time order
        QList<MarketPoint> benchmark; // benchmark mode only
        ChartRules::Domain domain;
        ThemeColor tint = ThemeColor::up;
        std::optional<double> previousCloseRule;
        bool benchmarkMode = false;
        bool intraday = false;
        ChartRange range = ChartRange::d1;
        bool isIndex = false;
        bool endsWithLive = false;
        std::optional<ChartPayload> payload; // for the readout's raw prices and currency
        QString symbol;
    };

    explicit PricePlot(QWidget *parent = nullptr);
    ~PricePlot() override;

    void setData(Data data);
    const Data &data() const { return m_data; }
    // Hands the data over for a change that is given back with `setData` right away: a series the plot holds
    // alone is then changed in place instead of copied.
    Data takeData() { return std::exchange(m_data, {}); }

    // The selection: the time under the pointer, or none.
    std::optional<double> selectedDate() const { return m_selectedDate; }
    void setSelectedDate(std::optional<double> time);
    std::optional<qsizetype> selectedIndex() const;
    // The readout's texts for the selected point: date, price, and the percent line in benchmark mode.
    QStringList readoutTexts() const;

    QStringList cutTexts() const;

    // Geometry, for tests and the benchmark.
    QRectF plotRect() const;
    // Where the previous close's label is drawn, over its rule (empty without a rule).
    QRectF previousCloseLabelRect() const;
    double xFor(double time) const;
    double timeFor(double x) const;
    double yFor(double value) const;
    // Paints the whole plot (series and marks) into `painter` at this widget's size.
    void render(QPainter &painter);
    // How many line vertices the last series painting drew (after reduction).
    qsizetype lastVertexCount() const { return m_lastVertices; }
    // Whether the picture shown was painted on the reduction's worker rather than on this thread (for tests).
    bool pictureFromWorker() const { return m_pictureFromWorker; }
    // The reduced lines of the current data at the current width, once they have come back (else empty).
    QList<QList<QPointF>> reducedLines() const;
    // Whether the current data's reduction at the current width has come back.
    bool reductionCurrent() const;
    // The one worker thread every plot reduces on (for tests and benchmarks to wait on).
    static QThreadPool &reductionPool();
    // Lets `value` go on that worker, after every reduction queued there before. A chart's series are tens of
    // megabytes (100,000 points, their raw prices, the benchmark's), and giving memory of that size back to the
    // system can hold the thread that frees it for hundreds of milliseconds on a loaded machine: whatever holds a
    // share of a series lets it go here, so that the last share, whichever it is, goes on the worker.
    template<class T>
    static void releaseAway(T value)
    {
        releaseAway(std::function<void()>([held = std::move(value)] {}));
    }
    static void releaseAway(std::function<void()> holder);
    // Whether the cross-fade to new data is running.
    bool transitioning() const;

Q_SIGNALS:
    // A reduction of the current data at the current width came back (the plot repaints with it).
    void seriesReduced();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // A series reduced for one data and one plot rect, and, when it was painted where it was reduced, its picture.
    struct Lines
    {
        quint64 data = 0;
        QRectF rect;
        QList<QList<QPointF>> price;
        QList<QList<QPointF>> benchmark;
        QImage picture;         // the axes and series at the requested size; empty when not painted there
        quint64 look = 0;       // the appearance the picture was painted in
        qsizetype vertices = 0; // the line vertices the picture holds
    };
    // Everything painting the axes and the series reads, taken on the UI thread: the colours and fonts of the
    // current appearance and the plot's geometry. Painting from it touches no widget, so the worker that reduces
    // a series paints its picture too.
    struct Scene
    {
        QSize size;
        qreal dpr = 1;
        QRectF plot;
        double t0 = 0;
        double t1 = 1;
        int axisWidth = 64;
        int axisHeight = 20;
        int topRoom = 8;
        Data data; // without its points: the painting reads the reduced lines
        QColor hairline;
        QColor inkMuted;
        QColor tint;
        QColor benchmark;
        QFont axisFont;
        QFont previousCloseFont;

        double xFor(double time) const;
        double yFor(double value) const;
        QString yAxisLabel(double tick) const;
        QRectF previousCloseLabelRect() const;
    };
    Scene scene() const;
    Lines reduceNow() const;
    void requestReduction();
    void takeReduction(quint64 request, Lines lines);
    QString yAxisLabel(double tick) const;
    void measureAxes();
    // The axes, and the series from `lines` when there are any; the line vertices drawn.
    static qsizetype paintSeries(QPainter &painter, const Scene &scene, const Lines *lines);
    static qsizetype paintLines(QPainter &painter, const Scene &scene, const Lines &lines);
    void paintMarks(QPainter &painter);
    void updateAccessibility();

    Data m_data;
    // Bumped by every setData; the reduction requests made, the last one counting.
    quint64 m_dataGeneration = 0;
    quint64 m_lastRequest = 0;
    quint64 m_requestedData = 0;
    QRectF m_requestedRect;
    // The latest request, read by the worker to skip a request already overtaken.
    std::shared_ptr<std::atomic<quint64>> m_latestRequest = std::make_shared<std::atomic<quint64>>(0);
    // The last reduction taken; for an older data or width it stands in until the new one comes back.
    std::optional<Lines> m_lines;
    double m_t0 = 0;
    double m_t1 = 1;
    std::optional<double> m_selectedDate;
    QPixmap m_cache;
    bool m_cacheValid = false;
    // Bumped by every change of appearance: a picture painted on the worker in an older one is not shown.
    quint64 m_look = 0;
    bool m_pictureFromWorker = false;
    qsizetype m_lastVertices = 0;
    // The room of the price labels beside the plot and of the time labels under it, from their texts and font.
    int m_axisWidth = 64;
    int m_axisHeight = 20;
    // The room above the plot: the previous close's label stands over its rule, which can lie at the plot's top.
    int m_topRoom = 8;
    qsizetype m_shownCount = 0;
    QPixmap m_previous;
    QVariantAnimation *m_transition;
};

} // namespace quorvanta
