// The typing row's concern line: it fades in and out over 0.2 s where motion is allowed and comes and goes at
// once otherwise; a new concern text replaces the old one in place; a line that fades out keeps its text until
// it has gone, and the row shrinks only then.

#include "app/FakeAppearanceSource.h"
#include "support/Eventually.h"

#include <pages/chat/ChatTranscriptModel.h>
#include <platform/Clock.h>

#include <QAbstractAnimation>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quorvanta;
using namespace quorvanta::testing;

namespace {

class ConcernFade : public ::testing::TestWithParam<bool>
{
};

QString shown(const ChatTranscriptModel &model)
{
    return model.data(model.index(model.typingRow()), ChatTranscriptModel::ConcernTextRole).toString();
}

double opacity(const ChatTranscriptModel &model)
{
    return model.data(model.index(model.typingRow()), ChatTranscriptModel::ConcernOpacityRole).toDouble();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Desktop, ConcernFade, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "MotionAllowed" : "ReducedMotion"; });

TEST_P(ConcernFade, TheConcernLineFadesInAndOut)
{
    const bool motion = GetParam();
    ScopedDesktop desktop(/*reduceMotion=*/!motion);
    ChatTranscriptModel model(Clock::system());
    QSignalSpy resized(&model, &ChatTranscriptModel::typingRowResized);
    model.setThinking(true, std::nullopt);
    EXPECT_EQ(shown(model), QString());
    EXPECT_EQ(opacity(model), 0.0);

    model.setThinking(true, QStringLiteral("Prices are 20 minutes old"));
    EXPECT_EQ(shown(model), QStringLiteral("Prices are 20 minutes old")) << "the line takes its room at once";
    EXPECT_EQ(resized.count(), 1);
    if (motion) {
        EXPECT_LT(opacity(model), 1.0);
        EXPECT_TRUE(test::eventually([&] { return opacity(model) == 1.0; }));
    }
    EXPECT_EQ(opacity(model), 1.0);

    // A new text replaces the old in place: no fade, no change of height.
    model.setThinking(true, QStringLiteral("Filing is a year old"));
    EXPECT_EQ(shown(model), QStringLiteral("Filing is a year old"));
    EXPECT_EQ(opacity(model), 1.0);
    EXPECT_EQ(resized.count(), 1);

    // The concern clears: the line fades out with its text, then leaves the row.
    model.setThinking(true, std::nullopt);
    EXPECT_EQ(model.data(model.index(model.typingRow()), Qt::DisplayRole).toString(),
              model.data(model.index(model.typingRow()), Qt::AccessibleTextRole).toString());
    if (motion) {
        EXPECT_EQ(shown(model), QStringLiteral("Filing is a year old"));
        EXPECT_GT(opacity(model), 0.0);
        EXPECT_EQ(resized.count(), 1);
        EXPECT_TRUE(test::eventually([&] { return shown(model).isEmpty(); }));
    }
    EXPECT_EQ(shown(model), QString());
    EXPECT_EQ(opacity(model), 0.0);
    EXPECT_EQ(resized.count(), 2);
}

TEST_P(ConcernFade, ATurnThatEndsMidFadeTakesTheLineWithIt)
{
    ScopedDesktop desktop(!GetParam());
    ChatTranscriptModel model(Clock::system());
    model.setThinking(true, QStringLiteral("stale"));
    model.setThinking(false, std::nullopt);
    EXPECT_EQ(model.typingRow(), -1);
    // Whatever fade the ended turn left has run out: it must not bring the old line back into the next turn.
    auto *fade = model.findChild<QAbstractAnimation *>();
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(test::eventually([&] { return fade->state() == QAbstractAnimation::Stopped; }));
    // A new turn starts clean.
    model.setThinking(true, std::nullopt);
    EXPECT_EQ(shown(model), QString());
    EXPECT_EQ(opacity(model), 0.0);
}
