#include "app/shell/RootView.h"

#include "app/kit/BrandLogo.h"
#include "app/kit/Icons.h"
#include "app/kit/PageShell.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/ShellWidgets.h"
#include "state/AppState.h"
#include "state/UiScale.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

namespace quorvanta {

using namespace shell;

namespace {

constexpr auto kSelectionKey = "quorvanta.selection";

// A filled circle in one colour.
class Dot final : public QWidget
{
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(7, 7); }
    void setColor(ThemeColor color)
    {
        m_color = color;
        update();
    }
    ThemeColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(m_color));
        p.drawEllipse(rect());
    }

private:
    ThemeColor m_color = ThemeColor::inkMuted;
};

// One sidebar row: not a button, no keyboard focus; a click selects, the pointer marks it hovered.
class SidebarRow final : public QWidget
{
public:
    SidebarRow(NavItem item, QWidget *parent) : QWidget(parent), item(item)
    {
        setObjectName(QStringLiteral("navRow.") + NavItems::rawValue(item));
        setAccessibleName(NavItems::title(item));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(UiScale::scaled(8), 6, UiScale::scaled(8), 6);
        row->setSpacing(8);
        icon = new QLabel(this);
        row->addWidget(icon);
        text = new QLabel(NavItems::title(item), this);
        text->setFont(Theme::body(14));
        row->addWidget(text, 1);
    }

    void setLook(bool selected, bool hovered)
    {
        m_selected = selected;
        m_hovered = hovered;
        const QColor ink = Theme::color(selected ? ThemeColor::accent : ThemeColor::inkSecondary);
        QPalette p = text->palette();
        p.setColor(QPalette::WindowText, ink);
        text->setPalette(p);
        const int size = int(std::lround(Theme::body(14).pointSizeF() * 1.3));
        icon->setPixmap(Icons::pixmap(NavItems::icon(item), size, ink, devicePixelRatioF()));
        update();
    }
    bool selected() const { return m_selected; }

    NavItem item;
    std::function<void()> onClick;
    std::function<void(bool)> onHover;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_selected && !m_hovered)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor fillColor = Theme::color(m_selected ? ThemeColor::selection : ThemeColor::raised);
        if (!m_selected)
            fillColor.setAlphaF(fillColor.alphaF() * 0.6f);
        p.setBrush(fillColor);
        const qreal r = UiScale::scaled(6);
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
    void enterEvent(QEnterEvent *) override
    {
        if (onHover)
            onHover(true);
    }
    void leaveEvent(QEvent *) override
    {
        if (onHover)
            onHover(false);
    }

private:
    QLabel *icon;
    QLabel *text;
    bool m_selected = false;
    bool m_hovered = false;
};

// The dimmed layer under the palette; a click on it closes the palette.
class Backdrop final : public QWidget
{
public:
    explicit Backdrop(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("paletteBackdrop")); }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(0.45 * 255)));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
    }
};

QWidget *defaultPage(NavItem item, QWidget *parent)
{
    auto *page = new PageShell(NavItems::title(item), std::nullopt, std::nullopt, PageShell::defaultCap(), parent);
    page->setObjectName(QStringLiteral("page.") + NavItems::rawValue(item));
    page->setContent(new QWidget(page));
    return page;
}

} // namespace

QString RootView::connectionLabel(int conn)
{
    switch (AppState::Conn(conn)) {
    case AppState::Conn::disconnected: return QStringLiteral("offline");
    case AppState::Conn::connecting: return QStringLiteral("starting\u2026");
    case AppState::Conn::connected: return QStringLiteral("connected");
    case AppState::Conn::exhausted: return QStringLiteral("restart needed");
    }
    return {};
}

