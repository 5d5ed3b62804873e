#pragma once

#include "app/kit/Presence.h"
#include "app/shell/CommandPalette.h"
#include "state/NavItem.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QTimer;
class QStackedLayout;
class QVBoxLayout;

namespace quorvanta {

class AppState;
class SettingsStore;
class PageFade;
class SelectableList;
class ToneDot;


// The main window's content once the gates have passed: a sidebar (brand, one row per page, the core's
// connection state, the voice button and the version) beside the page that AppState::selection names, with the
// error banner over the page column, the command palette and the voice panel over the whole window, and the
// research-profile onboarding sheet. The page switch, the banner and the palette animate while motion is allowed.
class RootView final : public QWidget
{
    Q_OBJECT
public:
    // Builds the page for a navigation item; the default builds each page's scaffold with its title.
    using PageFactory = std::function<QWidget *(NavItem, QWidget *parent)>;
    using ViewFactory = std::function<QWidget *(QWidget *parent)>;

    // Views of neighbouring features that the root hosts; an empty one leaves its place empty.
    struct Extras
    {
        // The microphone button in the sidebar footer, before the version.
        ViewFactory voiceButton;
        // The voice panel of the current voice session, or nullptr while there is no session controller.
        ViewFactory voicePanel;
        // The research-profile questionnaire for first use, shown in a sheet.
        ViewFactory profileOnboarding;
    };

    static constexpr int voicePanelMargin = 20;
    static constexpr QSize onboardingMinimumSize{560, 640};

    RootView(AppState &app, SettingsStore &defaults, PageFactory pages = {}, Extras extras = {}, QWidget *parent = nullptr);

    QWidget *page() const { return m_page; }
    CommandPalette *palette() const { return m_palette; }
    QWidget *banner() const { return m_banner; }
    // The notice under the page while the settings cannot be saved.
    QWidget *settingsNotice() const { return m_settingsNotice; }
    QWidget *voicePanel() const { return m_voicePanel; }
    QDialog *onboardingSheet() const { return m_onboarding; }
    std::optional<NavItem> hoveredItem() const { return m_hovered; }
    SelectableList *navList() const { return m_navList; }
    // Where the keyboard starts on this screen: the sidebar's page list.
    QWidget *firstControl() const;
    // Whether a change (page switch, banner, palette) is still animating.
    bool isAnimating() const;

    // The connection footer's label for a connection state.
    static QString connectionLabel(int conn);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSidebar();
    void showPage();
    void selectionChanged();
    void syncRows(bool animate);
    void syncBanner();
    void syncSettingsNotice();
    void syncConnection();
    void syncPalette();
    void syncVoicePanel();
    void syncOnboarding();
    void placeBanner();
    void placeVoicePanel();
    void fadeOutPage(QWidget *old);
    void endPageFade(bool fromItsEnd);
    void restoreFocusAfterPalette();

    AppState &m_app;
    // Where the page shown is remembered for the next launch.
    SettingsStore &m_defaults;
    PageFactory m_pages;
    Extras m_extras;
    NavItem m_shown;
    std::optional<NavItem> m_hovered;
    SelectableList *m_navList = nullptr;
    QWidget *m_pageColumn;
    QVBoxLayout *m_column;
    QWidget *m_page = nullptr;
    // Every page built so far, kept across visits with its models and caches; only the shown one is visible.
    std::map<NavItem, QPointer<QWidget>> m_built;
    QPointer<PageFade> m_pageFade;
    // The memory of the last switch's pictures (the page left, the page shown), for the next switch.
    QImage m_leftPicture;
    QImage m_shownPicture;
    QTimer *m_dropPictures = nullptr;
    QWidget *m_banner;
    Presence *m_bannerPresence;
    QLabel *m_bannerText;
    QWidget *m_settingsNotice = nullptr;
    QLabel *m_settingsNoticeText = nullptr;
    ToneDot *m_dot;
    QLabel *m_connection;
    QPointer<QWidget> m_backdrop;
    QPointer<Presence> m_backdropPresence;
    QPointer<CommandPalette> m_palette;
    QPointer<QWidget> m_focusBeforePalette;
    NavItem m_pageBeforePalette = NavItem::chat;
    QPointer<QWidget> m_voicePanel;
    QPointer<QDialog> m_onboarding;
};

} // namespace quorvanta
