// The desktop portal as the source of the appearance (each case may be the first of its process to connect to the
// portal's signal, which is where following it once failed): a stand-in portal service on the test's private session
// bus answers the Settings reads and sends SettingChanged, as the desktop does when the user switches between
// light and dark or turns animations off while the application runs.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"

#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/PortalAppearanceSource.h"
#include "app/kit/Theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QDir>
#include <QLockFile>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace quorvanta::testing {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kInterfaceNs = QStringLiteral("org.gnome.desktop.interface");

// The portal's Settings interface on its own bus connection: Read answers from a table (wrapping the value in
// one variant more than the signal, as the portal does), set() changes a value and sends SettingChanged.
// The portal's name is one per session bus, and ctest runs test processes side by side on one bus: each
// test that plays the portal holds this lock of the session for its whole run, so no two overlap.
class PortalTurn
{
public:
    PortalTurn()
        : m_lock(qEnvironmentVariable("XDG_RUNTIME_DIR", QDir::tempPath()) + QStringLiteral("/quorvanta-stand-in-portal.lock"))
    {
        m_lock.setStaleLockTime(0);
        m_held = m_lock.tryLock(120'000);
    }
    bool held() const { return m_held; }

private:
    QLockFile m_lock;
    bool m_held = false;
};

class StandInPortal final : public QDBusVirtualObject
{
public:
    StandInPortal()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-portal")))
    {
    }
    ~StandInPortal() override
    {
        m_bus.unregisterObject(kPath);
        m_bus.unregisterService(kService);
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-portal"));
    }

    bool start()
    {
        return m_bus.isConnected() && m_bus.registerVirtualObject(kPath, this) && m_bus.registerService(kService);
    }

    void preset(const QString &ns, const QString &key, const QVariant &value) { m_values[{ns, key}] = value; }

