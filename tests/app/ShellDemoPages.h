#pragma once

// The main window with the application's real pages over the demo core, for the tests that walk every page.

#include "FakeAppearanceSource.h"
#include "support/Eventually.h"
#include "ShellTestSupport.h"

#include "app/kit/AppStyle.h"

#include "app/shell/RootView.h"
#include "app/wiring/PageWiring.h"

#include <QPointer>
#include <QTest>

#include <optional>

namespace quorvanta::testing {

// The window with the real pages over the demo core, at `size` (none: the size it opens at on its screen), past
// its splash (check its gate after).
inline MainWindow &bootDemoPages(ShellHarness &shell, std::optional<QSize> size)
{
    shell.fakeCore->setScenario({{"demo", true}});
    MainWindow &window = shell.makeWindow(std::chrono::milliseconds(30), [&](MainWindow::Options &options) {
        wirePages(*shell.app, *shell.auth, options);
    });
    if (size)
        window.resize(*size);
    shell.boot();
    return window;
}

// The real pages in a signed-in window over the demo core, in the application's style with motion reduced, at
// `size`, past its splash (check its gate after): where the walks over every page start.
struct DemoWindow
{
    explicit DemoWindow(std::optional<QSize> size) : window(bootDemoPages(shell, size)) {}

    ScopedDesktop desktop{/*reduceMotion=*/true};
    bool styled = (AppStyle::install(), AppStyle::apply(), true);
    ShellHarness shell{/*setupDone=*/true, /*signedIn=*/true, ShellHarness::Core::fake};
    MainWindow &window;
};

// Sets the zoom and gives the root view the window shows at it: a new zoom builds the root view afresh, and the old
// one goes on a later turn of the loop. Null when the old one stays.
inline RootView *zoomTo(MainWindow &window, AppState &app, double zoom)
{
    QPointer<RootView> before = window.findChild<RootView *>();
    const int builds = window.gateBuilds();
    app.setUiZoom(zoom);
    if (window.gateBuilds() != builds && !QTest::qWaitFor([&] { return before.isNull(); }, quorvanta::test::kHungAfterMs))
        return nullptr;
    return window.findChild<RootView *>();
}

} // namespace quorvanta::testing
