// The settings page: the pane it opens on, the picker and the tiles that switch panes, the spoken pane change,
// the tiles following the account session and the core, the loads each showing starts, and the page scrolling as
// one column so that a large zoom in a small window leaves the pane its room.
#include "SettingsTestSupport.h"
#include "support/Eventually.h"

#include "PageTestSupport.h"
#include "support/KeyboardWalk.h"
#include "support/Settle.h"
#include "core/AppEventLog.h"
#include "pages/settings/SettingsBlocks.h"
#include "pages/settings/SettingsPage.h"
#include "pages/settings/models/ModelsPane.h"
#include "app/kit/OverlayScrollArea.h"
#include "app/kit/SecretRow.h"
#include "support/PaintCounter.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLabel>
#include <QScrollBar>
#include <QPushButton>

using namespace quorvanta;
using namespace quorvanta::test;

namespace {

class SettingsPageTest : public SettingsFixture
{
protected:
    QWidget &page()
    {
        QWidget *p = makeSettingsPage(*state, *auth, nullptr);
        return keep(p, QSize(1000, 800));
    }
    SettingsView *view(QWidget &p) { return p.findChild<SettingsView *>(); }
    OverlayScrollArea *pageScroll(QWidget &p) { return p.findChild<OverlayScrollArea *>(QStringLiteral("pageScroll")); }
    static SettingsSurface *surfaceOf(QWidget *pane)
    {
        auto *surface = qobject_cast<SettingsSurface *>(pane);
        return surface ? surface : pane->findChild<SettingsSurface *>();
    }
    // Waits for the shown pane to be laid out in the page: its surface holds its whole column (it has nothing
    // of its own to scroll), and the page's range follows.
    static ::testing::AssertionResult paneLaidOut(SettingsSurface *surface)
    {
        // Read once the layouts are at rest: a pane laid out part way may still scroll.
        if (!layoutsSettled())
            return ::testing::AssertionFailure() << "the page never came to rest";
        QWidget *column = surface->columnWidget();
        if (surface->verticalScrollBar()->maximum() == 0
            && column->mapTo(surface->widget(), QPoint(0, column->height())).y() <= surface->height())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the pane scrolls " << surface->verticalScrollBar()->maximum()
                                             << " px on its own";
    }
    int paneLogLines() const
    {
        return int(state->eventLog().ring().filter(QStringLiteral("settings.pane")).size());
    }
};

TEST_F(SettingsPageTest, StoredPaneDecidesWhereThePageOpens)
{
    const std::pair<QVariant, SettingsPane> cases[] = {
        {QVariant(), SettingsPane::account},
        {QStringLiteral("keys"), SettingsPane::keys},
        {QStringLiteral("Keys"), SettingsPane::account},
        {QStringLiteral("billing"), SettingsPane::account},
        {QString(), SettingsPane::account},
    };
    for (const auto &[stored, expected] : cases) {
        defaults->clear();
        if (stored.isValid())
            defaults->setValue(QStringLiteral("quorvanta.settingsPane"), stored);
        settingsState();
        QWidget &p = page();
        EXPECT_EQ(view(p)->shownPane(), expected) << stored.toString().toStdString();
        EXPECT_TRUE(p.findChild<QPushButton *>(QStringLiteral("settings.picker.") + SettingsPanes::rawValue(expected))
                        ->isChecked());
        views.clear();
        awaitTask(state->shutdown());
        state.reset();
    }
}

TEST_F(SettingsPageTest, TilesAndPickerSwitchPanesAnnouncingEachRealChange)
{
    settingsState();
    QWidget &p = page();
    SettingsView *v = view(p);
    QPointer<QWidget> accountPane = v->pane();
    const int before = paneLogLines();

    QTest::mouseClick(v->tile(SettingsPane::support), Qt::LeftButton);
    EXPECT_EQ(v->shownPane(), SettingsPane::support);
    EXPECT_EQ(v->announcer()->lastAnnouncement(), QStringLiteral("Support"));
    EXPECT_EQ(defaults->value(QStringLiteral("quorvanta.settingsPane")).toString(), QStringLiteral("support"));
    EXPECT_EQ(paneLogLines(), before + 1);
    EXPECT_TRUE(test::eventually([&] { return accountPane.isNull(); })) << "the pane left is discarded";

    // The same tile again: nothing written, logged or announced.
    QPointer<QWidget> supportPane = v->pane();
    defaults->remove(QStringLiteral("quorvanta.settingsPane"));
    QTest::mouseClick(v->tile(SettingsPane::support), Qt::LeftButton);
    EXPECT_EQ(paneLogLines(), before + 1);
    EXPECT_FALSE(defaults->contains(QStringLiteral("quorvanta.settingsPane")));
    EXPECT_EQ(v->pane(), supportPane.data());

    QTest::mouseClick(p.findChild<QPushButton *>(QStringLiteral("settings.picker.keys")), Qt::LeftButton);
    EXPECT_EQ(v->shownPane(), SettingsPane::keys);
    EXPECT_EQ(v->announcer()->lastAnnouncement(), QStringLiteral("Keys"));

    // Set from elsewhere (voice mode opens Keys): the picker follows.
    QPointer<QWidget> keysPane = v->pane();
    state->setSettingsPane(SettingsPane::models);
    state->setSettingsPane(SettingsPane::keys);
    EXPECT_TRUE(p.findChild<QPushButton *>(QStringLiteral("settings.picker.keys"))->isChecked());
    EXPECT_NE(v->pane(), keysPane.data()) << "coming back builds the pane afresh";
    EXPECT_EQ(paneLogLines(), before + 4);
}

TEST_F(SettingsPageTest, TilesFollowTheSessionAndTheCore)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    QWidget &p = page();
    SettingsView *v = view(p);
    EXPECT_EQ(v->tile(SettingsPane::account)->value(), auth->displayName());
    EXPECT_EQ(v->tile(SettingsPane::account)->tone(), ThemeColor::ok);
    EXPECT_EQ(v->tile(SettingsPane::models)->value(), QStringLiteral("none"));
    EXPECT_EQ(v->tile(SettingsPane::models)->tone(), ThemeColor::danger);
    EXPECT_TRUE(test::eventually([&] { return v->tile(SettingsPane::keys)->value() == QStringLiteral("none stored"); }));
    EXPECT_EQ(v->tile(SettingsPane::support)->value(), QStringLiteral("offline"));

