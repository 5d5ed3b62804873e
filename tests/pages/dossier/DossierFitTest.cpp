// What a new user meets on the dossier page: every text gets its room (stages collapsed and one open, the export
// sheet with its result) in light and dark at the smallest window and at 200 %, with pictures of each; Tab walks
// the page and the export sheet in reading order with a visible focus; the sheet grows with the zoom; the stage
// expanders say expanded or collapsed as their state; titles are headings; a long stage's findings are whole at once.

#include "DossierPageFixture.h"
#include "support/Eventually.h"
#include "support/KeyboardWalk.h"
#include "support/Settle.h"
#include "support/TestPaths.h"
#include "support/TextFit.h"

#include "app/FakeAppearanceSource.h"
#include "app/kit/AppFonts.h"
#include "app/kit/AppStyle.h"
#include "app/kit/Appearance.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/SheetSize.h"
#include "pages/dossier/ExportSheet.h"
#include "pages/dossier/FindingsRules.h"
#include "pages/dossier/FindingsView.h"
#include "pages/dossier/StageList.h"
#include "pages/research/ResearchPage.h"
#include "state/UiScale.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace quorvanta::test {
namespace {

using namespace Qt::StringLiterals;

class DossierFit : public DossierPageFixture
{
protected:
    void SetUp() override
    {
        DossierPageFixture::SetUp();
        (void)AppFonts::fontsRegistered();
        AppStyle::install();
    }

    void TearDown() override
    {
        UiScale::setForTesting(1.0);
        Appearance::instance().forceMode(std::nullopt);
        AppStyle::apply();
        DossierPageFixture::TearDown();
    }

    static void save(QWidget *widget, const QString &file)
    {
        quorvanta::test::settle();
        const QString out = quorvanta::test::testOutputDir();
        QDir().mkpath(out);
        EXPECT_TRUE(widget->grab().save(out + u'/' + file)) << file.toStdString();
    }

    // The whole column as it scrolls.
    void saveWhole(const QString &file)
    {
        auto *scroll = page->findChild<QScrollArea *>(u"dossier.scroll"_s);
        ASSERT_NE(scroll, nullptr);
        save(scroll->widget(), file);
    }

    // Runs `check` in light and dark, in the smallest window and at 200 %, with the look's name ("dark-200").
    template<class Check>
    static void inEveryLook(Check &&check)
    {
        for (const bool dark : {false, true}) {
            testing::ScopedDesktop desktop(false);
            desktop.setDark(dark);
            Appearance::instance().forceMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
            for (const bool large : {false, true}) {
                // The style after the zoom: its fonts and metrics are made for the zoom it finds.
                UiScale::setForTesting(large ? 2.0 : 1.0);
                AppStyle::apply();
                check(large, (dark ? u"dark-"_s : u"light-"_s) + (large ? u"200"_s : u"small"_s));
            }
        }
    }

