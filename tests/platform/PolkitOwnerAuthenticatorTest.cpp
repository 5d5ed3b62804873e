/*
 * Checks how replies and errors from polkit's CheckAuthorization become an owner check result, and
 * what the request itself carries. The first test needs no bus. The second runs a scripted
 * authority on a private connection to the session bus, sets its fields before each call and
 * compares the kind and reason that come back. The authority keeps the last message, which is then
 * taken apart argument by argument.
 */
#include <platform/PolkitOwnerAuthenticator.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace quorvanta;
using Kind = OwnerCheckResult::Kind;

namespace {

// Stands in for polkit's authority on the session bus and answers CheckAuthorization as scripted.
class FakeAuthority final : public QDBusVirtualObject
{
public:
    QString errorName;
    QString errorText;
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
    // Overwritten by every call, so after a run of cases it holds the request of the last one.
    QDBusMessage received;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        received = message;
        // A set error name wins: the flags and details are not sent at all.
        if (!errorName.isEmpty()) {
            connection.send(message.createErrorReply(errorName, errorText));
            return true;
        }
        QDBusArgument result;
        result.beginStructure();
        result << authorized << challenge;
        // The key and value types are given up front, so an empty map still has the signature
        // a{ss} and the whole reply is (bba{ss}).
        result.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
        for (auto it = details.cbegin(); it != details.cend(); ++it) {
            result.beginMapEntry();
            result << it.key() << it.value();
            result.endMapEntry();
        }
        result.endMap();
        result.endStructure();
        connection.send(message.createReply(QVariant::fromValue(result)));
        // True tells Qt the message was dealt with; on false Qt would send an error reply of its
        // own.
        return true;
    }
};

} // namespace

TEST(PolkitOwnerAuthenticator, NoBusMeansUnavailable)
{
    // No connection was ever opened under this name, so the object is a disconnected one and the
    // test runs without a bus.
    PolkitOwnerAuthenticator authenticator(QDBusConnection(QStringLiteral("never-connected")));
    const auto result = QCoro::waitFor(authenticator.authenticate("Reveal"));
    EXPECT_EQ(result.kind, Kind::unavailable);
    EXPECT_TRUE(result.reason.has_value());
}

TEST(PolkitOwnerAuthenticator, AnswersOfTheAuthority)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        GTEST_SKIP() << "no session bus; run the tests through scripts/with-test-session";

    PolkitOwnerAuthenticator authenticator(session);
    // Before any authority exists on the bus: the check cannot run.
    const auto missing = QCoro::waitFor(authenticator.authenticate("Reveal"));
    // The same authenticator is used again below, so this failure must not stick once the service
    // appears.
    EXPECT_EQ(missing.kind, Kind::unavailable);

    // A connection of its own gives the authority a different unique name from the caller's, as
    // with a real service.
    auto authorityBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-polkit"));
    FakeAuthority authority;
    ASSERT_TRUE(authorityBus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                                                   &authority));
    // The name is claimed after the object is registered, so whoever finds the service also finds
    // the object.
    ASSERT_TRUE(authorityBus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));

    struct Case
    {
        const char *name;
        bool authorized;
        bool challenge;
        QMap<QString, QString> details;
        QString errorName;
        OwnerCheckResult expected;
    };
    // Without an error, authorized decides first. Otherwise a dismissed detail means failed, a
    // challenge alone means unavailable, and neither means failed. Of the errors, Cancelled counts
    // as failed and Failed as unavailable, both with the error's text as the reason.
    const QList<Case> cases{
        {"authorized", true, false, {}, {}, {Kind::passed, std::nullopt}},
        {"dismissed", false, false, {{"polkit.dismissed", "true"}}, {},
         {Kind::failed, "The authentication request was dismissed."}},
        {"no agent to ask", false, true, {}, {}, {Kind::unavailable, "no authentication agent is running"}},
        {"refused", false, false, {}, {}, {Kind::failed, "This account is not allowed to reveal stored keys."}},
        {"action not installed", false, false, {}, "org.freedesktop.PolicyKit1.Error.Failed",
         {Kind::unavailable, "scripted error text"}},
        {"cancelled", false, false, {}, "org.freedesktop.PolicyKit1.Error.Cancelled",
         {Kind::failed, "scripted error text"}},
    };
    for (const auto &c : cases) {
        authority.authorized = c.authorized;
        authority.challenge = c.challenge;
        authority.details = c.details;
        authority.errorName = c.errorName;
        authority.errorText = "scripted error text";
        // waitFor spins an event loop, which lets the authority answer from this same thread while
        // the call is pending.
        const auto result = QCoro::waitFor(authenticator.authenticate("Reveal the Genka key"));
        EXPECT_EQ(result, c.expected) << c.name << ": " << result.reason.value_or("").toStdString();
    }

    // The request polkit receives: our own bus name as the subject, the action, interaction allowed.
    const QDBusMessage request = authority.received;
    EXPECT_EQ(request.member(), "CheckAuthorization");
    EXPECT_EQ(request.interface(), "org.freedesktop.PolicyKit1.Authority");
    // In order: the subject as a kind with its details, the action, a string map, the flags and a
    // closing string, hence five arguments.
    EXPECT_EQ(request.signature(), "(sa{sv})sa{ss}us");
    const QList<QVariant> args = request.arguments();
    ASSERT_EQ(args.size(), 5);
    // Qt leaves a structure undecoded in a QDBusArgument, so it is read by hand in the order it
    // was written.
    const auto subject = args[0].value<QDBusArgument>();
    QString subjectKind;
    QMap<QString, QVariant> subjectDetails;
    subject.beginStructure();
    subject >> subjectKind;
    subject.beginMap();
    while (!subject.atEnd()) {
        QString key;
        QDBusVariant value;
        subject.beginMapEntry();
        subject >> key >> value;
        subject.endMapEntry();
        subjectDetails.insert(key, value.variant());
    }
    subject.endMap();
    subject.endStructure();
    EXPECT_EQ(subjectKind, "system-bus-name");
    // Matches the connection handed to the authenticator, not the authority's own.
    EXPECT_EQ(subjectDetails.value("name").toString(), session.baseService());
    EXPECT_EQ(args[1].toString(), "in.quorvanta.reveal-key");
    EXPECT_EQ(args[3].toUInt(), 1u);

    authorityBus.unregisterService(QStringLiteral("org.freedesktop.PolicyKit1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-polkit"));
}