RootView::RootView(AppState &app, QSettings &defaults, PageFactory pages, QWidget *parent)
    : QWidget(parent), m_app(app), m_defaults(defaults), m_pages(pages ? std::move(pages) : PageFactory(defaultPage)),
      m_shown(app.shell().selection)
{
    setObjectName(QStringLiteral("rootView"));
    fill(this, ThemeColor::canvas);
    auto *split = new QHBoxLayout(this);
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(0);
    split->addWidget(buildSidebar());
    auto *divider = new QWidget(this);
    divider->setFixedWidth(1);
    fill(divider, ThemeColor::hairline);
    split->addWidget(divider);

    auto *pageColumn = new QWidget(this);
    pageColumn->setObjectName(QStringLiteral("pageColumn"));
    fill(pageColumn, ThemeColor::canvas);
    m_column = new QVBoxLayout(pageColumn);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_banner = new QWidget(pageColumn);
    m_banner->setObjectName(QStringLiteral("errorBanner"));
    QColor bannerFill = Theme::color(ThemeColor::alert);
    bannerFill.setAlphaF(0.12f);
    QColor bannerRule = Theme::color(ThemeColor::alert);
    bannerRule.setAlphaF(0.45f);
    m_banner->setStyleSheet(QStringLiteral("#errorBanner { background: %1; border-bottom: 1px solid %2; }")
                                .arg(css(bannerFill), css(bannerRule)));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(UiScale::scaled(16), UiScale::scaled(8), UiScale::scaled(16), UiScale::scaled(8));
    bannerRow->setSpacing(10);
    auto *warn = new QLabel(m_banner);
    warn->setPixmap(Icons::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14, Theme::color(ThemeColor::alert),
                                  devicePixelRatioF()));
    bannerRow->addWidget(warn, 0, Qt::AlignTop);
    m_bannerText = label(QString(), Theme::ui(11), ThemeColor::ink, m_banner, true);
    m_bannerText->setObjectName(QStringLiteral("errorBannerText"));
    m_bannerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerRow->addWidget(m_bannerText, 1);
    auto *dismiss = new QPushButton(QStringLiteral("Dismiss"), m_banner);
    dismiss->setObjectName(QStringLiteral("errorBannerDismiss"));
    dismiss->setFlat(true);
    dismiss->setFont(Theme::ui(11, QFont::DemiBold));
    dismiss->setCursor(Qt::PointingHandCursor);
    dismiss->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; }").arg(css(ThemeColor::accent)));
    connect(dismiss, &QPushButton::clicked, this, [this] { m_app.setLastError(std::nullopt); });
    bannerRow->addWidget(dismiss, 0, Qt::AlignTop);
    m_column->addWidget(m_banner);
    split->addWidget(pageColumn, 1);

    showPage();
    syncRows();
    syncBanner();
    syncConnection();
    syncPalette();

    connect(&m_app, &AppState::changed, this, [this](AppState::Field field) {
        switch (field) {
        case AppState::Field::selection: selectionChanged(); break;
        case AppState::Field::lastError: syncBanner(); break;
        case AppState::Field::connection: syncConnection(); break;
        case AppState::Field::showPalette: syncPalette(); break;
        default: break;
        }
    });
}

QWidget *RootView::buildSidebar()
{
    auto *sidebar = new QWidget(this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(210);
    sidebar->setMaximumWidth(std::max(210, UiScale::scaled(230)));
    fill(sidebar, ThemeColor::base);
    auto *col = new QVBoxLayout(sidebar);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 12);
    header->setSpacing(10);
    auto *logo = new QLabel(sidebar);
    logo->setFixedSize(26, 26);
    logo->setScaledContents(true);
    logo->setPixmap(BrandLogo::logo());
    header->addWidget(logo);
    header->addWidget(label(QStringLiteral("Quorvanta"), Theme::display(15, QFont::Bold), ThemeColor::ink, sidebar));
    header->addStretch(1);
    col->addLayout(header);

    auto *scroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *rowsHost = new QWidget;
    fill(rowsHost, ThemeColor::base);
    auto *rows = new QVBoxLayout(rowsHost);
    rows->setContentsMargins(UiScale::scaled(8), UiScale::scaled(8), UiScale::scaled(8), 0);
    rows->setSpacing(2);
    for (NavItem item : NavItems::all()) {
        auto *row = new SidebarRow(item, rowsHost);
        row->onClick = [this, item] { m_app.setSelection(item); };
        row->onHover = [this, item](bool inside) {
            if (inside)
                m_hovered = item;
            else if (m_hovered == item)
                m_hovered.reset();
            syncRows();
        };
        rows->addWidget(row);
        m_rows << row;
    }
    rows->addStretch(1);
    scroll->setWidget(rowsHost);
    col->addWidget(scroll, 1);

    auto *rule = new QWidget(sidebar);
    rule->setFixedHeight(1);
    fill(rule, ThemeColor::hairline);
    col->addWidget(rule);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(12, 12, 12, 12);
    footer->setSpacing(6);
    auto *dot = new Dot(sidebar);
    dot->setObjectName(QStringLiteral("connectionDot"));
    m_dotWidget = dot;
    footer->addWidget(dot);
    m_connection = label(QString(), Theme::ui(11), ThemeColor::inkSecondary, sidebar);
    m_connection->setObjectName(QStringLiteral("connectionLabel"));
    footer->addWidget(m_connection);
    footer->addStretch(1);
    auto *version = label(QStringLiteral("v") + appVersion(), Theme::ui(11), ThemeColor::inkMuted, sidebar);
    version->setObjectName(QStringLiteral("versionLabel"));
    footer->addWidget(version);
    col->addLayout(footer);
    return sidebar;
}