    // The first stage of the shown dossier with findings.
    std::optional<QString> stageWithFindings() const
    {
        const ResearchListResponse *d = page->detail();
        if (!d || !d->stages)
            return std::nullopt;
        for (const ResearchStage &stage : *d->stages) {
            if (stage.findings_json && stage.findings_json->size() > 2)
                return stage.stage_key;
        }
        return std::nullopt;
    }
};

// The page area of the smallest main window, and a roomy one at 200 %.
constexpr QSize kSmallest{820, 680};
constexpr QSize kLarge{1280, 960};

TEST_F(DossierFit, NoTextIsCutOnThePageOrTheExportSheetLightAndDarkSmallestAnd200)
{
    ASSERT_TRUE(startDemoCore());
    inEveryLook([&](bool large, const QString &where) {
        DossierDetailView &p = openPage(u"INFY"_s, large ? kLarge : kSmallest);
        ASSERT_TRUE(waitLoaded());
        ASSERT_TRUE(test::eventually([&] { return p.pageState().valuation.phase
                                                  == DossierDetailView::Valuation::Phase::loaded; }));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_TRUE(noClippedText(page.get(), u"stages collapsed, "_s + where));
        saveWhole(u"dossier-fit-collapsed-"_s + where + u".png"_s);

        const std::optional<QString> open = stageWithFindings();
        ASSERT_TRUE(open.has_value());
        p.setExpandedStage(*open);
        ASSERT_TRUE(waitShown(u"dossier.findings"_s));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_TRUE(noClippedText(page.get(), u"one stage open, "_s + where));
        saveWhole(u"dossier-fit-expanded-"_s + where + u".png"_s);

        // The export sheet, before and after "Build PDF".
        p.openExportSheet();
        auto *sheet = page->findChild<ExportSheet *>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, kHungAfterMs));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        EXPECT_GE(sheet->width(), SheetSize::zoomedWidth(sheet, 480)) << where.toStdString();
        EXPECT_TRUE(noClippedText(sheet, u"export sheet, "_s + where));
        click(u"dossier.buildPdf"_s);
        ASSERT_TRUE(test::eventually([&] { return sheet->findChild<QLabel *>(u"dossier.exportPath"_s) != nullptr; }));
        auto *path = sheet->findChild<QLabel *>(u"dossier.exportPath"_s);
        EXPECT_EQ(path->text(), u"reports/INFY-r1.pdf"_s);
        // The result is shown by a queued call and laid out in the passes that follow; a loaded machine may
        // take a while over them, so the path is read once they have run.
        EXPECT_TRUE(test::eventually([&] { return path->isVisible() && path->height() >= path->fontMetrics().height(); }))
            << where.toStdString() << ": the path is " << path->height() << " px high, its line "
            << path->fontMetrics().height();
        EXPECT_TRUE(noClippedText(sheet, u"export sheet with its result, "_s + where));
        // A sheet this small never scrolls: nothing inside shows a scroll bar.
        for (QScrollBar *bar : sheet->findChildren<QScrollBar *>())
            EXPECT_FALSE(bar->isVisible()) << where.toStdString();
        save(sheet, u"dossier-export-"_s + where + u".png"_s);
        p.closeExportSheet();
        page.reset();
        QApplication::processEvents();
    });
}

