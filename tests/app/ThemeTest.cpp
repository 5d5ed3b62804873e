/*
 * Checks what gives the application its look: colours in each mode, font faces and sizes, the
 * choice between light and dark, and the timing of animations. The mode is driven by a fake source
 * handed to a local Appearance or, for the static follow(), by ScopedDesktop. Zoom, palette and
 * registered fonts belong to the whole process, so a test that changes one puts it back before it
 * ends.
 */
#include "FakeAppearanceSource.h"
#include "support/TestPaths.h"

#include "app/kit/AppFonts.h"
#include "app/kit/Appearance.h"
#include "app/kit/AppearanceSource.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "state/UiScale.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantAnimation>

using namespace quorvanta;
using Mode = Appearance::Mode;

namespace {

QColor rgbF(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

struct ColorCase
{
    ThemeColor name;
    QColor light;
    QColor dark;
};

TEST(Theme, AdaptiveColoursHaveTheirLightAndDarkVariants)
{
    // Compared through rgba(), so at 8 bits a channel and with the alpha: 0.957 becomes 244. In
    // the last group inkFaint is inkMuted at an alpha of 0.55 and selection is accent at 0.1, so a
    // new value for either base colour changes two rows.
    const ColorCase cases[] = {
        {ThemeColor::canvas, rgbF(0.957, 0.965, 0.98), rgbF(0.055, 0.06, 0.09)},
        {ThemeColor::base, rgbF(1, 1, 1), rgbF(0, 0, 0)},
        {ThemeColor::surface, rgbF(1, 1, 1), rgbF(0.09, 0.1, 0.145)},
        {ThemeColor::hairline, rgbF(0, 0, 0, 0.1), rgbF(1, 1, 1, 0.08)},
        {ThemeColor::ink, rgbF(0.063, 0.075, 0.122), rgbF(0.94, 0.95, 0.98)},
        {ThemeColor::inkMuted, rgbF(0.416, 0.451, 0.533), rgbF(0.47, 0.51, 0.61)},
        {ThemeColor::accent, rgbF(0.227, 0.373, 0.737), rgbF(0.369, 0.549, 0.902)},
        {ThemeColor::down, rgbF(0.769, 0.239, 0.2), rgbF(1.0, 0.353, 0.302)},
        {ThemeColor::caution, rgbF(0.541, 0.392, 0.078), rgbF(0.961, 0.71, 0.239)},
        // Derived and fixed colours.
        {ThemeColor::ok, rgbF(0.055, 0.478, 0.322), rgbF(0.184, 0.749, 0.525)},
        {ThemeColor::inkFaint, rgbF(0.416, 0.451, 0.533, 0.55), rgbF(0.47, 0.51, 0.61, 0.55)},
        {ThemeColor::selection, rgbF(0.227, 0.373, 0.737, 0.1), rgbF(0.369, 0.549, 0.902, 0.1)},
        {ThemeColor::brand, rgbF(0.227, 0.373, 0.737), rgbF(0.227, 0.373, 0.737)},
        {ThemeColor::benchmark, rgbF(0.45, 0.5, 0.7), rgbF(0.45, 0.5, 0.7)},
    };
    for (const ColorCase &c : cases) {
        EXPECT_EQ(Theme::color(c.name, Mode::light).rgba(), c.light.rgba()) << int(c.name);
        EXPECT_EQ(Theme::color(c.name, Mode::dark).rgba(), c.dark.rgba()) << int(c.name);
    }
}

TEST(Theme, SecondNamesDrawExactlyTheirBaseColours)
{
    const std::pair<ThemeColor, ThemeColor> aliases[] = {
        {ThemeColor::ok, ThemeColor::up},         {ThemeColor::danger, ThemeColor::down},
        {ThemeColor::alert, ThemeColor::down},    {ThemeColor::warn, ThemeColor::caution},
        {ThemeColor::action, ThemeColor::accent}, {ThemeColor::selection, ThemeColor::accentSoft},
    };
    for (Mode mode : {Mode::light, Mode::dark}) {
        for (const auto &[alias, base] : aliases)
            EXPECT_EQ(Theme::color(alias, mode), Theme::color(base, mode)) << int(alias);
    }
}

TEST(Theme, FontRolesPickTheirFaceFromTheWeight)
{
    using R = Theme::FontRole;
    // The face is not simply the one nearest to the weight: for DemiBold, ui gives Medium, body
    // gives Regular and mono gives SemiBold, and display gives a lighter face for Black than for
    // Bold.
    const std::tuple<R, QFont::Weight, QString> cases[] = {
        {R::ui, QFont::DemiBold, QStringLiteral("BricolageGrotesque-Medium")},
        {R::ui, QFont::Bold, QStringLiteral("BricolageGrotesque-Bold")},
        {R::body, QFont::DemiBold, QStringLiteral("BricolageGrotesque-Regular")},
        {R::body, QFont::Medium, QStringLiteral("BricolageGrotesque-Medium")},
        {R::display, QFont::Bold, QStringLiteral("BricolageGrotesque-Bold")},
        {R::display, QFont::Black, QStringLiteral("BricolageGrotesque-SemiBold")},
        {R::heavy, QFont::Normal, QStringLiteral("BricolageGrotesque-ExtraBold")},
        {R::mono, QFont::DemiBold, QStringLiteral("JetBrainsMono-SemiBold")},
        {R::mono, QFont::Light, QStringLiteral("JetBrainsMono-Medium")},
    };
    for (const auto &[role, weight, face] : cases)
        EXPECT_EQ(Theme::faceName(role, weight), face);

    // The font carries the weight of the face picked, Medium, and not the DemiBold asked for.
    EXPECT_EQ(Theme::ui(12, QFont::DemiBold).weight(), QFont::Medium);
    EXPECT_EQ(Theme::mono(11, QFont::DemiBold).family(), QStringLiteral("JetBrains Mono"));
}

TEST(Theme, FontSizesFollowTheScaleUnrounded)
{
    UiScale::setForTesting(1.3);
    // 11 × 1.3 = 14.3: the font keeps the fraction, while scaled() rounds to a whole 14.
    EXPECT_DOUBLE_EQ(Theme::layoutPoints(Theme::ui(11)), 14.3);
    EXPECT_EQ(UiScale::scaled(11), 14);
    UiScale::setForTesting(1.0);
    EXPECT_DOUBLE_EQ(Theme::layoutPoints(Theme::display(20, QFont::Bold)), 20);
    // A layout point is a device-independent pixel, as the spacings are: at the standard 96 dpi a 20-point
    // title is 20 pixels high, not the 26.7 that 20 font points would give.
    QFont title = Theme::display(20, QFont::Bold);
    // 20 layout points are 20 × 72 / 96 = 15 font points; turning them back gives the 20 pixels.
    EXPECT_DOUBLE_EQ(title.pointSizeF() * 96.0 / 72.0, 20.0);
    UiScale::resetForTesting();
}

TEST(AppFonts, TheShippedFamiliesRegisterAndResolve)
{
    ASSERT_TRUE(AppFonts::fontsRegistered());
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Bricolage Grotesque")));
    EXPECT_TRUE(families.contains(QStringLiteral("JetBrains Mono")));
    // QFontInfo tells the family really used, so a silent fallback to another font shows here.
    EXPECT_EQ(QFontInfo(Theme::display(20, QFont::Bold)).family(), QStringLiteral("Bricolage Grotesque"));
    EXPECT_EQ(QFontInfo(Theme::mono(12)).family(), QStringLiteral("JetBrains Mono"));
}

TEST(AppFonts, OnlyLowerCaseTtfFilesRegister)
{
    // The faces registered here come from files that go with the temporary folder: a later test of the same
    // process would draw the application's family from a face whose file is gone (a fallback face on screen). So
    // every face goes, and the application's own come back, as the tests before this one had them.
    struct Forget
    {
        // A destructor rather than a last statement: a failed ASSERT returns from the test at
        // once, and the shared fonts must come back even then.
        ~Forget()
        {
            AppFonts::forgetForTesting();
            (void)AppFonts::fontsRegistered();
        }
    } forget;
    QTemporaryDir dir;
    const QString source = quorvanta::test::sourceDir() + QStringLiteral("/share/quorvanta/fonts/BricolageGrotesque_400Regular.ttf");
    // Both are copies of a valid font, so only the file name can be the reason they are refused.
    // Once A.ttf lies beside them, that one accepted file is enough for true.
    ASSERT_TRUE(QFile::copy(source, dir.filePath(QStringLiteral("B.TTF"))));
    ASSERT_TRUE(QFile::copy(source, dir.filePath(QStringLiteral("C.otf"))));
    EXPECT_FALSE(AppFonts::registerFrom(dir.path()));
    ASSERT_TRUE(QFile::copy(source, dir.filePath(QStringLiteral("A.ttf"))));
    EXPECT_TRUE(AppFonts::registerFrom(dir.path()));
    EXPECT_FALSE(AppFonts::registerFrom(dir.filePath(QStringLiteral("missing"))));
}

using quorvanta::testing::FakeAppearanceSource;

TEST(Appearance, DesktopPreferenceWinsOverThePalette)
{
    auto *source = new FakeAppearanceSource;
    Appearance appearance(source);
    QSignalSpy changed(&appearance, &Appearance::changed);

    const QPalette original = QApplication::palette();
    QPalette darkPalette = original;
    darkPalette.setColor(QPalette::Window, QColor(30, 30, 30));

    // The first value is the dark preference, the second the reduced-motion one; nullopt means the
    // desktop states nothing.
    source->set(true, std::nullopt);
    EXPECT_EQ(appearance.mode(), Mode::dark);
    source->set(false, std::nullopt);
    QApplication::setPalette(darkPalette);
    EXPECT_EQ(appearance.mode(), Mode::light);

    // No stated preference: the palette decides.
    source->set(std::nullopt, std::nullopt);
    EXPECT_EQ(appearance.mode(), Mode::dark);
    QApplication::setPalette(original);
    // The original palette depends on the machine, so the expected mode is worked out from it: a
    // window lightness below 128 counts as dark.
    EXPECT_EQ(appearance.mode(), QApplication::palette().color(QPalette::Window).lightness() < 128 ? Mode::dark : Mode::light);
    // The mode goes dark, light, dark and then to whatever the original palette gives; as that
    // last step may change nothing, the count is only a lower bound.
    EXPECT_GE(changed.count(), 3);
}

TEST(Appearance, FollowersRunNowAndOnEveryChangeWhileTheirOwnerLives)
{
    quorvanta::testing::ScopedDesktop desktop(false);
    auto owner = std::make_unique<QObject>();
    QStringList runs;
    Appearance::follow(owner.get(), [&] { runs << QStringLiteral("plain"); });
    Appearance::follow(owner.get(), [&] { runs << QStringLiteral("first"); }, QStringLiteral("colour"));
    EXPECT_EQ(runs, (QStringList{QStringLiteral("plain"), QStringLiteral("first")})) << "applied at once";

    // A second follower under the same key replaces the first; one under another key does not.
    runs.clear();
    Appearance::follow(owner.get(), [&] { runs << QStringLiteral("second"); }, QStringLiteral("colour"));
    Appearance::follow(owner.get(), [&] { runs << QStringLiteral("other"); }, QStringLiteral("fill"));
    // follow() runs its function at once, so those runs are dropped here and only the ones of the
    // mode change count.
    runs.clear();
    desktop.setDark(true);
    // Sorted, as the order among followers is not part of the check. "first" is absent since
    // "second" took its key, and "plain", given no key, is left alone.
    runs.sort();
    EXPECT_EQ(runs, (QStringList{QStringLiteral("other"), QStringLiteral("plain"), QStringLiteral("second")}));

    // Gone with their owner.
    owner.reset();
    runs.clear();
    desktop.setDark(false);
    EXPECT_TRUE(runs.isEmpty());
}

TEST(Appearance, ReducedMotionTurnsAnimationsIntoJumps)
{
    auto *source = new FakeAppearanceSource;
    Appearance appearance(source);
    EXPECT_TRUE(appearance.motionOK());
    source->set(std::nullopt, true);
    EXPECT_FALSE(appearance.motionOK());
    source->set(std::nullopt, false);
    EXPECT_TRUE(appearance.motionOK());

    QVariantAnimation pulse;
    pulse.setStartValue(0.0);
    pulse.setEndValue(1.0);
    Motion::configure(pulse, Theme::pulse(), true);
    // -1 is Qt's endless loop. One loop holds the way out and the way back, so the value is at its
    // start again when the loop repeats.
    EXPECT_EQ(pulse.loopCount(), -1);
    EXPECT_EQ(pulse.duration(), 2400);   // 1.2 s out and 1.2 s back

    QVariantAnimation still;
    Motion::configure(still, Theme::pulse(), false);
    // Without motion the animation has no length and one loop, so it lands on its end value and
    // stops instead of repeating without end.
    EXPECT_EQ(still.duration(), 0);
    EXPECT_EQ(still.loopCount(), 1);

    EXPECT_EQ(Theme::quick(), (MotionSpec{180, QEasingCurve::OutCubic, false}));
    EXPECT_EQ(Theme::smooth().durationMs, 220);
}

// The pulse eases each way on its own: it leaves 1.0 slowly, is halfway at the middle of the way out, slows into
// 0.45 and leaves it slowly again, and the way back mirrors the way out.
TEST(Motion, APulseEasesInAndOutEachWay)
{
    QVariantAnimation pulse;
    pulse.setStartValue(1.0);
    pulse.setEndValue(0.45);
    Motion::configure(pulse, Theme::pulse(), true);
    ASSERT_EQ(pulse.duration(), 2400);
    const QEasingCurve leg(Theme::pulse().curve);
    const auto valueAt = [&](int ms) {
        pulse.setCurrentTime(ms);
        return pulse.currentValue().toDouble();
    };
    struct Case
    {
        int ms;
        double wayOut; // how far along its way the value is: 0 at 1.0, 1 at 0.45
    };
    // The way out takes 1200 ms, so 300 ms is a progress of 0.25. On the way back progress counts
    // from the end: 2100 ms leaves 300, again 0.25. The last case is 2399, as 2400 is already time
    // 0 of the next loop.
    for (const Case &c : {Case{0, 0.0}, Case{150, leg.valueForProgress(0.125)}, Case{300, leg.valueForProgress(0.25)},
                          Case{600, 0.5}, Case{900, leg.valueForProgress(0.75)}, Case{1200, 1.0},
                          Case{1500, leg.valueForProgress(0.75)}, Case{1800, 0.5}, Case{2100, leg.valueForProgress(0.25)},
                          Case{2399, leg.valueForProgress(1.0 / 1200)}}) {
        // 0.55 is the span from 1.0 down to 0.45; halfway, at 600 ms, the value is 0.725.
        EXPECT_NEAR(valueAt(c.ms), 1.0 - 0.55 * c.wayOut, 1e-9) << "at " << c.ms << " ms";
    }
    // Both turns are gentle: 100 ms either side of each, the value has moved less than 0.005.
    EXPECT_LT(std::abs(valueAt(100) - 1.0), 0.005);
    // A straight line would move 0.55 × 100 / 1200, about 0.046, in this time, so the limit fails
    // for a pulse that turns sharply.
    EXPECT_LT(std::abs(valueAt(1100) - 0.45), 0.005);
    EXPECT_LT(std::abs(valueAt(1300) - 0.45), 0.005);
    EXPECT_LT(std::abs(valueAt(2300) - 1.0), 0.005);
}

} // namespace
