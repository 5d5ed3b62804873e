#include "app/kit/AppUpdateController.h"
#include "support/TestPaths.h"
#include "app/kit/Appearance.h"
#include "app/kit/BrandLogo.h"
#include "app/kit/Icons.h"
#include "app/kit/PaletteCommand.h"
#include "app/kit/ShareDir.h"
#include "app/kit/SignedFigures.h"
#include "state/NavItem.h"
#include "state/UiScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace quorvanta;

namespace {

// The symbol names the sources in a folder pass to the icon calls as literals ("globe", "eye.slash", …): every
// argument list of setSymbol, symbolText, Icons::get and Icons::pixmap up to the end of its statement. Names
// held in variables or tables are not found here; the tables are checked from their own lists.
QStringList symbolsNamedBy(const QString &folder)
{
    static const QRegularExpression call(
        QStringLiteral(R"re((?:setSymbol|symbolText|Icons::get|Icons::pixmap)\(([^;]*);)re"));
    static const QRegularExpression literal(QStringLiteral(R"re(QStringLiteral\("([^"]+)"\))re"));
    QStringList names;
    const QDir dir(folder);
    for (const QString &file : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(f.readAll());
        for (const QRegularExpressionMatch &m : call.globalMatch(source)) {
            for (const QRegularExpressionMatch &l : literal.globalMatch(m.captured(1)))
                names << l.captured(1);
        }
    }
    names.removeDuplicates();
    return names;
}

TEST(Icons, EverySymbolTheShellAsksForDraws)
{
    QStringList names{QStringLiteral("xmark.circle.fill"), QStringLiteral("building.columns"),
                      QStringLiteral("circle.hexagongrid.fill")};
    for (const PaletteCommand &c : PaletteCommand::standardCommands())
        names.append(c.icon);
    for (NavItem item : NavItems::all())
        names.append(NavItems::icon(item));
    // The arrows of every signed figure come from one kit rule.
    names << SignedFigures::arrowIcon(1) << SignedFigures::arrowIcon(-1);
    const QStringList named = symbolsNamedBy(quorvanta::test::sourceDir() + QStringLiteral("/src/app/shell"))
                              + symbolsNamedBy(quorvanta::test::sourceDir() + QStringLiteral("/src/app/kit"));
    // The scan finds what the views name, the sign-in button's globe among them.
    for (const char *expected : {"globe", "exclamationmark.triangle.fill", "checkmark.seal.fill", "eye.slash",
                                 "magnifyingglass", "shield.fill"})
        EXPECT_TRUE(named.contains(QString::fromLatin1(expected))) << expected;
    names << named;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Icons::path(name);
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_FALSE(Icons::get(name, Qt::black).isNull());
        const QImage drawn = Icons::pixmap(name, 24, Qt::black, 2.0).toImage();
        ASSERT_EQ(drawn.size(), QSize(48, 48));
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                inked += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 20);
    }
    EXPECT_TRUE(Icons::path(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(Icons::get(QStringLiteral("no.such.symbol"), Qt::red).isNull());
}

TEST(Icons, DrawsInTheColourAskedFor)
{
    const QImage image = Icons::pixmap(QStringLiteral("briefcase"), 48, QColor(255, 0, 0)).toImage();
    ASSERT_FALSE(image.isNull());
    int red = 0;
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255)
                (c.red() == 255 && c.green() == 0 && c.blue() == 0 ? red : other)++;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
}

namespace {

// The share of the icon's square that is drawn (alpha at least half).
double coverage(const QImage &image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) >= 128;
    return double(inked) / (image.width() * image.height());
}

} // namespace

TEST(Icons, FillSymbolsAreDrawnSolidWithTheirMarksCutOut)
{
    struct Case
    {
        const char *filled;
        const char *outline;
        QPointF cutOut; // a point of the inner mark (fractions of the square), clear in the solid form
    };
    // The cut-out points lie on the inner marks: the cross's centre, the check's bend, the exclamation mark's
    // stem, the chart line inside its circle.
    const Case cases[] = {
        {"xmark.circle.fill", "xmark.circle", {0.5, 0.5}},
        {"checkmark.circle.fill", "checkmark.circle", {11.0 / 24, 14.0 / 24}},
        {"checkmark.seal.fill", "checkmark.seal", {11.0 / 24, 14.0 / 24}},
        {"exclamationmark.triangle.fill", "exclamationmark.triangle", {0.5, 11.0 / 24}},
        {"shield.fill", "shield", {-1, -1}},
        {"circle.hexagongrid.fill", "circle.hexagongrid", {-1, -1}},
        {"chart.line.uptrend.xyaxis.circle.fill", "chart.line.uptrend.xyaxis", {0.5, 0.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filled);
        const QString filled = QString::fromLatin1(c.filled);
        EXPECT_TRUE(Icons::isFilled(filled));
        EXPECT_FALSE(Icons::isFilled(QString::fromLatin1(c.outline)));
        const QImage solid = Icons::pixmap(filled, 48, Qt::black).toImage();
        const QImage outline = Icons::pixmap(QString::fromLatin1(c.outline), 48, Qt::black).toImage();
        ASSERT_FALSE(solid.isNull());
        ASSERT_FALSE(outline.isNull());
        EXPECT_GT(coverage(solid), 0.35);
        EXPECT_GT(coverage(solid), 1.6 * coverage(outline)) << "the solid form is not distinct from the outline";
        if (c.cutOut.x() >= 0) {
            const QPoint at(int(c.cutOut.x() * 48), int(c.cutOut.y() * 48));
            EXPECT_LT(qAlpha(solid.pixel(at)), 64) << "the inner mark is not cut out of the fill";
            EXPECT_GT(qAlpha(outline.pixel(at)), 128) << "the test point misses the outline's mark";
        }
        // The solid form keeps the colour asked for, and its opacity.
        const QImage red = Icons::pixmap(filled, 48, QColor(255, 0, 0, 128)).toImage();
        const QColor centre = red.pixelColor(int(0.5 * 48), int(0.75 * 48));
        if (centre.alpha() > 0) {
            EXPECT_EQ(centre.red(), 255);
            EXPECT_NEAR(centre.alpha(), 128, 2);
        }
        EXPECT_FALSE(Icons::get(filled, Qt::black).isNull());
    }
}

// Icons are painted in every row of the long lists: each look is drawn once, and never read from its file while
// painting, until the appearance or the zoom changes.
TEST(Icons, EachLookIsDrawnOnceUntilTheAppearanceOrZoomChanges)
{
    const QString name = QStringLiteral("arrow.up.right");
    auto counts = [] { return Icons::cacheCountsForTesting(); };
    auto paintRows = [&](int rows, const QColor &color, qreal ratio) {
        QImage target(40, 40 * rows, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        for (int row = 0; row < rows; ++row)
            painter.drawPixmap(QRect(0, 40 * row, 9, 9), Icons::pixmap(name, 9, color, ratio));
    };
    const QColor green(0, 160, 80);
    paintRows(1, green, 1.0);
    const auto warm = counts();
    paintRows(50, green, 1.0);
    EXPECT_EQ(counts().renders, warm.renders) << "a row drew the icon again";
    EXPECT_EQ(counts().fileReads, warm.fileReads) << "painting read the icon file";

    // Each new size, colour (its opacity too) and pixel ratio is a look of its own, drawn once.
    struct Look
    {
        int size;
        QColor color;
        qreal ratio;
    };
    const Look looks[] = {{12, green, 1.0}, {9, QColor(200, 40, 40), 1.0}, {9, QColor(0, 160, 80, 100), 1.0}, {9, green, 2.0}};
    for (const Look &look : looks) {
        const auto before = counts();
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(Icons::pixmap(name, look.size, look.color, look.ratio).isNull());
        EXPECT_EQ(counts().renders, before.renders + 1);
        EXPECT_EQ(counts().fileReads, before.fileReads);
    }
    const QPixmap cached = Icons::pixmap(name, 9, green, 2.0);
    EXPECT_EQ(cached.devicePixelRatio(), 2.0);

    // The icon engine of a button paints from the same cache.
    const QIcon icon = Icons::get(name, green);
    const auto beforeIcon = counts();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    EXPECT_EQ(counts().renders, beforeIcon.renders + 1);

    // A change of appearance, and one of zoom, draw it (and read its file) anew.
    Appearance &appearance = Appearance::instance();
    const bool dark = appearance.isDark();
    const double zoom = UiScale::uiScale();
    const std::function<void()> changes[] = {
        [&] { appearance.forceMode(dark ? Appearance::Mode::light : Appearance::Mode::dark); },
        [&] { appearance.forceMode(std::nullopt); },
        [&] { UiScale::setForTesting(zoom + 0.5); },
        [&] { UiScale::setForTesting(zoom); },
    };
    for (const auto &change : changes) {
        paintRows(1, green, 1.0);
        const auto before = counts();
        change();
        paintRows(5, green, 1.0);
        EXPECT_EQ(counts().renders, before.renders + 1);
        EXPECT_EQ(counts().fileReads, before.fileReads + 1);
        EXPECT_GT(counts().clears, before.clears);
    }
    // What the cache gave is the picture a fresh drawing gives.
    EXPECT_EQ(Icons::pixmap(name, 9, green, 2.0).toImage(), cached.toImage());
}

TEST(BrandLogo, ThumbnailIsAtMost88PixelsShownAtHalfSize)
{
    QTemporaryDir dir;
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    QImage(880, 590, QImage::Format_RGB32).save(wide);
    const QString square = dir.filePath(QStringLiteral("square.png"));
    QImage(512, 512, QImage::Format_RGB32).save(square);
    const QString junk = dir.filePath(QStringLiteral("logo.png"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image");
    }

    const auto wideLogo = BrandLogo::loadThumbnail(wide);
    ASSERT_TRUE(wideLogo);
    EXPECT_EQ(wideLogo->deviceIndependentSize().toSize(), QSize(44, 29));
    const auto squareLogo = BrandLogo::loadThumbnail(square);
    ASSERT_TRUE(squareLogo);
    EXPECT_EQ(squareLogo->deviceIndependentSize().toSize(), QSize(44, 44));
    EXPECT_EQ(squareLogo->size(), QSize(88, 88));
    EXPECT_FALSE(BrandLogo::loadThumbnail(junk));
    EXPECT_FALSE(BrandLogo::loadThumbnail(dir.filePath(QStringLiteral("absent.svg"))));
}

TEST(BrandLogo, FallsBackToTheSymbolWithoutALogoFile)
{
    EXPECT_FALSE(BrandLogo::logo().isNull());   // the shipped logo
    QTemporaryDir dir;
    ShareDir::setOverride(dir.path());
    EXPECT_TRUE(BrandLogo::make().isNull());    // neither logo nor icon files
    ShareDir::setOverride(quorvanta::test::sourceDir() + QStringLiteral("/share/quorvanta"));
    EXPECT_FALSE(BrandLogo::make().isNull());
    ShareDir::setOverride({});
}

TEST(BrandLogo, RoundedFillsItsFrameAndCutsTheCornersAtThePixelRatio)
{
    QPixmap solid(40, 20); // not square: the picture is stretched to the frame, as a resizable image is
    solid.fill(Qt::red);
    struct Case
    {
        int side;
        qreal radius;
        qreal ratio;
    };
    for (const Case &c : {Case{26, 6, 1.0}, Case{18, 4, 2.0}, Case{44, 10, 1.5}}) {
        SCOPED_TRACE(c.side);
        const QPixmap rounded = BrandLogo::rounded(solid, QSize(c.side, c.side), c.radius, c.ratio);
        EXPECT_EQ(rounded.devicePixelRatio(), c.ratio);
        EXPECT_EQ(rounded.deviceIndependentSize().toSize(), QSize(c.side, c.side));
        const QImage image = rounded.toImage();
        const int last = image.width() - 1;
        const int mid = image.width() / 2;
        // The corners are cut away; the middle and the middles of the edges keep the picture.
        for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
        for (const QPoint inside : {QPoint(mid, mid), QPoint(0, mid), QPoint(mid, 0), QPoint(last, mid), QPoint(mid, last)})
            EXPECT_EQ(image.pixelColor(inside), QColor(Qt::red)) << inside.x() << "," << inside.y();
        // The cut is the radius deep: a point on the diagonal just inside the curve is kept.
        const int in = int(std::ceil(c.radius * c.ratio * 0.6));
        EXPECT_GT(qAlpha(image.pixel(in, in)), 0);
    }
    // The logo itself, as the views ask for it.
    const QPixmap sidebar = BrandLogo::rounded(26, 6, 2.0);
    EXPECT_EQ(sidebar.size(), QSize(52, 52));
    EXPECT_EQ(qAlpha(sidebar.toImage().pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(sidebar.toImage().pixel(26, 26)), 255);
}

TEST(AppUpdateController, ReadsTheInformationEntriesByType)
{
    struct Case
    {
        QVariantMap info;
        std::optional<QString> feed;
        bool key;
    };
    const Case cases[] = {
        {{}, std::nullopt, false},
        {{{QStringLiteral("SUFeedURL"), 42}}, std::nullopt, false},
        {{{QStringLiteral("SUFeedURL"), QStringList{QStringLiteral("a")}}}, std::nullopt, false},
        {{{QStringLiteral("SUFeedURL"), QStringLiteral("https://example.invalid/feed.xml")}},
         QStringLiteral("https://example.invalid/feed.xml"), false},
        {{{QStringLiteral("SUPublicEDKey"), QString()}}, std::nullopt, true},
    };
    for (const Case &c : cases) {
        AppUpdateController controller(c.info);
        EXPECT_EQ(controller.feedURL(), c.feed);
        EXPECT_EQ(controller.publicKeyPresent(), c.key);
        EXPECT_FALSE(controller.canCheckForUpdates());
        EXPECT_FALSE(controller.lastState().has_value());
    }
}

TEST(AppUpdateController, MarkingUnavailableNotifiesOnlyRealChanges)
{
    AppUpdateController controller;
    QSignalSpy can(&controller, &AppUpdateController::canCheckForUpdatesChanged);
    QSignalSpy state(&controller, &AppUpdateController::lastStateChanged);
    controller.markUnavailable();
    EXPECT_EQ(can.count(), 0);   // already false: a silent write
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(controller.lastState(), QStringLiteral("This build was compiled without the updater."));
    controller.markUnavailable();
    EXPECT_EQ(state.count(), 1);
    controller.setCanCheckForUpdates(true);
    EXPECT_EQ(can.count(), 1);
    EXPECT_EQ(&AppUpdateController::shared(), &AppUpdateController::shared());
}

} // namespace