// The verdict's scorecard and the audit's title row in a page of the smallest window at 200 % (the sidebar takes
// the rest) stack their parts: the meters under the conviction gauge, the chips and the quality chip's text on more
// lines, the model chip under the audit's title, so the column stays within the page. With the room (100 % in the
// smallest window, 200 % in a large one) they stay on one row as before.
TEST_F(DossierFit, ScorecardAndAuditStackOnlyInANarrowPage)
{
    ASSERT_TRUE(startDemoCore());
    struct Case
    {
        double zoom;
        QSize size;
        bool dark;
        bool oneRow;
        QString name;
    };
    const QSize narrow200{794, 680};
    const Case cases[] = {{1.0, kSmallest, false, true, u"light-100"_s},
                          {2.0, kLarge, false, true, u"light-200-roomy"_s},
                          {2.0, narrow200, false, false, u"light-200-narrow"_s},
                          {2.0, narrow200, true, false, u"dark-200-narrow"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        testing::ScopedDesktop desktop(false);
        desktop.setDark(c.dark);
        Appearance::instance().forceMode(c.dark ? Appearance::Mode::dark : Appearance::Mode::light);
        UiScale::setForTesting(c.zoom);
        AppStyle::apply();
        openPage(u"INFY"_s, c.size);
        ASSERT_TRUE(waitLoaded());
        ASSERT_TRUE(waitShown(u"dossier.auditModel"_s));
        ASSERT_TRUE(waitShown(u"dossier.qualityChip"_s));
        ASSERT_TRUE(quorvanta::test::layoutsSettled()); // the places below are read where the user meets them
        EXPECT_TRUE(noClippedText(page.get(), c.name));
        EXPECT_TRUE(nothingPastTheRightEdge(page.get(), c.name));

        // Where a part lies in the page.
        const auto place = [&](const QString &name) {
            auto *w = page->findChild<QWidget *>(name);
            return w ? QRect(w->mapTo(page.get(), QPoint(0, 0)), w->size()) : QRect();
        };
        const QRect gauge = place(u"dossier.gauge"_s);
        const QRect quality = place(u"dossier.quality"_s);
        const QRect heading = place(u"dossier.auditTitle"_s);
        const QRect model = place(u"dossier.auditModel"_s);
        auto *chip = page->findChild<QLabel *>(u"dossier.qualityChip"_s);
        if (c.oneRow) {
            EXPECT_GT(quality.left(), gauge.right()) << "the meters beside the gauge";
            EXPECT_LT(quality.top(), gauge.bottom());
            EXPECT_GT(model.left(), heading.right()) << "the model chip beside the audit's title";
            EXPECT_EQ(chip->height(), chip->sizeHint().height()) << "the quality chip on one line";
        } else {
            EXPECT_GT(quality.top(), gauge.bottom()) << "the meters under the gauge";
            EXPECT_GT(model.top(), heading.bottom()) << "the model chip under the audit's title";
            EXPECT_EQ(model.left(), heading.left());
            EXPECT_GT(chip->height(), chip->sizeHint().height()) << "the quality chip's text wraps";
        }
        saveWhole(u"dossier-fit-scorecard-"_s + c.name + u".png"_s);
        page.reset();
        QApplication::processEvents();
    }
}

TEST_F(DossierFit, ExportSheetGrowsWithTheZoomCappedAtTheScreen)
{
    ASSERT_TRUE(startDemoCore());
    struct Case
    {
        double zoom;
        int expected; // before the screen's cap
    };
    for (const Case &c : {Case{1.0, 480}, Case{1.5, 720}, Case{2.0, 960}, Case{8.0, 3840}}) {
        UiScale::setForTesting(c.zoom);
        openPage(u"INFY"_s, kSmallest);
        ASSERT_TRUE(waitLoaded());
        page->openExportSheet();
        auto *sheet = page->findChild<ExportSheet *>();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, kHungAfterMs));
        ASSERT_TRUE(quorvanta::test::layoutsSettled());
        const QSize room = SheetSize::screenRoom(sheet);
        const int expected = room.isEmpty() ? c.expected : std::min(c.expected, room.width());
        EXPECT_EQ(sheet->width(), expected) << "zoom " << c.zoom;
        if (!room.isEmpty()) {
            EXPECT_LE(sheet->height(), room.height()) << "zoom " << c.zoom;
        }
        page->closeExportSheet();
        page.reset();
    }
}

TEST_F(DossierFit, TabWalksThePageInReadingOrderCollapsedAndWithAStageOpen)
{
    ASSERT_TRUE(startDemoCore());
    // The focus ring must show on the dark surfaces and at 200 % as well.
    inEveryLook([&](bool large, const QString &look) {
        const QString where = u", "_s + look;
        DossierDetailView &p = openPage(u"INFY"_s, large ? kLarge : kSmallest);
        ASSERT_TRUE(waitLoaded());
        ASSERT_TRUE(test::eventually([&] { return p.pageState().valuation.phase
                                                  == DossierDetailView::Valuation::Phase::loaded; }));
        QAbstractButton *audit = shown<QAbstractButton>(u"dossier.audit"_s);
        ASSERT_NE(audit, nullptr);
        ASSERT_TRUE(focusByKeyboard(audit));
        EXPECT_TRUE(tabsThroughInReadingOrder(page.get(), u"stages collapsed"_s + where));
        // No scroll area is a stop of its own.
        for (QScrollArea *area : page->findChildren<QScrollArea *>())
            EXPECT_FALSE(area->focusPolicy() & Qt::TabFocus) << area->objectName().toStdString();

        const std::optional<QString> open = stageWithFindings();
        ASSERT_TRUE(open.has_value());
        p.setExpandedStage(*open);
        ASSERT_TRUE(waitShown(u"dossier.findings"_s));
        ASSERT_TRUE(focusByKeyboard(audit));
        EXPECT_TRUE(tabsThroughInReadingOrder(page.get(), u"one stage open"_s + where));
        page.reset();
        QApplication::processEvents();
    });
}

