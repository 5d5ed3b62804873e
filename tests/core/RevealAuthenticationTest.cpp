/*
 * Checks how the result of an owner check becomes the answer to a reveal: no text when the owner
 * passed, otherwise a message to show. A scripted authenticator hands out prepared results and
 * records the reason given with each request, so both the answer and the prompt can be compared
 * without a real system dialog.
 */
#include <core/RevealAuthentication.h>

#include <platform/ScriptedOwnerAuthenticator.h>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace quorvanta;
using CheckKind = OwnerCheckResult::Kind;

// g++ 12 at -O2 takes the optional reasons of this table for uninitialised (its known false positive with
// std::optional members, GCC bug 80635).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TEST(RevealAuthentication, Outcomes)
{
    struct Case
    {
        const char *name;
        OwnerCheckResult result;
        // Empty means the reveal may go ahead; a text means it was refused.
        std::optional<QString> message;
    };
    // An unavailable check puts its reason in brackets inside a fixed sentence, while a failed one
    // passes its reason on unchanged, or falls back to a cancellation text.
    const Case cases[] = {
        {"owner passed", {CheckKind::passed, std::nullopt}, std::nullopt},
        {"cannot authenticate, with the system's reason", {CheckKind::unavailable, "no authentication agent is running"},
         "This computer can't authenticate the reveal (no authentication agent is running). The key is still "
         "stored and still works."},
        {"cannot authenticate, no reason", {CheckKind::unavailable, std::nullopt},
         "This computer can't authenticate the reveal. The key is still stored and still works."},
        {"the system's own failure text", {CheckKind::failed, "The authentication request was dismissed."},
         "The authentication request was dismissed."},
        {"failure without a reason", {CheckKind::failed, std::nullopt}, "Authentication was cancelled."},
    };
    for (const auto &c : cases) {
        // A new authenticator for each row, so that its recorded reasons hold this row's request
        // alone.
        ScriptedOwnerAuthenticator authenticator({c.result});
        EXPECT_EQ(QCoro::waitFor(authenticateReveal(authenticator, "Reveal the Genka key")), c.message) << c.name;
        EXPECT_EQ(authenticator.reasons(), QStringList{"Reveal the Genka key"}) << c.name;
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(RevealAuthentication, EveryRevealAsksAgain)
{
    // Two different results in order: were the first pass remembered, the second call would return
    // no message and "two" would be missing from the reasons.
    ScriptedOwnerAuthenticator authenticator({{CheckKind::passed, std::nullopt}, {CheckKind::failed, "denied"}});
    EXPECT_EQ(QCoro::waitFor(authenticateReveal(authenticator, "one")), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(authenticateReveal(authenticator, "two")), std::optional<QString>("denied"));
    EXPECT_EQ(authenticator.reasons(), (QStringList{"one", "two"}));
}