    ASSERT_TRUE(connect());
    EXPECT_TRUE(test::eventually([&] { return v->tile(SettingsPane::support)->value() == QStringLiteral("running"); }));
    EXPECT_EQ(v->tile(SettingsPane::support)->tone(), ThemeColor::ok);

    awaitTask(auth->signOut());
    EXPECT_EQ(v->tile(SettingsPane::account)->value(), QStringLiteral("signed out"));
    EXPECT_EQ(v->tile(SettingsPane::account)->tone(), ThemeColor::inkMuted);
}

// The Keys tile counts what the keyring holds. A keyring that answers late (its unlock prompt open, or a slow
// Secret Service) is waited for off the UI thread: the page paints meanwhile with the count unknown, and the count
// comes with the answer.
TEST_F(SettingsPageTest, KeysTileWaitsForALateKeyringWhileThePagePaints)
{
    settingsState();
    const QString service = QString::fromLatin1(KeychainVault::service);
    secrets->put(service, KeychainVault::providerAccount(KeychainVault::DataProvider::genka), "genka-key-1234567890");
    secrets->holdCalls(20s);
    QWidget &p = page();
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }))
        << "the keyring was asked on the UI thread";
    StatusTile *keys = view(p)->tile(SettingsPane::keys);
    EXPECT_TRUE(repaints(keys)) << "the page stopped painting";
    EXPECT_EQ(keys->value(), QStringLiteral("\u2026"));

    secrets->releaseCalls();
    EXPECT_TRUE(test::eventually([&] { return keys->value() == QStringLiteral("1 active"); }))
        << keys->value().toStdString();
    EXPECT_EQ(keys->tone(), ThemeColor::ok);
}

