#pragma once

#include "app/kit/AppearanceSource.h"

#include <QDBusVariant>

namespace quorvanta {

// The desktop portal's settings over the session bus: org.freedesktop.appearance color-scheme
// (1 prefers dark, 2 prefers light, 0 no preference) and org.gnome.desktop.interface enable-animations.
// Reads are asynchronous; until a reply arrives (or when there is no portal) both answers are unknown.
class PortalAppearanceSource final : public AppearanceSource
{
    Q_OBJECT
public:
    // With `listenNow` false nothing is asked until listen(): the session bus's connection (a few milliseconds
    // of blocking calls) is then kept off the way to the first frame.
    explicit PortalAppearanceSource(QObject *parent = nullptr, bool listenNow = true);

    // Connects to the portal, follows its changes and reads both settings; once per source.
    void listen();

    std::optional<bool> prefersDark() const override { return m_prefersDark; }
    std::optional<bool> reduceMotion() const override { return m_reduceMotion; }

private Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void read(const QString &ns, const QString &key);
    void apply(const QString &ns, const QString &key, const QVariant &value);

    bool m_listening = false;
    std::optional<bool> m_prefersDark;
    std::optional<bool> m_reduceMotion;
};

} // namespace quorvanta
