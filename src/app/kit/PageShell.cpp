#include "app/kit/PageShell.h"

#include "app/kit/Appearance.h"
#include "app/kit/FocusPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/OverlayScrollArea.h"
#include "app/kit/PageColumn.h"
#include "app/kit/Theme.h"
#include "app/kit/ThemedWidgets.h"
#include "state/UiScale.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvanta {

namespace {

// The 1-pixel rule under the header, across the whole page.
class HairlineRule final : public QWidget
{
public:
    explicit HairlineRule(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::color(ThemeColor::hairline));
    }
};

// The page's title: on one line where the column has room for it, else wrapped at its spaces (a long title at a
// large zoom in a small window), never cut and never wider than the page. Its size hint is its one line, so the
// header row puts the actions beside it only where that line fits.
class TitleLabel final : public QLabel
{
public:
    TitleLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        return QSize(fontMetrics().horizontalAdvance(text()) + 1, fontMetrics().height()).grownBy(m);
    }
    QSize minimumSizeHint() const override
    {
        int widest = 0;
        for (const QString &word : text().split(u' ', Qt::SkipEmptyParts))
            widest = std::max(widest, fontMetrics().horizontalAdvance(word) + 1);
        return QSize(widest, fontMetrics().height()).grownBy(contentsMargins());
    }
};

// The header row: the title block at the leading end and the page's actions at the trailing end, level with the
// block's last line. When the two do not fit side by side (a narrow window, a large zoom), the actions go under
// the title block at the leading end, as wide as the row (a picker then wraps its segments).
class HeaderRowLayout final : public QLayout
{
public:
    explicit HeaderRowLayout(QWidget *parent) : QLayout(parent) {}
    ~HeaderRowLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void setTitle(QLayout *title)
    {
        addChildLayout(title);
        m_title = title;
        invalidate();
    }
    void setActions(QWidget *actions)
    {
        if (m_actions) {
            delete m_actions;
            m_actions = nullptr;
        }
        if (actions) {
            addChildWidget(actions);
            m_actions = new QWidgetItem(actions);
        }
        invalidate();
    }

