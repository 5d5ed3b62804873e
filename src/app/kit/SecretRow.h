#pragma once

#include "app/kit/Theme.h"

#include <QColor>
#include <QFuture>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QFrame;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace quorvanta {

class AppEventLog;
class SettingsStore;
class AppState;
class OwnerAuthenticator;
class Spinner;
class StatusDot;
class UrlOpener;

// A small tinted label: the text in the bold face at 8 in the tint, on a 12 % fill of the tint with rounded
// corners.
class Tag final : public QLabel
{
    Q_OBJECT
public:
    Tag(const QString &text, ThemeColor tint, QWidget *parent = nullptr);
    void setTag(const QString &text, ThemeColor tint);
    ThemeColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();
    ThemeColor m_tint;
};

// Puts a secret on the clipboard for the user to paste, marked for password managers and clipboard histories
// as a secret, and never on the X11 selection. After `clearAfter` the clipboard is emptied when it still holds
// that value; a newer copy restarts the window. The pending clear belongs to the application, not to the view
// that copied, so closing that view does not leave the key on the clipboard.
namespace SecretClipboard {
inline constexpr auto passwordManagerHint = "x-kde-passwordManagerHint";
void copy(const QString &value, std::chrono::milliseconds clearAfter);
// Whether a clear is waiting.
bool clearPending();
} // namespace SecretClipboard

// One stored secret of an outside service (an LLM provider's or a data provider's API key, a broker's
// credentials): whether a key is stored and in use, add or replace it, pause or resume it, remove it, the "Key
// details" popover, and a reveal for 20 seconds after the owner check with a copy to the clipboard.
//
// The row owns no stored data: the caller hands in what to show and the actions to run, and updates it with
// setConfig. The stored value reaches the row only through `reveal`. The row itself reads only the paused-key
// list of the user defaults, when it comes on screen.
class SecretRow final : public QWidget
{
    Q_OBJECT
public:
    struct Fact
    {
        QString label;
        QString value;
    };
    struct Capability
    {
        QString name;
        bool available = false;
    };

    struct Config
    {
        QString title;
        QString subtitle;
        QString storage;
        std::optional<QString> fingerprint; // present exactly when a key is stored
        std::optional<QString> badge;
        ThemeColor badgeTint = ThemeColor::accent;
        std::optional<QString> portalURL;
        QList<Fact> facts;
        QList<Capability> capability;
        std::optional<QString> enablementID; // the key's entry in the paused-key list; present: it can pause
        bool busy = false;
        bool disabled = false;
        QString addPrompt;
        // Reads the stored value for a reveal; the keyring may answer late, so the row awaits it.
        std::function<QFuture<std::optional<QString>>()> reveal;
        std::function<void(bool)> onToggle;
        std::function<void(const QString &)> onSubmit;
        std::function<void()> onRemove;
        std::function<void()> onEdit;
        QWidget *accessory = nullptr; // the row takes it over
    };

    // What the row uses of the application, and its two periods (tests shorten them).
    struct Services
    {
        OwnerAuthenticator *authenticator = nullptr; // none: a reveal is refused as not possible
        AppEventLog *log = nullptr;
        SettingsStore *defaults = nullptr; // the paused-key list
        UrlOpener *opener = nullptr;   // "Get a key"
        std::chrono::milliseconds tick{1000};               // one step of the 20-step hide countdown
        std::chrono::milliseconds clipboardClearAfter{30000};

        static Services of(AppState &app);
    };

    static constexpr int revealSeconds = 20;

    SecretRow(Config config, Services services, QWidget *parent = nullptr);
    ~SecretRow() override;

    // New inputs; what the user is doing in the row (editing, a revealed key, a note) stays.
    void setConfig(Config config);
    const Config &config() const { return m_config; }

    bool keyStored() const { return m_config.fingerprint.has_value(); }
    bool enabled() const { return m_enabled; }
    bool editing() const { return m_editing; }
    bool authenticating() const { return m_authenticating; }
    const std::optional<QString> &revealed() const { return m_revealed; }
    const std::optional<QString> &revealNote() const { return m_revealNote; }
    int hideCountdown() const { return m_hideCountdown; }
    bool editorShown() const;

    void loadEnablement();
    void hideNow();
    void setEnabled(bool enabled);
    void setEditing(bool editing);
    void submitDraft();
    void removeKey();
    QCoro::Task<> revealWithAuthentication();
    void startHideCountdown();
    void copyRevealed(const QString &value);

    // Opens the "Key details" popover (the info button does this).
    void openDetails();
    QWidget *detailsPopover() const { return m_popover; }

    // Trims spaces, tabs and line breaks at both ends.
    static QString trimmedKey(const QString &text);
    // Spaces and tabs removed at both ends (line breaks stay).
    static QString trimmedSpacesAndTabs(const QString &text);
    // Whether "Save" may be pressed: the text with spaces and tabs removed at both ends is not empty.
    static bool canSave(const QString &draft);
    // The main line's accessible name: "<title>, key stored[, paused]" or "<title>, no key".
    static QString accessibleStatus(const QString &title, bool keyStored, bool enabled);
    // The menu's items in order ("-" for the divider).
    static QStringList menuItems(const Config &config);
    static std::optional<QUrl> portal(const Config &config);

Q_SIGNALS:
    // The reveal flow ended (with or without a value).
    void revealFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void sync();
    void syncRevealed();
    void syncPopover();
    void rebuildMenu();
    void logEvent(bool error, const QString &event);

    Config m_config;
    Services m_services;

    bool m_enabled = true;
    bool m_editing = false;
    std::optional<QString> m_revealed;
    std::optional<QString> m_revealNote;
    bool m_authenticating = false;
    int m_hideCountdown = 0;

    StatusDot *m_dot = nullptr;
    QLabel *m_title = nullptr;
    Tag *m_badge = nullptr;
    Tag *m_paused = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_revealedLine = nullptr;
    QLabel *m_revealedValue = nullptr;
    QLabel *m_countdown = nullptr;
    QLabel *m_note = nullptr;
    QWidget *m_mainLine = nullptr;
    QWidget *m_controls = nullptr;
    Spinner *m_spinner = nullptr;
    QPointer<QWidget> m_accessory;
    QToolButton *m_info = nullptr;
    QAbstractButton *m_switch = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QStringList m_menuItems; // the items the menu holds
    QWidget *m_editor = nullptr;
    QLineEdit *m_field = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_hideTimer = nullptr;

    QPointer<QFrame> m_popover;
    QPointer<QPushButton> m_revealButton;
    QList<QPointer<QLabel>> m_factValues; // the open popover's fact values, in the order of the config's facts
};

} // namespace quorvanta
