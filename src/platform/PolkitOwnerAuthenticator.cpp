/*
 * Asks polkit over D-Bus whether this process may perform the configured action, and turns the
 * reply into passed, failed or unavailable. One coroutine does the whole exchange: it checks the
 * bus, builds the CheckAuthorization message by hand, suspends until the reply arrives, then
 * unpacks and ranks the answer. Problems in reaching polkit or reading its reply become
 * unavailable, while a refusal or a cancelled check becomes failed.
 */
#include "platform/PolkitOwnerAuthenticator.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <qcoro/qcorodbuspendingcall.h>

#include <limits>

namespace quorvanta {

namespace {

constexpr auto polkitService = "org.freedesktop.PolicyKit1";
constexpr auto polkitPath = "/org/freedesktop/PolicyKit1/Authority";
constexpr auto polkitInterface = "org.freedesktop.PolicyKit1.Authority";
// Lets polkit prompt the user through an authentication agent. It is typed uint because the flags
// argument must be marshalled as a D-Bus unsigned integer.
constexpr uint allowUserInteraction = 0x1;

// An empty text becomes no reason at all, so callers need only test whether the optional is set.
OwnerCheckResult unavailable(QString reason)
{
    return {OwnerCheckResult::Kind::unavailable, reason.isEmpty() ? std::nullopt : std::optional(reason)};
}

OwnerCheckResult failed(QString reason)
{
    return {OwnerCheckResult::Kind::failed, reason.isEmpty() ? std::nullopt : std::optional(reason)};
}

} // namespace

PolkitOwnerAuthenticator::PolkitOwnerAuthenticator(QDBusConnection bus, QString actionId)
    : m_bus(std::move(bus))
    , m_actionId(std::move(actionId))
{
}

QCoro::Task<OwnerCheckResult> PolkitOwnerAuthenticator::authenticate(QString reason)
{
    if (!m_bus.isConnected()) {
        const QString why = m_bus.lastError().message();
        co_return unavailable(why.isEmpty() ? QStringLiteral("the system message bus is not reachable") : why);
    }

    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(polkitService), QString::fromLatin1(polkitPath),
                                                  QString::fromLatin1(polkitInterface),
                                                  QStringLiteral("CheckAuthorization"));
    // The subject is this process's own connection on the bus: polkit resolves its user and process itself,
    // which cannot be raced the way a bare process id can.
    QDBusArgument subject;
    // Builds the D-Bus type (sa{sv}): the subject kind, then a map with the one entry "name".
    // QDBusVariant supplies the v; a plain string there would change the signature.
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name");
    subject.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    subject.beginMapEntry();
    subject << QStringLiteral("name") << QDBusVariant(m_bus.baseService());
    subject.endMapEntry();
    subject.endMap();
    subject.endStructure();

    QDBusArgument details;
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.beginMapEntry();
    details << QStringLiteral("reason") << reason;
    details.endMapEntry();
    details.endMap();

    // The order is fixed by CheckAuthorization: subject, action id, details, flags, cancellation
    // id.
    message << QVariant::fromValue(subject) << m_actionId << QVariant::fromValue(details)
            << allowUserInteraction << QString();

    // The user may take as long as they like over the password prompt.
    QDBusPendingCall call = m_bus.asyncCall(message, std::numeric_limits<int>::max());
    // Suspends without blocking the thread. The code after this uses only locals, not the members.
    co_await call;
    const QDBusMessage reply = call.reply();

    if (reply.type() == QDBusMessage::ErrorMessage) {
        // A cancelled check did run, so it counts as failed and not as unavailable.
        if (reply.errorName() == QLatin1String("org.freedesktop.PolicyKit1.Error.Cancelled"))
            co_return failed(reply.errorMessage());
        // No polkit, an unregistered action, a refused caller: the check cannot run here.
        co_return unavailable(reply.errorMessage());
    }

    const QList<QVariant> arguments = reply.arguments();
    if (arguments.isEmpty() || !arguments.first().canConvert<QDBusArgument>())
        co_return unavailable(QStringLiteral("polkit gave an unreadable answer"));

    const auto result = arguments.first().value<QDBusArgument>();
    // The signature is checked before extraction because the reads below assume exactly two
    // booleans followed by a string map.
    if (result.currentSignature() != QLatin1String("(bba{ss})"))
        co_return unavailable(QStringLiteral("polkit gave an unreadable answer"));
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> resultDetails;
    result.beginStructure();
    result >> authorized >> challenge;
    result.beginMap();
    while (!result.atEnd()) {
        QString key;
        QString value;
        result.beginMapEntry();
        result >> key >> value;
        result.endMapEntry();
        resultDetails.insert(key, value);
    }
    result.endMap();
    result.endStructure();

    // The order of these tests matters. A reply with authorized false, challenge true and
    // polkit.dismissed "true" gives failed, because the user closed a prompt; testing challenge
    // first would report a missing agent instead.
    if (authorized)
        co_return OwnerCheckResult{OwnerCheckResult::Kind::passed, std::nullopt};
    if (resultDetails.value(QStringLiteral("polkit.dismissed")) == QLatin1String("true"))
        co_return failed(QStringLiteral("The authentication request was dismissed."));
    if (challenge)
        co_return unavailable(QStringLiteral("no authentication agent is running"));
    co_return failed(QStringLiteral("This account is not allowed to reveal stored keys."));
}

} // namespace quorvanta
