#pragma once

// One story of the headline grid, painted as one row of the grid's selectable list: the picture area (the thumbnail when allowed, else
// the source's lettered placeholder) with the source badge and the scrim, the headline, the summary, the
// meta row (freshness dot, age, high-trust star, open arrow) and up to four keywords. Activating it
// (a click, Return) opens the story's link in the browser (http and https only). The pointer over it outlines it
// more strongly and, where motion is allowed, lifts it slightly with the quick animation. The thumbnail loads
// when the card is drawn; a load whose card is hidden or scrolled out of view is stopped, and starts again
// when the card shows.

#include "app/kit/PlainTextBlock.h"
#include "app/kit/SelectableList.h"
#include "model/NewsStatePayload.h"
#include "platform/Clock.h"

#include <QImage>
#include <QPixmap>
#include <QUrl>


#include <array>
#include <functional>
#include <optional>

namespace quorvanta {

class EasedState;

class NewsCard final : public SelectableRow
{
    Q_OBJECT
public:
    // The card's age ("5m") is told on `clock`.
    NewsCard(const NewsItem &item, bool showThumbnails, const Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~NewsCard() override;

    // How links are opened; the desktop's browser unless a test replaces it.
    static void setLinkOpener(std::function<void(const QUrl &)> opener);

    const NewsItem &item() const { return m_item; }
    void setItem(const NewsItem &item);
    void setShowThumbnails(bool show);
    // The time passed: the card is drawn again when the age it shows reads otherwise now.
    void showTime();
    // The link the picture comes from; none when thumbnails are off or the link is refused.
    const std::optional<QUrl> &imageURL() const { return m_imageURL; }
    bool hasPicture() const { return !m_image.isNull(); }
    bool loading() const { return m_ticket != 0; }
    // Stops a picture load while the card is out of view; it starts again when the card is next drawn.
    void stopLoadOutOfView();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Opens the story's link, when it is http(s).
    void openStory();

    // 0 … 1: how far the hover outline and lift have come.
    double hoverProgress() const;
    // The scale the card is drawn at now: up to 1.012 while hovered with motion, else 1.
    double liftScale() const;
    // The opacity the card is drawn with while it fades into the grid (1 once in).
    void setAppearance(double opacity);
    double appearance() const { return m_appearance; }
    // While the grid moves the card to a new place it is drawn afresh each frame instead of from its picture.
    void setMoving(bool moving) { m_moving = moving; }
    // Whether the card is drawn from a picture of itself now (a card at rest, drawn once already).
    bool drawnFromPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void stateChanged(bool animate) override;
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void paintCard(QPainter &p, double opacity);
    // What the card's picture depends on besides its story: drawn again when any of it changes.
    struct Look
    {
        QSize size;
        double pixelRatio = 0;
        double hover = 0;
        bool hovered = false;
        qint64 image = 0;
        QString age;
        QRgb canvas = 0, surface = 0, ink = 0;
        int scale = 0;
        bool operator==(const Look &) const = default;
    };
    Look look() const;
    void dropPicture();
    void startLoad();
    void stopLoad();
    QRectF starRect() const;
    // The headline and summary laid out at the card's text width, kept until the width or the texts change.
    struct Texts
    {
        double width = -1;
        PlainTextBlock::Laid title;
        PlainTextBlock::Laid summary;
    };
    const Texts &texts(double inner) const;

    NewsItem m_item;
    bool m_showThumbnails;
    const Clock &m_clock;
    QString m_drawnAge; // the age as last drawn
    std::optional<QUrl> m_imageURL;
    QImage m_image;
    quint64 m_ticket = 0;
    bool m_tried = false;
    EasedState *m_hover = nullptr; // made on the first hover
    double m_appearance = 1;
    bool m_moving = false;
    // The card at rest as last drawn (a grid page is drawn again and again while the shell fades between pages,
    // and a card is costly to draw); kept for the most recently drawn cards only.
    QPixmap m_picture;
    Look m_pictureLook;
    mutable Texts m_texts; // made when the card is first drawn
    // The last heights asked for, by width (text layout is the costly part of a card; a page asks at two or
    // three widths while its scroll bar comes and goes). A new value of the story keeps them while its texts stay.
    struct Measured
    {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Measured, 4> m_heights{};
    mutable int m_nextHeight = 0;
};

} // namespace quorvanta