    void addItem(QLayoutItem *item) override { delete item; } // only through setTitle and setActions
    int count() const override { return (m_title ? 1 : 0) + (m_actions ? 1 : 0); }
    QLayoutItem *itemAt(int index) const override
    {
        QList<QLayoutItem *> items;
        if (m_title)
            items << m_title;
        if (m_actions)
            items << m_actions;
        return index >= 0 && index < items.size() ? items.at(index) : nullptr;
    }
    QLayoutItem *takeAt(int index) override
    {
        QLayoutItem *item = itemAt(index);
        if (item == m_title)
            m_title = nullptr;
        else if (item == m_actions)
            m_actions = nullptr;
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    QSize sizeHint() const override
    {
        const QSize title = m_title ? m_title->sizeHint() : QSize();
        const QSize actions = shownActions() ? m_actions->sizeHint() : QSize();
        return QSize(title.width() + gap() + actions.width(), std::max(title.height(), actions.height())) + margins();
    }
    QSize minimumSize() const override
    {
        const QSize title = m_title ? m_title->minimumSize() : QSize();
        const QSize actions = shownActions() ? m_actions->minimumSize() : QSize();
        return QSize(std::max(title.width(), actions.width()), title.height() + actions.height()) + margins();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const int inner = width - contentsMargins().left() - contentsMargins().right();
        int height = 0;
        if (shownActions() && sideBySide(inner))
            height = std::max(titleHeight(inner - gap() - m_actions->sizeHint().width()), m_actions->sizeHint().height());
        else if (shownActions())
            height = titleHeight(inner) + gap() / 2 + actionsHeight(inner);
        else
            height = titleHeight(inner);
        return height + contentsMargins().top() + contentsMargins().bottom();
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const QRect area = rect.marginsRemoved(contentsMargins());
        // The title block takes the whole width beside the actions: a wrapping subtitle's size hint is narrower
        // than its text (Qt wraps a short label's hint to a few words), and it wraps only where the row is short.
        if (!shownActions()) {
            if (m_title)
                m_title->setGeometry(QRect(area.topLeft(), QSize(area.width(), titleHeight(area.width()))));
            return;
        }
        const QSize actions = m_actions->sizeHint();
        if (sideBySide(area.width())) {
            // Level with the title block's bottom, as the last text line is.
            const int titleWidth = area.width() - gap() - actions.width();
            const int titleH = titleHeight(titleWidth);
            const int height = std::max(titleH, actions.height());
            m_title->setGeometry(QRect(QPoint(area.left(), area.top() + height - titleH), QSize(titleWidth, titleH)));
            m_actions->setGeometry(QRect(QPoint(area.right() + 1 - actions.width(), area.top() + height - actions.height()),
                                         actions));
            return;
        }
        const int titleH = titleHeight(area.width());
        m_title->setGeometry(QRect(area.topLeft(), QSize(area.width(), titleH)));
        const int width = std::min(actions.width(), area.width());
        m_actions->setGeometry(QRect(QPoint(area.left(), area.top() + titleH + gap() / 2),
                                     QSize(width, actionsHeight(area.width()))));
    }

private:
    int gap() const { return 2 * spacing(); } // the row's spacing and the title block's own trailing space
    // The title block's height at `width` (its subtitle wraps to it).
    int titleHeight(int width) const
    {
        if (!m_title)
            return 0;
        return m_title->hasHeightForWidth() ? m_title->heightForWidth(width) : m_title->sizeHint().height();
    }
    QSize margins() const
    {
        const QMargins m = contentsMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    bool shownActions() const { return m_actions && !m_actions->isEmpty(); }
    bool sideBySide(int width) const
    {
        const int title = m_title ? m_title->sizeHint().width() : 0;
        return title + gap() + m_actions->sizeHint().width() <= width;
    }
    int actionsHeight(int width) const
    {
        const int w = std::min(m_actions->sizeHint().width(), width);
        return m_actions->hasHeightForWidth() ? m_actions->heightForWidth(w) : m_actions->sizeHint().height();
    }

    QLayoutItem *m_title = nullptr;
    QWidgetItem *m_actions = nullptr;
};

// A control the keyboard (or the program) gives the focus to is scrolled into view in every scroll area that
// holds it, with Qt's own margin. Qt does this only for a Tab that starts inside the scroll area; a Tab from
// the page's header (outside its scroll area) into a control scrolled out of view would otherwise leave it unseen
// until the next Tab. A click's focus scrolls nothing: the control is where the pointer is.
class ScrollFollowsFocus final : public QObject
{
public:
    using QObject::QObject;

    static void install()
    {
        static QPointer<ScrollFollowsFocus> installed;
        if (installed || !qApp)
            return;
        installed = new ScrollFollowsFocus(qApp);
        qApp->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The mark holding the place of a control gone off is where that control is: nothing to follow.
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()
            && followed(static_cast<QFocusEvent *>(event)->reason()) && watched != FocusPlace::holder())
            PageShell::reveal(static_cast<QWidget *>(watched));
        return false;
    }

private:
    static bool followed(Qt::FocusReason reason)
    {
        return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason
               || reason == Qt::OtherFocusReason;
    }
};

} // namespace

PageShell::PageShell(const QString &title, std::optional<QString> eyebrow, std::optional<QString> subtitle, int cap,
                     QWidget *parent)
    : QWidget(parent)
    , m_cap(cap)
{
    ScrollFollowsFocus::install();
    KeptPlace::keepPlacesInView();
    m_main = new QVBoxLayout(this);
    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->setSpacing(0);
    m_column = m_main;

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("pageHeader"));
    m_headerRow = new HeaderRowLayout(header);
    m_headerRow->setContentsMargins(0, UiScale::scaled(20), 0, UiScale::scaled(16));
    m_headerRow->setSpacing(UiScale::scaled(16));

    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(UiScale::scaled(2));
    if (eyebrow) {
        m_eyebrow = new QLabel(eyebrow->toUpper(), header);
        m_eyebrow->setObjectName(QStringLiteral("pageEyebrow"));
        titleBlock->addWidget(m_eyebrow);
    }
    m_title = new TitleLabel(title, header);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setAccessibleName(title);
    HeadingRole::mark(m_title);
    titleBlock->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new QLabel(*subtitle, header);
        m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
        // A long subtitle wraps in a narrow page (the smallest window at a large zoom) instead of widening it.
        m_subtitle->setWordWrap(true);
        titleBlock->addWidget(m_subtitle);
    }
    static_cast<HeaderRowLayout *>(m_headerRow)->setTitle(titleBlock);

    m_headerColumn = new PageColumn(header, m_cap, this);
    m_headerColumn->setObjectName(QStringLiteral("pageHeaderColumn"));
    m_main->addWidget(m_headerColumn);

    m_rule = new HairlineRule(this);
    m_rule->setObjectName(QStringLiteral("pageRule"));
    m_main->addWidget(m_rule);

    m_content = new QWidget(this);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_main->addWidget(m_content, 1);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(&Appearance::instance(), &Appearance::changed, this, &PageShell::applyTheme);
    applyTheme();
}