TEST_F(DossierFit, ExportSheetFromTheKeyboardAndFocusBackOnExport)
{
    ASSERT_TRUE(startDemoCore());
    openPage(u"INFY"_s, kSmallest);
    ASSERT_TRUE(waitLoaded());
    SheetTrip trip;
    trip.opener = shown<QAbstractButton>(u"dossier.export"_s);
    trip.sheet = [&]() -> QWidget * { return page->findChild<ExportSheet *>(); };
    trip.first = [](QWidget *sheet) -> QWidget * { return sheet->findChild<QCheckBox *>(u"dossier.deliverToggle"_s); };
    expectKeyboardSheetTrip(trip, u"export sheet"_s);
    EXPECT_FALSE(page->pageState().showExportSheet);
}

// The data sheets, Supply data, Statements and Macro, opened with a click, from the keyboard and by a screen
// reader's press action (which leaves the focus where it was, here on Export): Escape closes each, and the focus is
// back on the button that opened it.
TEST_F(DossierFit, DataSheetsGiveTheFocusBackToTheirOpenerHoweverOpened)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView::Options options;
    options.sheets = {makeBriefSheet, makeResearchInputsSheet, makeStatementsSheet, makeMacroSheet};
    openPage(u"TCS"_s, kSmallest, options);
    ASSERT_TRUE(waitLoaded());
    enum class Way { click, keyboard, pressAction };
    for (const char *name : {"dossier.supplyData", "dossier.statements", "dossier.macro"}) {
        for (const auto &[way, wayName] : {std::pair(Way::click, "click"), std::pair(Way::keyboard, "Space"),
                                           std::pair(Way::pressAction, "press action")}) {
            const std::string where = std::string(name) + ", " + wayName;
            SCOPED_TRACE(where);
            QAbstractButton *opener = shown<QAbstractButton>(QString::fromLatin1(name));
            QAbstractButton *elsewhere = shown<QAbstractButton>(u"dossier.export"_s);
            ASSERT_TRUE(opener && elsewhere);
            ASSERT_TRUE(focusByKeyboard(elsewhere));
            switch (way) {
            case Way::click:
                QTest::mouseClick(opener, Qt::LeftButton);
                break;
            case Way::keyboard:
                ASSERT_TRUE(focusByKeyboard(opener));
                QTest::keyClick(opener, Qt::Key_Space);
                break;
            case Way::pressAction:
                QAccessible::queryAccessibleInterface(opener)->actionInterface()->doAction(
                    QAccessibleActionInterface::pressAction());
                break;
            }
            QPointer<QDialog> sheet;
            ASSERT_TRUE(test::eventually(
                [&] {
                    for (QDialog *dialog : page->findChildren<QDialog *>()) {
                        if (dialog->isVisible())
                            sheet = dialog;
                    }
                    return sheet && QApplication::focusWidget() && QApplication::focusWidget()->window() == sheet;
                }))
                << "no sheet took the focus; it is on " << focusName().toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(test::eventually([&] { return !sheet || !sheet->isVisible(); })) << "Escape left it open";
            // The window manager hands activation back to the window under the sheet.
            page->activateWindow();
            QApplication::setActiveWindow(page.get());
            EXPECT_TRUE(test::eventually([&] { return QApplication::focusWidget() == opener; }))
                << "after closing, the focus is on " << focusName().toStdString();
            EXPECT_TRUE(test::eventually([&] { return !sheet; })) << "the closed sheet never went";
        }
    }
}

TEST_F(DossierFit, RestartConfirmationFromTheKeyboardGivesTheFocusBackToRestart)
{
    ASSERT_TRUE(startDemoCore());
    openPage(u"INFY"_s, kSmallest);
    ASSERT_TRUE(waitLoaded());
    SheetTrip trip;
    trip.opener = shown<QAbstractButton>(u"dossier.restart"_s);
    trip.sheet = [&]() -> QWidget * { return page->findChild<QMessageBox *>(u"dossier.restartConfirmation"_s); };
    trip.first = [](QWidget *sheet) -> QWidget * {
        return sheet->findChild<QAbstractButton *>(u"dossier.restartCancel"_s);
    };
    expectKeyboardSheetTrip(trip, u"restart confirmation"_s);
    EXPECT_EQ(countOf(u"POST /research/restart"_s), 0) << "Escape restarts nothing";
}