TEST_F(SettingsPageTest, EachShowingLoadsThePaneData)
{
    settingsState();
    ASSERT_TRUE(connect());
    const qsizetype before = core.requestLines().size();
    QWidget &p = page();
    EXPECT_EQ(view(p)->appearanceLoads(), 1);
    const auto sentSince = [&] { return core.requestLines().mid(before); };
    const auto firstOf = [&](const QString &line) { return sentSince().indexOf(line); };
    EXPECT_TRUE(test::eventually([&] { return firstOf(QStringLiteral("GET /portfolio/state")) >= 0; }));
    // One after the other, in this order.
    EXPECT_GE(firstOf(QStringLiteral("GET /news/state")), 0);
    EXPECT_LT(firstOf(QStringLiteral("GET /news/state")), firstOf(QStringLiteral("GET /profile")));
    EXPECT_LT(firstOf(QStringLiteral("GET /profile")), firstOf(QStringLiteral("GET /portfolio/state")));

    p.hide();
    p.show();
    EXPECT_EQ(view(p)->appearanceLoads(), 2);
}

// The window opens on Settings before the core has started: the panes' data is asked for as soon as the core runs,
// not at the page's next showing, and until then the profile card says it is loading, not that none is set.
TEST_F(SettingsPageTest, AShowingBeforeTheCoreLoadsThePaneDataOnceItRuns)
{
    settingsState();
    state->setSettingsPane(SettingsPane::preferences);
    QWidget &p = page();
    EXPECT_EQ(view(p)->appearanceLoads(), 1);
    EXPECT_TRUE(p.findChild<QLabel *>(QStringLiteral("profileLoadingText")));
    EXPECT_FALSE(p.findChild<QLabel *>(QStringLiteral("profileEmptyText")));

    ASSERT_TRUE(connect());
    EXPECT_TRUE(test::eventually([&] { return state->news().newsState.has_value(); }))
        << "the news state waited for the next showing";
    EXPECT_EQ(view(p)->appearanceLoads(), 2);
    EXPECT_EQ(countOf(QStringLiteral("GET /news/state")), 1);
    EXPECT_TRUE(test::eventually([&] { return !p.findChild<QLabel *>(QStringLiteral("profileLoadingText")); }));
}

// The window opens on Settings before the core, which then never comes up: the supervisor gives up. The profile
// card leaves its loading for the error and its Retry (not "No research profile set.", which would say there is
// none), and once the user restarts the core the profile is read and shown.
TEST_F(SettingsPageTest, AShowingBeforeACoreThatNeverComesUpSaysSoAndLoadsOnceACoreRuns)
{
    settingsState();
    state->setSettingsPane(SettingsPane::preferences);
    QWidget &p = page();
    // What the card shows, by the names of its parts (a replaced body is hidden and deleted later).
    const auto card = [&] {
        QStringList found;
        for (const QString &name : {QStringLiteral("profileLoadingText"), QStringLiteral("profileEmptyText"), QStringLiteral("profileErrorText")})
            for (QLabel *label : p.findChildren<QLabel *>(name))
                if (label->isVisibleTo(&p))
                    found << name;
        return found;
    };
    QApplication::processEvents();
    EXPECT_EQ(card(), QStringList{QStringLiteral("profileLoadingText")});

    ASSERT_TRUE(startCoreThatGivesUp());
    QApplication::processEvents();
    ASSERT_EQ(card(), QStringList{QStringLiteral("profileErrorText")});
    EXPECT_EQ(p.findChild<QLabel *>(QStringLiteral("profileErrorText"))->text(), QStringLiteral("The local core is not running."));
    auto *retry = p.findChild<QPushButton *>(QStringLiteral("profileRetryButton"));
    ASSERT_TRUE(retry);
    retry->click(); // nothing to ask: the error stays
    QApplication::processEvents();
    EXPECT_EQ(card(), QStringList{QStringLiteral("profileErrorText")});

    script({}); // the canned profile
    ASSERT_TRUE(restartCore());
    EXPECT_TRUE(test::eventually([&] { return state->providers().financialProfile.has_value(); }))
        << "the profile waited for the next showing";
    EXPECT_TRUE(test::eventually([&] { return card().isEmpty() && p.findChild<QWidget *>(QStringLiteral("editProfileButton")); }));
}

TEST_F(SettingsPageTest, EveryButtonHasAName)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    QWidget &p = page();
    for (SettingsPane pane : {SettingsPane::account, SettingsPane::support}) {
        state->setSettingsPane(pane);
        QApplication::processEvents();
        EXPECT_EQ(unnamedButtons(&p), QStringList()) << SettingsPanes::rawValue(pane).toStdString();
    }
}

