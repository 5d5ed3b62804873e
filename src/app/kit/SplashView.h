#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QPainter;
class QTimer;
class QVariantAnimation;

namespace quorvanta {

class Clock;

// The dark start-up screen: an animated mark (a rising line across a square, a ring and a dot at its centre,
// a low horizon line) with the product name fading in beneath it. It stays at least `minimumDisplay` and
// until its owner says it is ready, then fades out (scaling up slightly) and emits finished() once.
// Without motion the mark is shown complete and still; the timing and the fade are unchanged. Each frame is drawn
// on a thread of the splash's own and copied by the paint (the first paint, before it comes, shows the background).
class SplashView final : public QWidget
{
    Q_OBJECT
public:
    struct Timing
    {
        std::chrono::milliseconds minimumDisplay{1450};
        std::chrono::milliseconds fade{420};
        std::chrono::milliseconds frameInterval{16};
    };

    inline static const QColor background = QColor::fromRgbF(0.043f, 0.051f, 0.078f);
    inline static const QColor accent = QColor::fromRgbF(0.369f, 0.549f, 0.902f);
    inline static const QColor pale = QColor::fromRgbF(0.839f, 0.851f, 0.878f);
    // The moment the picture is complete, in seconds of animation time.
    static constexpr double completeAt = 1.45;

    // The splash begins now (read from `clock`); `clock` must outlive the view.
    explicit SplashView(const Clock &clock, QWidget *parent = nullptr);
    SplashView(const Clock &clock, Timing timing, QWidget *parent = nullptr);

    bool ready() const { return m_ready; }
    // The owner's start-up work is done (or not). A change restarts the wait for the end of the splash.
    void setReady(bool ready);

    bool motionOK() const { return m_motionOK; }
    void setMotionOK(bool motionOK);

    bool leaving() const { return m_leaving; }

    // Seconds of animation shown now: the time since the splash began, or the complete picture without motion.
    double animationTime() const;

    // Draws the mark for animation time `t` in the largest square centred in `canvas`.
    static void drawMark(QPainter &painter, const QRectF &canvas, double t);
    // Draws the whole splash (background, mark, title) into `rect` at time `t`, `leave` (0 … 1) into the fade.
    static void drawFrame(QPainter &painter, const QRect &rect, double t, double leave);

    // Where the mark and the title's text lie in `rect` at time `t` (before the fade's scaling). The column of
    // mark, spacing and title is centred; the title's drop while it fades in moves the title alone.
    struct Layout
    {
        QRectF mark;
        QRectF title;
    };
    static Layout layout(const QRectF &rect, double t);

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // What one frame is drawn for: the animation time, the fade, the view's size and the screen's pixel ratio.
    struct Frame
    {
        double t = 0;
        double leave = 0;
        QSize size;
        qreal ratio = 1;
        bool operator==(const Frame &) const = default;
    };
    void makeFrame(const Frame &frame);

    void startFinishRun();
    // Arms `timer` for what is left until `deadline` on the view's clock and says whether anything is left.
    // The timer only wakes the view; the clock decides that the moment has come.
    bool waitFor(QTimer *timer, std::chrono::steady_clock::time_point deadline);
    void onMinimumElapsed();
    void onFadeElapsed();
    void updateFrameTimer();

    const Clock &m_clock;
    Timing m_timing;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_fadeStart;
    bool m_ready = false;
    bool m_motionOK = true;
    bool m_leaving = false;
    bool m_finishedEmitted = false;
    bool m_fading = false;

    QTimer *m_waitTimer;
    QTimer *m_fadeTimer;
    QTimer *m_frameTimer;
    QVariantAnimation *m_fadeAnimation;
    // The frame shown (its picture) and the one being made (none while its size is invalid).
    Frame m_shownFrame;
    QImage m_picture;
    Frame m_makingFrame;
};

} // namespace quorvanta
