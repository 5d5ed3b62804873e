#pragma once

// The news page ("Market wire"): the header toolbar (Update, thumbnails, status pill, refresh caption,
// Retry) and the scrolling column (research note, market chips with sources, coverage strip, notices,
// signals, top themes, headlines, and the empty, loading and core states, then the footer). It starts the
// state's automatic gather while it is shown and stops it when it goes; everything else lives in AppState.

#include "model/NewsStatePayload.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class HeadlineGrid;
class Spinner;
class StatusPill;
class TickClock;

class NewsView final : public QWidget
{
    Q_OBJECT
public:
    explicit NewsView(AppState &app, QWidget *parent = nullptr);
    ~NewsView() override;

    // The toolbar the page shell shows in its header.
    QWidget *toolbar() const { return m_toolbar; }
    QString market() const { return m_market; }
    HeadlineGrid *grid() const { return m_grid; }
    // The page's one clock for what it shows that changes with the time alone.
    TickClock *ticks() const { return m_ticks; }
    // Whether the page is on screen (between its show and hide).
    bool shown() const { return m_shown; }
    // The forced gather of every gather button: the shown market, in the foreground.
    void gatherNow();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QCoro::Task<> appear(quint64 visit);
    void disappear();
    void marketChanged(const QString &market);

    QWidget *buildToolbar();
    QWidget *buildMarketRow();
    QPushButton *gatherButton(const QString &caption, bool prominent, QWidget *parent);

    void syncToolbar();
    void syncCaption();
    void syncChips();
    void syncBody();
    void rebuildResult(const NewsGatherResult &result);
    void rebuildStrip(const NewsGatherResult &result);
    void setHeadlines(const NewsGatherResult &result);
    void rebuildPanel();
    void orderTabs();

    AppState &m_app;
    QString m_market;
    bool m_shown = false;
    quint64 m_visit = 0;

    QWidget *m_toolbar = nullptr;
    QPushButton *m_update = nullptr;
    Spinner *m_updateSpinner = nullptr;
    QLabel *m_updateIcon = nullptr;
    QPushButton *m_thumbs = nullptr;
    std::optional<bool> m_shownThumbs; // the thumbnails preference the toggle shows
    StatusPill *m_pill = nullptr;
    QLabel *m_caption = nullptr;
    int m_captionRoom = 0; // the caption's width with the refresh spinner hidden
    int m_refreshingWidth = 0; // the caption's width for "refreshing…", the spinner right after it
    Spinner *m_refreshSpinner = nullptr;
    QPushButton *m_retry = nullptr;
    // Every gather button made so far (the toolbar's, the banners', the empty and offline states'); those deleted
    // with the content they stood in are null.
    QList<QPointer<QPushButton>> m_gatherButtons;
    // The page's one clock for what ticks while it rests: the LIVE dot's breath, the caption's counts, the
    // failing feeds' ages and the cards' ages.
    TickClock *m_ticks;

    QList<QPushButton *> m_chips;
    QLabel *m_sources = nullptr;

    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_resultBox = nullptr;     // strip, notices and either the empty card or the sections
    QVBoxLayout *m_resultLayout = nullptr;
    QWidget *m_strip = nullptr; // the coverage strip, the result box's first piece
    HeadlineGrid *m_grid = nullptr;
    QWidget *m_headlines = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_panel = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;

    // What the result's pieces above the headlines show; a gather that shows the same keeps them as they stand.
    struct Pieces
    {
        QStringList strip;
        QStringList rest;
        bool operator==(const Pieces &) const = default;
    };
    Pieces pieces(const NewsGatherResult &result) const;
    QStringList stripPiece(const NewsGatherResult &result) const;
    std::optional<Pieces> m_shownPieces;

    std::optional<NewsGatherResult> m_shownResult;
    std::optional<NewsStatePayload> m_shownState;
    QString m_shownMarket;
};

} // namespace quorvanta