TEST_F(DossierFit, StageExpandersSayExpandedOrCollapsedAndTitlesAreHeadings)
{
    ASSERT_TRUE(startDemoCore());
    DossierDetailView &p = openPage(u"INFY"_s, kSmallest);
    ASSERT_TRUE(waitLoaded());
    const std::optional<QString> open = stageWithFindings();
    ASSERT_TRUE(open.has_value());
    auto *stages = page->findChild<StageList *>();
    ASSERT_NE(stages, nullptr);
    auto *toggle = stages->row(*open)->findChild<QToolButton *>(u"toggle"_s);
    ASSERT_NE(toggle, nullptr);
    const auto stateOf = [&] { return QAccessible::queryAccessibleInterface(toggle)->state(); };
    EXPECT_TRUE(stateOf().expandable);
    EXPECT_TRUE(stateOf().collapsed);
    EXPECT_FALSE(stateOf().expanded);

    // Pressed as an assistive technology would.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(toggle);
    ASSERT_NE(iface->actionInterface(), nullptr);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(test::eventually([&] { return p.pageState().expandedStage == open; }));
    ASSERT_TRUE(test::eventually([&] { return stateOf().expanded; }));
    EXPECT_FALSE(stateOf().collapsed);
    EXPECT_EQ(iface->text(QAccessible::Name), toggle->accessibleName());

    // The page title and the section titles.
    QStringList headings;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        if (label->isVisibleTo(page.get()) && HeadingRole::isHeading(label))
            headings << label->text();
    }
    for (const QString &title : {u"INFY"_s, u"Verdict"_s, u"Core valuation"_s, u"Stages"_s})
        EXPECT_TRUE(headings.contains(title)) << title.toStdString() << " in " << headings.join(u", ").toStdString();
    QLabel *title = shown<QLabel>(u"dossier.title"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->role(), QAccessible::Heading);

    // Two Retry buttons of one page say what they retry.
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (button->text() == u"Retry"_s) {
            EXPECT_NE(button->accessibleName(), u"Retry"_s) << button->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace quorvanta::test

namespace quorvanta::test {
namespace {

// A long stage's findings are whole once the view is laid out: every finding has its place, in their order, each
// below the one before and inside the view, so that the scroll range is final.
TEST(DossierLongFindings, ALongStageShowsEveryFindingInOrderAtOnce)
{
    QJsonObject doc;
    for (int i = 0; i < 400; ++i)
        doc.insert(QStringLiteral("note_%1").arg(i, 3, 10, QLatin1Char('0')),
                   QStringLiteral("Finding %1 about margins and the cycle, long enough to wrap onto a second line when "
                                  "the column is narrow.").arg(i));
    const QString json = QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact));
    const QList<FindingsItem> items = findingsItems(parseFindings(json), QStringLiteral("industry"));
    ASSERT_EQ(items.size(), 400);

    // In a scroll area, as on the page.
    QScrollArea area;
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *view = new FindingsView(QStringLiteral("industry"), json, content);
    column->addWidget(view);
    column->addStretch(1);
    area.setWidget(content);
    area.resize(700, 500);
    area.show();
    content->layout()->activate();

    int previousBottom = -1;
    for (const FindingsItem &item : items) {
        const std::optional<QRect> place = view->findingRect(item.key);
        ASSERT_TRUE(place.has_value()) << item.key.toStdString();
        EXPECT_GT(place->top(), previousBottom) << item.key.toStdString();
        EXPECT_GE(place->height(), view->fontMetrics().height()) << item.key.toStdString();
        previousBottom = place->bottom();
    }
    EXPECT_LE(previousBottom, view->height()) << "the view is as tall as its findings";
    EXPECT_GE(area.verticalScrollBar()->maximum() + area.viewport()->height(), view->y() + previousBottom)
        << "the scroll range reaches the last finding";
}

} // namespace
} // namespace quorvanta::test