// From the pane picker, Tab reaches every control of the page with each pane shown, top to bottom and left to
// right, and each control it lands on looks focused.
TEST_F(SettingsPageTest, TabWalksEachPaneInReadingOrderMarkingTheFocus)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    QWidget &p = page();
    for (SettingsPane pane : SettingsPanes::all()) {
        const QString raw = SettingsPanes::rawValue(pane);
        state->setSettingsPane(pane);
        QApplication::processEvents();
        ASSERT_TRUE(focusByKeyboard(p.findChild<QPushButton *>(QStringLiteral("settings.picker.") + raw)));
        EXPECT_TRUE(tabsThroughInReadingOrder(&p, raw));
    }
}

// Where things stand across the page: the title where the other pages have theirs (the column's side margin at
// the default window), and every pane in the tiles' column, with or without a scroll bar, at 100 % and 200 %.
TEST_F(SettingsPageTest, TheTitleAndEveryPaneLineUpWithTheColumn)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    for (const double zoom : {1.0, 2.0}) {
        UiScale::setForTesting(zoom);
        const int margin = UiScale::scaled(24);
        // The default window less the sidebar, and a short one that makes every pane scroll.
        for (const QSize size : {QSize(1110, 800), QSize(1110, 420)}) {
            const std::string where = "zoom " + std::to_string(zoom) + ", " + std::to_string(size.height()) + " high";
            QWidget *p = makeSettingsPage(*state, *auth, nullptr);
            keep(p, size);
            auto *title = p->findChild<QLabel *>(QStringLiteral("pageTitle"));
            ASSERT_TRUE(title);
            EXPECT_EQ(title->mapTo(p, QPoint(0, 0)).x(), margin) << where;
            QWidget *tiles = p->findChild<QWidget *>(QStringLiteral("settings.tiles"));
            const QRect tilesAt(tiles->mapTo(p, QPoint(0, 0)), tiles->size());
            int scrolling = 0;
            for (SettingsPane pane : SettingsPanes::all()) {
                const std::string name = where + ", " + SettingsPanes::rawValue(pane).toStdString();
                state->setSettingsPane(pane);
                QApplication::processEvents();
                SettingsSurface *surface = surfaceOf(view(*p)->pane());
                ASSERT_TRUE(surface) << name;
                EXPECT_TRUE(paneLaidOut(surface)) << name;
                QWidget *column = surface->columnWidget();
                const QRect columnAt(column->mapTo(p, QPoint(0, 0)), column->size());
                EXPECT_EQ(columnAt.left(), tilesAt.left()) << name;
                EXPECT_EQ(columnAt.width(), tilesAt.width()) << name;
                // The page scrolls as one, the pane with it.
                scrolling += pageScroll(*p)->overlayBar()->isVisible() ? 1 : 0;
            }
            if (size.height() < 500) {
                EXPECT_GE(scrolling, 3) << where << ": the short page should make most panes scroll";
            }
            views.clear();
        }
    }
    UiScale::setForTesting(1.0);
}

