/*
 * Keeps two desktop settings, the colour scheme and whether animations are on, as optional answers
 * fed from the session bus. listen() subscribes to changes and then asks for both current values.
 * Replies and change signals take the same path, through unwrap() into apply(), which alone writes
 * the two members and emits changed() when an answer differs.
 */
#include "app/kit/PortalAppearanceSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <utility>

namespace quorvanta {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNs = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceNs = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal's Read wraps the value in one variant more than its signal does.
QVariant unwrap(QVariant value)
{
    // Peels off as many layers as there are, so a uint 1 inside two variants and one inside a
    // single variant both end as the plain 1 that apply() can test.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

PortalAppearanceSource::PortalAppearanceSource(QObject *parent, bool listenNow)
    : AppearanceSource(parent)
{
    if (listenNow)
        listen();
}

void PortalAppearanceSource::listen()
{
    // The flag is set before the bus is looked at, so a call that finds no bus counts as the one
    // attempt too.
    if (std::exchange(m_listening, true))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The slot's argument types are looked up by name: QDBusVariant must be a known type before the first connect
    // of the process, or the connect fails and no SettingChanged is ever followed.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing comes before reading, so a change made while the reads are under way is still
    // heard. If it fails, the current values are read all the same.
    if (!bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qWarning("quorvanta: cannot follow changes of the desktop portal's settings");
    read(appearanceNs, colorSchemeKey);
    read(interfaceNs, animationsKey);
}

void PortalAppearanceSource::read(const QString &ns, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << ns << key;
    // The call waits at most 2000 ms for its answer without blocking. The watcher is a child of
    // this source, so a source destroyed earlier takes it along and the lambda never runs on a
    // dead object.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns, key](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QVariant> reply = *w;
        // An error, a timeout included, leaves the answer as it was.
        if (!reply.isError())
            apply(ns, key, unwrap(reply.value()));
        w->deleteLater();
    });
}

void PortalAppearanceSource::onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    apply(ns, key, unwrap(value.variant()));
}

void PortalAppearanceSource::apply(const QString &ns, const QString &key, const QVariant &value)
{
    if (ns == appearanceNs && key == colorSchemeKey) {
        bool ok = false;
        const uint scheme = value.toUInt(&ok);
        // Stays empty for a number other than 1 or 2 and for a value that does not convert, which
        // also clears an earlier true or false.
        std::optional<bool> dark;
        if (ok && scheme == 1)
            dark = true;
        else if (ok && scheme == 2)
            dark = false;
        // A reply that repeats what a signal already brought stays silent. The member is written
        // before the signal, so a slot that asks prefersDark() gets the new answer.
        if (dark != m_prefersDark) {
            m_prefersDark = dark;
            Q_EMIT changed();
        }
    } else if (ns == interfaceNs && key == animationsKey) {
        std::optional<bool> reduce;
        // The type is checked because toBool() gives false for an invalid variant, which the
        // negation would turn into a wish for less motion.
        if (value.userType() == QMetaType::Bool)
            reduce = !value.toBool();
        if (reduce != m_reduceMotion) {
            m_reduceMotion = reduce;
            Q_EMIT changed();
        }
    }
}

} // namespace quorvanta

#include "moc_PortalAppearanceSource.cpp"
