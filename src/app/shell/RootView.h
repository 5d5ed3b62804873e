#pragma once

#include "app/shell/CommandPalette.h"
#include "state/NavItem.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSettings;
class QStackedLayout;
class QVBoxLayout;

namespace quorvanta {

class AppState;


// The main window's content once the gates have passed: a sidebar (brand, one row per page, the core's
// connection state and the version) beside the page that AppState::selection names, with the error banner
// over the page column and the command palette over the whole window.
class RootView final : public QWidget
{
    Q_OBJECT
public:
    // Builds the page for a navigation item; the default builds each page's scaffold with its title.
    using PageFactory = std::function<QWidget *(NavItem, QWidget *parent)>;

    RootView(AppState &app, QSettings &defaults, PageFactory pages = {}, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    CommandPalette *palette() const { return m_palette; }
    QWidget *banner() const { return m_banner; }
    std::optional<NavItem> hoveredItem() const { return m_hovered; }

    // The connection footer's label for a connection state.
    static QString connectionLabel(int conn);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildSidebar();
    void showPage();
    void selectionChanged();
    void syncRows();
    void syncBanner();
    void syncConnection();
    void syncPalette();

    AppState &m_app;
    QSettings &m_defaults;
    PageFactory m_pages;
    NavItem m_shown;
    std::optional<NavItem> m_hovered;
    QList<QWidget *> m_rows;
    QVBoxLayout *m_column;
    QWidget *m_page = nullptr;
    QWidget *m_banner;
    QLabel *m_bannerText;
    QWidget *m_dotWidget;
    QLabel *m_connection;
    QPointer<QWidget> m_backdrop;
    QPointer<CommandPalette> m_palette;
};

} // namespace quorvanta
