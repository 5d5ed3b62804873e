/*
 * Checks the zoom rules as plain arithmetic first, then as they are stored and applied. The
 * allowed zooms are the tenths from 0.8 to 2.0, and the expected values are compared exactly, not
 * within a tolerance. The stored part runs on a settings file in a temporary directory and resets
 * the process-wide scale after each test.
 */
#include "core/SettingsStore.h"
#include "state/UiScale.h"
#include "state/ZoomSteps.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

using namespace quorvanta;

namespace {

// The allowed zoom k × 0.1 exactly as the rule computes it (1.2 is held as 12 × 0.1).
double tenths(int k)
{
    // 12 * 0.1 is a slightly larger double than the literal 1.2, so an exact comparison with the
    // literal would fail.
    return k * 0.1;
}

TEST(ZoomSteps, ClampRoundsToTenthsBetweenTheLimits)
{
    // NaN falls to the smallest zoom. Halves depend on the arithmetic: 0.95 / 0.1 comes out just
    // under 9.5 and gives 9 tenths, while 0.95 * 10 is 9.5 and would give 10.
    const std::pair<double, double> cases[] = {
        {0.5, tenths(8)}, {0.79, tenths(8)},  {std::nan(""), tenths(8)}, {0.85, tenths(9)},
        {0.95, tenths(9)}, {1.05, tenths(11)}, {1.15, tenths(11)},       {1.25, tenths(13)},
        {1.2, tenths(12)}, {2.0, tenths(20)},  {2.5, tenths(20)},        {1e300, tenths(20)},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ZoomSteps::zoomClamp(in), out) << in;
}

TEST(ZoomSteps, StepsAndTheirEnabling)
{
    EXPECT_EQ(ZoomSteps::zoomedIn(1.0), tenths(11));
    EXPECT_EQ(ZoomSteps::zoomedOut(1.0), tenths(9));
    EXPECT_FALSE(ZoomSteps::canResetZoom(1.0));
    EXPECT_TRUE(ZoomSteps::canResetZoom(1.1));

    EXPECT_FALSE(ZoomSteps::canZoomIn(2.0));
    EXPECT_TRUE(ZoomSteps::canZoomOut(2.0));
    EXPECT_FALSE(ZoomSteps::canZoomOut(0.8));
    EXPECT_TRUE(ZoomSteps::canZoomIn(0.8));

    // A step past either limit stays on the limit.
    EXPECT_EQ(ZoomSteps::zoomedIn(1.9), tenths(20));
    EXPECT_EQ(ZoomSteps::zoomedIn(2.0), tenths(20));
    EXPECT_EQ(ZoomSteps::zoomedOut(0.8), tenths(8));
}

TEST(ZoomSteps, TwelveStepsUpFromTheSmallestReachTheLargest)
{
    // From 8 to 20 tenths is 12 steps. The exact comparison at the end shows that no rounding
    // error builds up on the way.
    double z = ZoomSteps::minimum;
    int steps = 0;
    while (ZoomSteps::canZoomIn(z)) {
        z = ZoomSteps::zoomedIn(z);
        ++steps;
        // A step that lands on 1.2 (12 × 0.1) is the same zoom the rounding would give.
        EXPECT_FALSE(std::fabs(z - ZoomSteps::zoomClamp(z)) >= ZoomSteps::tolerance);
    }
    EXPECT_EQ(steps, 12);
    EXPECT_EQ(z, tenths(20));
}

class StoredZoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("zoom.ini")), QSettings::IniFormat);
    }
    void TearDown() override { UiScale::resetForTesting(); }

    // Declared before the store, so it is destroyed after it: the directory is removed only once
    // nothing uses the file in it.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
};

TEST_F(StoredZoom, ReadsTheStoredValueRoundedToTenths)
{
    // With nothing stored the zoom is 1.0, whereas a stored text that is no number gives the
    // smallest, 0.8. A number held as text is read as that number.
    EXPECT_EQ(UiScale::storedUIZoom(*settings), 1.0);
    const std::pair<QVariant, double> cases[] = {
        {0.79, tenths(8)},  {0.85, tenths(9)},  {0.95, tenths(9)},
        {1.05, tenths(11)}, {1.15, tenths(11)}, {1.25, tenths(13)},
        {2.5, tenths(20)},  {QStringLiteral("wide"), tenths(8)}, {QStringLiteral("1.3"), tenths(13)},
    };
    for (const auto &[stored, expected] : cases) {
        settings->setValue(QLatin1String(UiScale::settingsKey), stored);
        EXPECT_EQ(UiScale::storedUIZoom(*settings), expected) << stored.toString().toStdString();
    }
}

TEST_F(StoredZoom, AChangeScalesAtOnceButStoresTheClampedValue)
{
    UiScale::applyZoomChange(2.4, *settings);
    // The running scale takes 2.4 as given; only the stored value is held to the limit.
    EXPECT_EQ(UiScale::uiScale(), 2.4);
    EXPECT_EQ(settings->value(QLatin1String(UiScale::settingsKey)).toDouble(), 2.0);
    EXPECT_EQ(UiScale::storedUIZoom(*settings), tenths(20));

    UiScale::applyZoomChange(0.5, *settings);
    EXPECT_EQ(settings->value(QLatin1String(UiScale::settingsKey)).toDouble(), 0.8);
}

TEST_F(StoredZoom, LengthsRoundHalfAwayWhileFontSizesDoNot)
{
    UiScale::setForTesting(1.1);
    // 24 × 1.1 = 26.4 goes down to 26 and 16 × 1.1 = 17.6 up to 18, while scaledF keeps the
    // fraction.
    EXPECT_EQ(UiScale::scaled(24), 26);
    EXPECT_EQ(UiScale::scaled(16), 18);
    EXPECT_DOUBLE_EQ(UiScale::scaledF(11), 12.1);
    UiScale::setForTesting(1.3);
    EXPECT_EQ(UiScale::scaled(11), 14);
    EXPECT_DOUBLE_EQ(UiScale::scaledF(11), 14.3);
    UiScale::setForTesting(1.25);
    EXPECT_EQ(UiScale::scaled(2), 3);   // 2.5 rounds away from zero
}

} // namespace