// At 200 % in the smallest window (the page's room there: 1040 × 680 less the sidebar and the menu bar, and the
// widest it gets with the narrowest sidebar) the title, the two rows of tabs and the tiles scroll away with the pane
// instead of holding two thirds of the page: the page scrolls as one, the pane scrolls nothing of its own, and at
// the page's end a pane taller than the page has all of its height. The keyboard brings what it focuses into view,
// down through the pane and back up to the tabs.
TEST_F(SettingsPageTest, AtTwiceTheSizeInTheSmallestWindowTheHeaderScrollsAwayWithThePane)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    UiScale::setForTesting(2.0);
    for (const QSize size : {QSize(794, 644), QSize(829, 644)}) {
        const int width = size.width();
        QWidget *p = makeSettingsPage(*state, *auth, nullptr);
        keep(p, size);
        OverlayScrollArea *scroll = pageScroll(*p);
        ASSERT_TRUE(scroll);
        QWidget *viewport = scroll->viewport();
        QScrollBar *bar = scroll->verticalScrollBar();
        QWidget *title = p->findChild<QLabel *>(QStringLiteral("pageTitle"));
        QWidget *tiles = p->findChild<QWidget *>(QStringLiteral("settings.tiles"));
        const auto placed = [&](QWidget *w) { return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()); };
        int tallPanes = 0;
        for (SettingsPane pane : SettingsPanes::all()) {
            const QString raw = SettingsPanes::rawValue(pane);
            const std::string name = std::to_string(width) + " wide, " + raw.toStdString();
            if (view(*p)->shownPane() != pane)
                bar->setValue(bar->maximum()); // down in the pane before
            state->setSettingsPane(pane);
            QWidget *shown = view(*p)->pane();
            SettingsSurface *surface = surfaceOf(shown);
            ASSERT_TRUE(surface) << name;
            QWidget *column = surface->columnWidget();
            EXPECT_TRUE(paneLaidOut(surface)) << name;
            EXPECT_FALSE(surface->overlayBar()->isVisible()) << name;

            // A pane opens at its top, wherever the page was scrolled to.
            EXPECT_GE(placed(shown).top(), 0) << name << ": the pane opened scrolled past its top";
            // At the top the page stands as it always has: the title first.
            bar->setValue(0);
            EXPECT_GE(placed(title).top(), 0) << name;
            // At the end, the pane has the page: all of its height, or all it needs.
            bar->setValue(bar->maximum());
            const int need = column->height() + 2 * UiScale::scaled(20);
            const int room = (placed(shown) & viewport->rect()).height();
            EXPECT_GE(room, std::min(viewport->height(), need))
                << name << ": the pane has " << room << " of " << viewport->height() << " px, needing " << need;
            if (need >= viewport->height()) {
                ++tallPanes;
                EXPECT_LE(placed(tiles).bottom(), 0) << name << ": the tiles stay in view over a pane taller than the page";
                EXPECT_EQ(room, viewport->height()) << name;
            }
            if (pane == SettingsPane::account && width == 794) {
                const QString out = testOutputDir();
                QDir().mkpath(out);
                p->grab().save(out + QStringLiteral("/settings-page-200-smallest-end.png"));
                bar->setValue(0);
                p->grab().save(out + QStringLiteral("/settings-page-200-smallest-top.png"));
            }

            // The keyboard: Tab from the tabs through the pane and round to the tabs again; each control it
            // lands on comes into view (all of it, where it fits), scrolling down through the pane and back up.
            bar->setValue(0);
            auto *tab = p->findChild<QPushButton *>(QStringLiteral("settings.picker.") + raw);
            ASSERT_TRUE(focusByKeyboard(tab)) << name;
            settleFocusChain(p);
            int paneStops = 0;
            int deepest = 0;
            for (int press = 0; press < 200; ++press) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget *at = QApplication::focusWidget();
                ASSERT_TRUE(at) << name;
                const auto inView = [&] {
                    const QRect r = placed(at);
                    return r.height() <= viewport->height() ? viewport->rect().contains(r) : r.intersects(viewport->rect());
                };
                EXPECT_TRUE(test::eventually(inView))
                    << name << ": " << focusName().toStdString() << " stays out of view at " << placed(at).top()
                    << " of " << viewport->height();
                deepest = std::max(deepest, bar->value());
                if (at == tab)
                    break;
                paneStops += shown->isAncestorOf(at) ? 1 : 0;
            }
            EXPECT_EQ(QApplication::focusWidget(), tab) << name << ": Tab never came round";
            EXPECT_GE(paneStops, 1) << name;
            if (need >= viewport->height()) {
                EXPECT_GT(deepest, 0) << name << ": Tab through a pane taller than the page never scrolled";
            }
        }
        EXPECT_GE(tallPanes, 3) << width << " wide: most panes should be taller than the page at this size";
        views.clear();
    }
    UiScale::setForTesting(1.0);
}

// What a screen reader meets on the page with each pane shown: every input and button has a name, no two
// controls that act differently share one, and the page and section titles are headings.
TEST_F(SettingsPageTest, AScreenReaderMeetsNamedControlsAndHeadings)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    ASSERT_TRUE(connect());
    QWidget &p = page();
    for (SettingsPane pane : SettingsPanes::all()) {
        const QString raw = SettingsPanes::rawValue(pane);
        state->setSettingsPane(pane);
        ASSERT_TRUE(quorvanta::test::layoutsSettled()) << raw.toStdString();
        const ScreenReaderView seen = screenReaderView(&p);
        EXPECT_EQ(seen.unnamed, QStringList()) << raw.toStdString();
        EXPECT_EQ(seen.repeated, QStringList()) << raw.toStdString();
        EXPECT_TRUE(seen.headings.contains(QStringLiteral("Settings"))) << raw.toStdString() << ": "
                                                                         << seen.headings.join(", ").toStdString();
        EXPECT_GE(seen.headings.size(), 2) << raw.toStdString() << ": no section title is a heading";
    }
}

