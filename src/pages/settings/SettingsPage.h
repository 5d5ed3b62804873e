#pragma once

#include "app/kit/SegmentedControl.h"
#include "state/SettingsPane.h"

#include <QPointer>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace quorvanta {

class Announcer;
class AppState;
class AuthManager;
class KeyringReads;
class StatusTile;

// Builds the settings page of the root navigation.
QWidget *makeSettingsPage(AppState &app, AuthManager &auth, QWidget *parent);

// The segmented picker of the six panes, in the page header. It shows and sets the state's selected pane.
class SettingsPanePicker final : public SegmentedControl
{
    Q_OBJECT
public:
    SettingsPanePicker(AppState &app, QWidget *parent = nullptr);
    void select(SettingsPane pane);

private:
    AppState &m_app;
};

// The body of the settings page: the four status tiles over the selected pane, built afresh on each switch. The
// page scrolls as one column (title, tabs, tiles and pane), so the pane holds its full height and opens at its top.
class SettingsView final : public QWidget
{
    Q_OBJECT
public:
    SettingsView(AppState &app, AuthManager &auth, SettingsPanePicker *picker, QWidget *parent = nullptr);

    SettingsPane shownPane() const { return m_shown; }
    // The line that tells the outcome of an action asked in another pane, while it shows one.
    QLabel *elsewhereNote() const { return m_elsewhereNote; }
    QWidget *pane() const { return m_pane; }
    StatusTile *tile(SettingsPane pane) const;
    Announcer *announcer() const { return m_announcer; }
    // Appearance loads started so far (each showing of the page starts one, and so does a core that comes up
    // while it shows).
    int appearanceLoads() const { return m_loadsStarted; }

    // Recomputes the four tiles from the account session, the core and the keyring.
    void refreshTiles();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showPane(SettingsPane pane);
    void showElsewhereNote();
    QCoro::Task<> loadPaneData(quint64 showing);

    AppState &m_app;
    AuthManager &m_auth;
    SettingsPanePicker *m_picker;
    KeyringReads *m_keyring = nullptr; // the Keys tile's count, never waited for
    Announcer *m_announcer;
    QVBoxLayout *m_paneArea;
    QList<StatusTile *> m_tiles;
    QPointer<QWidget> m_pane;
    SettingsPane m_shown = SettingsPane::account;
    QLabel *m_elsewhereNote = nullptr;
    QWidget *m_elsewhereHolder = nullptr;
    std::optional<SettingsPane> m_elsewherePane; // whose outcome the line tells
    quint64 m_showing = 0;
    int m_loadsStarted = 0;
};

} // namespace quorvanta