void RootView::showPage()
{
    if (m_page) {
        m_column->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_shown = m_app.shell().selection;
    m_page = m_pages(m_shown, m_column->parentWidget());
    m_column->addWidget(m_page, 1);
}

void RootView::selectionChanged()
{
    const NavItem selection = m_app.shell().selection;
    if (selection == m_shown)
        return;
    m_defaults.setValue(QString::fromLatin1(kSelectionKey), NavItems::rawValue(selection));
    if (selection != NavItem::research) {
        if (m_app.research().researchOpenSubject)
            m_app.setResearchOpenSubject(std::nullopt);
        if (m_app.ipo().ipoOpenOfferingID)
            m_app.setIpoOpenOfferingID(std::nullopt);
    }
    showPage();
    syncRows();
}

void RootView::syncRows()
{
    for (QWidget *widget : m_rows) {
        auto *row = static_cast<SidebarRow *>(widget);
        row->setLook(row->item == m_app.shell().selection, m_hovered == row->item);
    }
}

void RootView::syncBanner()
{
    const auto &error = m_app.conn().lastError;
    const bool show = error.has_value() && !error->isEmpty();
    m_bannerText->setText(show ? *error : QString());
    m_banner->setAccessibleName(show ? QStringLiteral("Error: ") + *error : QString());
    m_banner->setVisible(show);
}

void RootView::syncConnection()
{
    const AppState::Conn conn = m_app.conn().connection;
    ThemeColor color = ThemeColor::inkMuted;
    switch (conn) {
    case AppState::Conn::disconnected: color = ThemeColor::inkMuted; break;
    case AppState::Conn::connecting: color = ThemeColor::warn; break;
    case AppState::Conn::connected: color = ThemeColor::ok; break;
    case AppState::Conn::exhausted: color = ThemeColor::danger; break;
    }
    static_cast<Dot *>(m_dotWidget)->setColor(color);
    m_connection->setText(connectionLabel(int(conn)));
}

void RootView::syncPalette()
{
    const bool show = m_app.shell().showPalette;
    if (!show) {
        if (m_backdrop) {
            // Later: the palette may be running the command that closed it.
            m_backdrop->hide();
            m_backdrop->deleteLater();
            m_backdrop = nullptr;
            m_palette = nullptr;
        }
        return;
    }
    if (m_backdrop)
        return;
    auto *backdrop = new Backdrop(this);
    backdrop->onClick = [this] { m_app.setShowPalette(false); };
    backdrop->setGeometry(rect());
    m_backdrop = backdrop;
    m_palette = new CommandPalette(m_app, backdrop);
    m_palette->move((width() - m_palette->width()) / 2, (height() - m_palette->height()) / 2);
    backdrop->show();
    backdrop->raise();
    m_palette->show();
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_backdrop) {
        m_backdrop->setGeometry(rect());
        if (m_palette)
            m_palette->move((width() - m_palette->width()) / 2, (height() - m_palette->height()) / 2);
    }
}

} // namespace quorvanta