void PageShell::setCap(int cap)
{
    if (cap == m_cap)
        return;
    m_cap = cap;
    m_headerColumn->setCap(cap);
    // Columns under this shell read the cap when they lay out.
    for (PageColumn *column : findChildren<PageColumn *>())
        column->capChanged();
}

void PageShell::reveal(QWidget *widget, std::optional<QRect> part)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(up);
        if (scroll && scroll->widget() && scroll->widget() != widget && scroll->widget()->isAncestorOf(widget)) {
            if (part) {
                // The part's middle with half its size and Qt's own margin round it, as ensureWidgetVisible
                // keeps round a whole widget.
                constexpr int margin = 50;
                const QRect area(widget->mapTo(scroll->widget(), part->topLeft()), part->size());
                scroll->ensureVisible(area.center().x(), area.center().y(), area.width() / 2 + margin,
                                      area.height() / 2 + margin);
            } else {
                scroll->ensureWidgetVisible(widget);
            }
        }
        if (up->isWindow())
            break;
    }
}

int PageShell::defaultCap()
{
    static const int cap = UiScale::scaled(1440);
    return cap;
}

int PageShell::capFor(const QWidget *widget)
{
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (const auto *shell = qobject_cast<const PageShell *>(w))
            return shell->cap();
    }
    return defaultCap();
}

QString PageShell::title() const
{
    return m_title->text();
}

void PageShell::setActions(QWidget *actions)
{
    if (m_actions)
        m_actions->deleteLater();
    m_actions = actions;
    if (actions) {
        actions->setObjectName(actions->objectName().isEmpty() ? QStringLiteral("pageActions") : actions->objectName());
        // The actions sit at the bottom of the title block: level with the subtitle, else with the title (or under
        // the block when the row has no room for both).
    }
    static_cast<HeaderRowLayout *>(m_headerRow)->setActions(actions);
}

void PageShell::setContent(QWidget *content)
{
    const int index = m_column->indexOf(m_content);
    m_column->removeWidget(m_content);
    m_content->deleteLater();
    m_content = content;
    content->setParent(m_column->parentWidget());
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_column->insertWidget(index, content, 1);
    fitContent();
}

void PageShell::setScrollsAsOne(Content content)
{
    if (m_scroll)
        return;
    m_contentFillsView = content == Content::fillsTheView;
    m_scroll = new OverlayScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    // See-through: the shell's own background lies behind the header and the content, as without the area.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("pageBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // In the order they stand, which is the order the keyboard reaches them in.
    for (QWidget *part : {static_cast<QWidget *>(m_headerColumn), m_rule, m_content}) {
        m_main->removeWidget(part);
        part->setParent(body);
        column->addWidget(part, part == m_content ? 1 : 0);
    }
    m_scroll->setWidget(body);
    body->setAutoFillBackground(false); // after setWidget, which turns it on
    m_main->addWidget(m_scroll, 1);
    m_column = column;
    if (m_contentFillsView) {
        m_scroll->viewport()->installEventFilter(this);
        fitContent();
    }
}

void PageShell::setFooter(QWidget *footer)
{
    footer->setParent(this);
    m_main->addWidget(footer);
}

void PageShell::fitContent()
{
    if (m_contentFillsView && m_scroll)
        m_content->setFixedHeight(m_scroll->viewport()->height());
}

bool PageShell::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitContent();
    return QWidget::eventFilter(watched, event);
}

void PageShell::applyTheme()
{
    if (m_eyebrow) {
        QFont font = Theme::ui(10, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        m_eyebrow->setFont(font);
        Themed::applyTextColor(m_eyebrow, ThemeColor::inkMuted);
    }
    m_title->setFont(Theme::display(20, QFont::Bold));
    Themed::applyTextColor(m_title, ThemeColor::ink);
    if (m_subtitle) {
        m_subtitle->setFont(Theme::ui(11, QFont::Medium));
        Themed::applyTextColor(m_subtitle, ThemeColor::inkSecondary);
    }
    update();
}

void PageShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ThemeColor::canvas));
}

} // namespace quorvanta

#include "moc_PageShell.cpp"
