#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvanta {

// Whether the application can check for a newer version of itself and the last update status. This build has
// no updater: start-up marks the check unavailable. Main thread only; every setter notifies only on a change.
class AppUpdateController final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates WRITE setCanCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool publicKeyPresent READ publicKeyPresent WRITE setPublicKeyPresent NOTIFY publicKeyPresentChanged)

public:
    inline static const QString unavailableStatus = QStringLiteral("This build was compiled without the updater.");

    // The single instance, made on first use from the application's information entries (none on Linux).
    static AppUpdateController &shared();

    // `info` holds the application's information entries: "SUFeedURL" is kept when it is a string;
    // "SUPublicEDKey" only counts as present, whatever its type.
    explicit AppUpdateController(const QVariantMap &info = {}, QObject *parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    std::optional<QString> lastState() const { return m_lastState; }
    std::optional<QString> feedURL() const { return m_feedURL; }
    bool publicKeyPresent() const { return m_publicKeyPresent; }

    void setCanCheckForUpdates(bool value);
    void setLastState(const std::optional<QString> &value);
    void setFeedURL(const std::optional<QString> &value);
    void setPublicKeyPresent(bool value);

    // What start-up does: no check available, and the status sentence saying why.
    void markUnavailable();

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void lastStateChanged();
    void feedURLChanged();
    void publicKeyPresentChanged();

private:
    bool m_canCheckForUpdates = false;
    std::optional<QString> m_lastState;
    std::optional<QString> m_feedURL;
    bool m_publicKeyPresent = false;
};

} // namespace quorvanta