// The user connects a provider, switches panes while the keyring's prompt is up, then cancels it: the outcome is
// told on the pane the user is on when it ends, and the Models pane holds it when the user comes back (it is the
// state's, not the pane's that asked).
TEST_F(SettingsPageTest, ASaveEndingInAnotherPaneIsToldThereAndKeptForItsOwn)
{
    settingsState();
    ASSERT_TRUE(handCoreClient());
    ASSERT_TRUE(awaitTask(state->refresh()));
    state->setSettingsPane(SettingsPane::models);
    QWidget &p = page();
    SettingsView *v = view(p);
    auto *models = qobject_cast<ModelsPane *>(v->pane());
    ASSERT_TRUE(models);
    ASSERT_TRUE(test::eventually([&] { return !models->row(QStringLiteral("anthropic"))->config().busy; }));
    auto *picker = child<QComboBox>(models, QStringLiteral("models.providerPicker"));
    picker->setCurrentIndex(picker->findData(QStringLiteral("zai_coding")));
    Q_EMIT picker->activated(picker->currentIndex());
    child<QLineEdit>(models, QStringLiteral("models.addingKey"))->setText(QStringLiteral("sk-zai-0123456789abcdef"));

    secrets->holdCalls(20s);
    QTest::mouseClick(child<QPushButton>(models, QStringLiteral("models.connect")), Qt::LeftButton);
    ASSERT_TRUE(test::eventually([&] { return secrets->heldCalls() == 1; }));
    state->setSettingsPane(SettingsPane::keys);
    ASSERT_EQ(v->shownPane(), SettingsPane::keys);
    EXPECT_FALSE(v->elsewhereNote()->isVisible());

    secrets->failNextCalls(1, SecretStoreError{SecretStoreError::Kind::locked, 2, {}});
    secrets->releaseCalls();
    const QString told = ProviderOption::lookup(QStringLiteral("zai_coding")).name
                         + QStringLiteral(" is active, but its key is only in the .env file: the keyring did not keep "
                                          "it. ")
                         + keyringLockedText();
    ASSERT_TRUE(test::eventually([&] { return v->elsewhereNote()->isVisible(); }))
        << "the outcome is told nowhere the user is";
    EXPECT_EQ(v->elsewhereNote()->text(), QStringLiteral("Models: ") + told);
    EXPECT_EQ(v->announcer()->lastAnnouncement(), QStringLiteral("Models: ") + told);

    state->setSettingsPane(SettingsPane::models);
    auto *back = qobject_cast<ModelsPane *>(v->pane());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->note(), told) << "the Models pane does not say why its provider has no key";
    EXPECT_FALSE(back->noteOK());
    EXPECT_TRUE(child<QLabel>(back, QStringLiteral("models.note"))->isVisible());
    EXPECT_FALSE(v->elsewhereNote()->isVisible()) << "told twice on the Models pane";
}

TEST_F(SettingsPageTest, Screenshots)
{
    settingsState();
    signIn(QStringLiteral("asha.rao@example.in"));
    for (SettingsPane pane : {SettingsPane::account, SettingsPane::support}) {
        state->setSettingsPane(pane);
        shootAround(QStringLiteral("settings-page-") + SettingsPanes::rawValue(pane),
                    [&] { return makeSettingsPage(*state, *auth, nullptr); });
    }
    // An outcome of the Models pane told on the Support pane, where the user went meanwhile.
    state->setSettingsPane(SettingsPane::support);
    shootAround(QStringLiteral("settings-page-elsewhere-note"), [&] {
        QWidget *p = makeSettingsPage(*state, *auth, nullptr);
        state->setSettingsNote({SettingsPane::models,
                                ProviderOption::lookup(QStringLiteral("zai_coding")).name
                                    + QStringLiteral(" is active, but its key is only in the .env file: the keyring "
                                                     "did not keep it. ")
                                    + keyringLockedText(),
                                false});
        return p;
    });
}

} // namespace