    void set(const QString &ns, const QString &key, const QVariant &value)
    {
        m_values[{ns, key}] = value;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

    // Reads from this test process only: other test processes on the same bus may start a window of their own
    // that asks the portal while this one plays it.
    int reads = 0;

    QString introspect(const QString &) const override
    {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.Settings\">"
            "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"v\" direction=\"out\"/></method>"
            "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kInterface || message.member() != QLatin1String("Read"))
            return false;
        if (message.service() == QDBusConnection::sessionBus().baseService())
            ++reads;
        const QList<QVariant> args = message.arguments();
        const auto it = m_values.find({args.value(0).toString(), args.value(1).toString()});
        if (it == m_values.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        const QVariant inner = QVariant::fromValue(QDBusVariant(it->second));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

private:
    QDBusConnection m_bus;
    std::map<std::pair<QString, QString>, QVariant> m_values;
};

} // namespace

TEST(PortalAppearance, FollowsTheDesktopsColourSchemeAndAnimationsWhileRunning)
{
    const PortalTurn turn;
    ASSERT_TRUE(turn.held());
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run inside scripts/with-test-session";
    StandInPortal portal;
    portal.preset(kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(2u)); // prefers light
    portal.preset(kInterfaceNs, QStringLiteral("enable-animations"), true);
    ASSERT_TRUE(portal.start());

    PortalAppearanceSource source;
    ASSERT_TRUE(test::eventually([&] { return source.prefersDark().has_value() && source.reduceMotion().has_value(); }));
    EXPECT_EQ(source.prefersDark(), false);
    EXPECT_EQ(source.reduceMotion(), false);
    QSignalSpy changed(&source, &AppearanceSource::changed);

    struct Step
    {
        QString ns;
        QString key;
        QVariant value;
        std::optional<bool> dark;
        std::optional<bool> reduce;
        bool reported;
    };
    const Step steps[] = {
        {kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(1u), true, false, true},    // to dark
        {kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(1u), true, false, false},   // no change
        {kInterfaceNs, QStringLiteral("enable-animations"), false, true, true, true},                 // motion off
        {kAppearance, QStringLiteral("accent-color"), QVariant::fromValue(3u), true, true, false},    // not ours
        {kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(0u), std::nullopt, true, true}, // none
        {kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(2u), false, true, true},    // to light
        {kInterfaceNs, QStringLiteral("enable-animations"), true, false, false, true},                // motion on
    };
    for (const Step &step : steps) {
        SCOPED_TRACE((step.ns + QLatin1Char(' ') + step.key + QLatin1Char('=') + step.value.toString()).toStdString());
        const qsizetype before = changed.count();
        portal.set(step.ns, step.key, step.value);
        if (step.reported) {
            ASSERT_TRUE(test::eventually([&] { return changed.count() > before; }));
        } else {
            // A signal that changes nothing is not reported: wait for a later one to pass it.
            portal.set(QStringLiteral("org.example.none"), QStringLiteral("ping"), 0);
            QTest::qWait(100); // a window in which the signal may not be reported
            EXPECT_EQ(changed.count(), before);
        }
        EXPECT_EQ(source.prefersDark(), step.dark);
        EXPECT_EQ(source.reduceMotion(), step.reduce);
    }
}

TEST(PortalAppearance, APortalThatStartsAfterTheApplicationIsStillFollowed)
{
    const PortalTurn turn;
    ASSERT_TRUE(turn.held());
    PortalAppearanceSource source; // no portal yet: both answers unknown
    QTest::qWait(100); // a window in which nothing may be known
    EXPECT_EQ(source.prefersDark(), std::nullopt);
    // The bus tells the application who owns the portal's name now: this process's connection hears of the new
    // owner once, for the source as for this watcher.
    QDBusServiceWatcher owner(kService, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&owner, &QDBusServiceWatcher::serviceRegistered);
    StandInPortal portal;
    ASSERT_TRUE(portal.start());
    ASSERT_TRUE(registered.count() > 0 || registered.wait(10000));
    QCoreApplication::sendPostedEvents();
    portal.set(kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(1u));
    EXPECT_TRUE(test::eventually([&] { return source.prefersDark() == true; }));
}

// The shared appearance's portal waits for the main window's first frame: until listenToDesktop() nothing is
// read, and from then on the desktop's answer decides.
TEST(PortalAppearance, ADeferredSourceAsksNothingUntilItListens)
{
    const PortalTurn turn;
    ASSERT_TRUE(turn.held());
    StandInPortal portal;
    portal.preset(kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(1u)); // prefers dark
    ASSERT_TRUE(portal.start());
    auto *source = new PortalAppearanceSource(nullptr, /*listenNow=*/false);
    Appearance::instance().setSource(source);
    QTest::qWait(100); // a window in which nothing may be read
    EXPECT_EQ(portal.reads, 0);
    EXPECT_EQ(source->prefersDark(), std::nullopt);

    Appearance::instance().listenToDesktop();
    Appearance::instance().listenToDesktop(); // a second call asks nothing more
    ASSERT_TRUE(test::eventually([&] { return source->prefersDark() == true; }));
    EXPECT_EQ(Appearance::instance().mode(), Appearance::Mode::dark);
    // Both answers have come; then a window in which no further read may be asked.
    ASSERT_TRUE(test::eventually([&] { return portal.reads >= 2; }));
    QTest::qWait(100);
    EXPECT_EQ(portal.reads, 2) << "the colour scheme and the animations, once each";

    Appearance::instance().setSource(new FakeAppearanceSource);
}

TEST(PortalAppearance, ASchemeChangeReachesTheApplicationsLookWhileRunning)
{
    const PortalTurn turn;
    ASSERT_TRUE(turn.held());
    StandInPortal portal;
    portal.preset(kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(2u));
    ASSERT_TRUE(portal.start());
    auto *source = new PortalAppearanceSource;
    Appearance::instance().setSource(source);
    AppStyle::install();
    ASSERT_TRUE(test::eventually([&] { return source->prefersDark() == false; }));
    EXPECT_EQ(Appearance::instance().mode(), Appearance::Mode::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(ThemeColor::canvas, Appearance::Mode::light));

    portal.set(kAppearance, QStringLiteral("color-scheme"), QVariant::fromValue(1u));
    EXPECT_TRUE(test::eventually([] { return Appearance::instance().mode() == Appearance::Mode::dark; }));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(ThemeColor::canvas, Appearance::Mode::dark));

    Appearance::instance().setSource(new FakeAppearanceSource);
}

} // namespace quorvanta::testing
