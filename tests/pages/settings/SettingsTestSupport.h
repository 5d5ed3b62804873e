#pragma once

// What the settings page suites share: the state over the fake core with a recording link opener, an account
// session over the same user defaults, and screenshots of a view in light and dark, small and at 200 %.

#include "support/TestPaths.h"
#include "FakeAppearanceSource.h"
#include "StateFixture.h"

#include "accounts/AuthManager.h"
#include "accounts/InMemorySessionVault.h"
#include "app/kit/AppFonts.h"
#include "app/kit/AppStyle.h"
#include "state/UiScale.h"
#include "support/RecordingOpener.h"
#include "support/TextFit.h"

#include <platform/UrlOpener.h>

#include <QAccessible>
#include <QApplication>
#include <QMap>
#include <QNetworkAccessManager>
#include <QScrollArea>

#include <functional>

namespace quorvanta::test {

class SettingsFixture : public StateFixture
{
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        UiScale::setForTesting(1.0);
        (void)AppFonts::fontsRegistered();
        AppStyle::install();
    }

    void TearDown() override
    {
        secrets->releaseCalls();
        views.clear();
        QApplication::processEvents();
        StateFixture::TearDown();
        auth.reset();
        UiScale::setForTesting(1.0);
    }

    // The state with the recording opener, and the account session over the same defaults.
    AppState &settingsState()
    {
        AppState::Dependencies deps = stateDependencies();
        deps.urlOpener = &opener;
        AppState &s = makeState(std::move(deps));
        makeAuth();
        return s;
    }

    void makeAuth()
    {
        AuthManager::Services services;
        services.vault = sharedSessionVault;
        services.settings = defaults.get();
        services.network = &network;
        services.urlOpener = &opener;
        services.deployment.accountServer = accountServer;
        services.timing.accountServerTimeout = accountServerTimeout;
        if (state)
            services.keyringThread = state->sharedKeyringThread(); // as the application shares it
        auth = std::make_unique<AuthManager>(std::move(services));
    }

    // A stored session restored, as at start-up: signed in as `email` with Google.
    void signIn(const QString &email, const QString &token = QStringLiteral("session-token-5f1c9a7e22"))
    {
        defaults->setValue(QLatin1String(AuthManager::emailKey), email);
        defaults->setValue(QLatin1String(AuthManager::providerKey), QStringLiteral("google"));
        defaults->setValue(QLatin1String(AuthManager::connectedAtKey),
                           1772618400.0); // 4 Mar 2026
        sessionVault.items.insert(QLatin1String(AuthManager::sessionAccount), token);
        makeAuth();
        ASSERT_TRUE(awaitTask(auth->restore()));
        ASSERT_EQ(auth->phase(), AuthManager::Phase::SignedIn);
    }

    // Keeps a view alive for the test, shown at the given size.
    template<class V>
    V &keep(V *view, QSize size = {900, 760})
    {
        views.emplace_back(view);
        view->resize(size);
        view->show();
        QApplication::processEvents();
        return *view;
    }

    // A closed loopback port: the sign-out's server call fails at once, which the sign-out ignores.
    QUrl accountServer = QUrl(QStringLiteral("http://127.0.0.1:9"));
    std::chrono::milliseconds accountServerTimeout = std::chrono::seconds(2);
    std::shared_ptr<InMemorySessionVault> sharedSessionVault = std::make_shared<InMemorySessionVault>();
    InMemorySessionVault &sessionVault = *sharedSessionVault;
    QNetworkAccessManager network;
    RecordingOpener opener;
    std::unique_ptr<AuthManager> auth;
    std::vector<std::unique_ptr<QWidget>> views;
};

template<class W = QWidget>
W *child(const QObject *root, const QString &name)
{
    return root->findChild<W *>(name);
}

inline QString outputDir()
{
    const QString out = quorvanta::test::testOutputDir();
    QDir().mkpath(out);
    return out;
}

// A picture of the whole view (a scrolling pane shows all of its content).
inline void saveShot(QWidget &view, const QString &file)
{
    QApplication::processEvents();
    auto *area = qobject_cast<QScrollArea *>(&view);
    QWidget *content = area ? area->widget() : &view;
    EXPECT_TRUE(content->grab().save(outputDir() + QLatin1Char('/') + file)) << file.toStdString();
}

// Builds the view with `make` in light and dark, at the smallest page size and at 200 %, and saves each picture
// as "<name>-<light|dark>-<small|200>.png".
inline void shootAround(const QString &name, const std::function<QWidget *()> &make)
{
    for (const bool dark : {false, true}) {
        quorvanta::testing::ScopedDesktop desktop(false);
        desktop.setDark(dark);
        Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
        AppStyle::apply();
        for (const bool large : {false, true}) {
            UiScale::setForTesting(large ? 2.0 : 1.0);
            std::unique_ptr<QWidget> view(make());
            view->resize(large ? QSize(1280, 960) : QSize(640, 480));
            view->show();
            QApplication::processEvents();
            const QString shot = name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")) +
                                 (large ? QStringLiteral("-200") : QStringLiteral("-small"));
            saveShot(*view, shot + QStringLiteral(".png"));
            EXPECT_TRUE(noClippedText(view.get(), shot));
        }
        UiScale::setForTesting(1.0);
        Appearance::instance().forceMode(std::nullopt);
        AppStyle::apply();
    }
}

// The page as a screen reader walks it: controls without a name, names that more than one control carries, and
// the headings in reading order.
struct ScreenReaderView
{
    QStringList unnamed;
    QStringList repeated;
    QStringList headings;
};

inline ScreenReaderView screenReaderView(QWidget *root)
{
    ScreenReaderView out;
    QMap<QString, int> names;
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *iface, int depth) {
        if (!iface || depth > 80 || iface->state().invisible)
            return;
        const QAccessible::Role role = iface->role();
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString object = iface->object() ? iface->object()->objectName() : QStringLiteral("?");
        const bool input = role == QAccessible::EditableText || role == QAccessible::ComboBox || role == QAccessible::SpinBox;
        const bool button = role == QAccessible::Button || role == QAccessible::PushButton || role == QAccessible::CheckBox
                            || role == QAccessible::RadioButton;
        if ((input || button) && name.isEmpty())
            out.unnamed << object;
        if (button && !name.isEmpty())
            ++names[name];
        if (role == QAccessible::Heading)
            out.headings << name;
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() > 1)
            out.repeated << QStringLiteral("%1 \u00d7%2").arg(it.key()).arg(it.value());
    }
    return out;
}

} // namespace quorvanta::test
