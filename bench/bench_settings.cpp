// bench-links: quorvanta_pages_settings quorvanta_state quorvanta_accounts
// The settings page, one case per pane: opened (built, shown and laid out) and revisited (hidden and shown
// again, as the root view keeps its pages; each showing reloads the pane's data, here without a core).

#include "lib/WidgetBenchMain.h"
#include "lib/BenchAppState.h"
#include "lib/PageTiming.h"
#include <accounts/AuthManager.h>
#include <accounts/InMemorySessionVault.h>
#include <pages/settings/SettingsPage.h>
#include <platform/UrlOpener.h>
#include <state/AppState.h>

#include <QApplication>
#include <QNetworkAccessManager>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quorvanta;

namespace {

class NoOpener final : public UrlOpener
{
public:
    bool open(const QUrl &) override { return true; }
};

// The state and a signed-out account session over the same throw-away defaults.
struct SettingsBench
{
    bench::BenchAppState state;
    std::shared_ptr<InMemorySessionVault> vault = std::make_shared<InMemorySessionVault>();
    QNetworkAccessManager network;
    NoOpener opener;
    std::unique_ptr<AuthManager> auth;

    explicit SettingsBench(SettingsPane pane)
    {
        AuthManager::Services services;
        services.vault = vault;
        services.settings = &state.defaults;
        services.network = &network;
        services.urlOpener = &opener;
        services.deployment.accountServer = QUrl(QStringLiteral("http://127.0.0.1:9"));
        auth = std::make_unique<AuthManager>(std::move(services));
        state.app->setSettingsPane(pane);
    }
};

SettingsPane paneOf(const benchmark::State &bench)
{
    return SettingsPanes::all().at(bench.range(0));
}

void settingsOpen(benchmark::State &bench)
{
    SettingsBench fixture(paneOf(bench));
    bench::timePageOpens(
        bench, {1100, 760}, [&] { return makeSettingsPage(*fixture.state.app, *fixture.auth, nullptr); },
        bench::settleWidget);
    bench.SetLabel(SettingsPanes::rawValue(paneOf(bench)).toStdString() + " pane; goal <= 100 ms");
}
BENCHMARK(settingsOpen)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void settingsRevisit(benchmark::State &bench)
{
    SettingsBench fixture(paneOf(bench));
    std::unique_ptr<QWidget> page(makeSettingsPage(*fixture.state.app, *fixture.auth, nullptr));
    page->resize(1100, 760);
    page->show();
    bench::settleWidget(*page);
    bench::timePageRevisits(bench, *page);
    bench.SetLabel(SettingsPanes::rawValue(paneOf(bench)).toStdString() + " pane; goal <= 50 ms");
}
BENCHMARK(settingsRevisit)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return quorvanta::bench::runWidgetBenchmarks(argc, argv);
}
