#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLayout;
class QVBoxLayout;

namespace quorvanta {
class OverlayScrollArea;
class PageColumn;
}

namespace quorvanta {

// The frame of every full page: a header (optional eyebrow, title, optional subtitle, the page's actions at
// the trailing end) centred in a column of at most `cap` width, a 1-pixel hairline across the whole page, and
// the content filling the rest, all on the page background. Content below it that wraps itself in a
// PageColumn lines up with the header.
class PageShell final : public QWidget
{
    Q_OBJECT
public:
    PageShell(const QString &title, std::optional<QString> eyebrow, std::optional<QString> subtitle, int cap,
              QWidget *parent = nullptr);

    // Scrolls `widget`, or only its `part` (an item view's current row, say), into view in every scroll area that
    // holds it, with Qt's own margin, as the keyboard's focus is followed on every page; nothing moves when it is
    // in view already.
    static void reveal(QWidget *widget, std::optional<QRect> part = std::nullopt);

    // The default cap, round(1440 × uiScale) at its first use, kept after that.
    static int defaultCap();
    // The cap of the nearest enclosing PageShell, else the default cap.
    static int capFor(const QWidget *widget);

    int cap() const { return m_cap; }
    // A new cap (after a change of zoom, say): the header and every page column under the shell follow it.
    void setCap(int cap);
    QString title() const;

    // The page's controls at the trailing end of the header (the shell takes ownership).
    void setActions(QWidget *actions);
    // The page body (the shell takes ownership); it fills the space under the rule.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // The header, the rule and the content in one scroll area, for a page whose header is tall beside its room
    // (rows of tabs at a large zoom in a small window): the header scrolls away with the content instead of
    // holding its height. The content is then as tall as it needs, at least the rest of the page; whatever scrolls
    // inside it should not scroll on its own. Nothing moves at rest.
    // With `Content::fillsTheView` the content is as tall as the area the page shows instead, for a content that
    // scrolls itself (a transcript): the page scrolls only as far as the header is tall, and the content then has
    // the whole area.
    enum class Content { asTallAsItNeeds, fillsTheView };
    void setScrollsAsOne(Content content = Content::asTallAsItNeeds);
    // A part that stays at the foot of a page that scrolls as one, under its scroll area (a composer); the shell
    // takes ownership.
    void setFooter(QWidget *footer);
    // The scroll area of a page that scrolls as one, else nullptr.
    OverlayScrollArea *scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();
    // A content that fills the view takes the scroll area's height.
    void fitContent();

    int m_cap;
    PageColumn *m_headerColumn = nullptr;
    QLabel *m_eyebrow = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLayout *m_headerRow = nullptr;
    QWidget *m_actions = nullptr;
    QWidget *m_rule = nullptr;
    QVBoxLayout *m_main = nullptr;
    QVBoxLayout *m_column = nullptr; // the layout holding the header, the rule and the content
    OverlayScrollArea *m_scroll = nullptr;
    bool m_contentFillsView = false;
    QWidget *m_content = nullptr;
};

} // namespace quorvanta
