#include "app/kit/PageShell.h"

#include "app/kit/Appearance.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/PageColumn.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvanta {

namespace {

void setTextColor(QLabel *label, ThemeColor color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::color(color));
    label->setPalette(palette);
}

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

} // namespace

PageShell::PageShell(const QString &title, std::optional<QString> eyebrow, std::optional<QString> subtitle, int cap,
                     QWidget *parent)
    : QWidget(parent)
    , m_cap(cap)
{
    m_main = new QVBoxLayout(this);
    m_main->setContentsMargins(0, 0, 0, 0);
    m_main->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("pageHeader"));
    m_headerRow = new QHBoxLayout(header);
    m_headerRow->setContentsMargins(0, UiScale::scaled(20), 0, UiScale::scaled(16));
    m_headerRow->setSpacing(UiScale::scaled(16));

    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(UiScale::scaled(2));
    if (eyebrow) {
        m_eyebrow = new QLabel(eyebrow->toUpper(), header);
        m_eyebrow->setObjectName(QStringLiteral("pageEyebrow"));
        titleBlock->addWidget(m_eyebrow);
    }
    m_title = new QLabel(title, header);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setAccessibleName(title);
    HeadingRole::mark(m_title);
    titleBlock->addWidget(m_title);
    if (subtitle) {
        m_subtitle = new QLabel(*subtitle, header);
        m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
        titleBlock->addWidget(m_subtitle);
    }
    m_headerRow->addLayout(titleBlock);
    m_headerRow->addSpacing(UiScale::scaled(16));
    m_headerRow->addStretch(1);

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
    if (m_actions) {
        m_headerRow->removeWidget(m_actions);
        m_actions->deleteLater();
    }
    m_actions = actions;
    if (actions) {
        actions->setObjectName(actions->objectName().isEmpty() ? QStringLiteral("pageActions") : actions->objectName());
        // The actions sit at the bottom of the title block: level with the subtitle, else with the title.
        m_headerRow->addWidget(actions, 0, Qt::AlignBottom);
    }
}

void PageShell::setContent(QWidget *content)
{
    const int index = m_main->indexOf(m_content);
    m_main->removeWidget(m_content);
    m_content->deleteLater();
    m_content = content;
    content->setParent(this);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_main->insertWidget(index, content, 1);
}

void PageShell::applyTheme()
{
    if (m_eyebrow) {
        QFont font = Theme::ui(10, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        m_eyebrow->setFont(font);
        setTextColor(m_eyebrow, ThemeColor::inkMuted);
    }
    m_title->setFont(Theme::display(20, QFont::Bold));
    setTextColor(m_title, ThemeColor::ink);
    if (m_subtitle) {
        m_subtitle->setFont(Theme::ui(11, QFont::Medium));
        setTextColor(m_subtitle, ThemeColor::inkSecondary);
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
