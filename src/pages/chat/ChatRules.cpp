/*
 * Holds the chat page's fixed wording and works out its small decisions from the arguments alone,
 * keeping no state, so calls may come in any order. The send check goes through the same trimming
 * as the text to be sent, so the two agree on what counts as blank. A context report becomes an
 * optional fraction, which the bar width accepts directly, with no value drawn as an empty meter.
 */
#include "pages/chat/ChatRules.h"

#include "model/JsonReader.h"

#include <algorithm>
#include <cmath>

namespace quorvanta::ChatRules {

using namespace Qt::Literals::StringLiterals;

QString pageTitle() { return u"Chat"_s; }
QString pageSubtitle() { return u"Research questions about your holdings. Dossiers run on Research."_s; }
QString emptyTitle() { return u"Ask about your portfolio"_s; }
QString emptyMessage()
{
    return u"Holdings, allocation, market context, scenarios, uncertainty, and risk. Dossiers live on the Research "
           "tab. AI output is research-only."_s;
}
QString placeholder()
{
    return u"Ask about your portfolio — dossiers run on the Research tab. /clear starts a new session."_s;
}
QString busyBannerText() { return u"The core is still finishing the previous request — retry in a moment."_s; }
QString clearConfirmTitle() { return u"Clear chat history?"_s; }
QString clearConfirmMessage()
{
    return u"The durable transcript on this computer is deleted and the next turn starts a new session. Facts, "
           "flags and dossiers are untouched."_s;
}
QString thinkingName() { return u"Quorvanta is thinking"_s; }

QList<Suggestion> suggestions()
{
    return {{u"How is my portfolio allocated?"_s, u"chart.pie"_s},
            {u"Explain the current risk indicators"_s, u"checkmark.shield"_s}};
}

QString sendableText(const QString &draft)
{
    return draft.trimmed();
}

bool sendAllowed(const QString &draft)
{
    return !sendableText(draft).isEmpty();
}

std::optional<double> contextFill(const ContextHealth &context)
{
    // Rules out a zero or negative divisor before the division, and NaN, which std::clamp would
    // pass through.
    if (context.softBudget < 1 || !std::isfinite(context.totalEstimate))
        return std::nullopt;
    const double ratio = context.totalEstimate / double(context.softBudget);
    // An estimate of 1500 against a budget of 1000 gives 1.0, and a negative estimate gives 0.
    return std::clamp(ratio, 0.0, 1.0);
}

std::optional<double> contextFill(const std::optional<StatePayload> &state)
{
    if (!state || !state->context)
        return std::nullopt;
    return contextFill(*state->context);
}

QString tokenText(double totalEstimate, qint64 softBudget)
{
    const std::optional<qint64> estimate = truncatedInt64(totalEstimate);
    const QString left = estimate ? QString::number(*estimate) : u"—"_s;
    return left + u'/' + QString::number(softBudget) + u" tok"_s;
}

double fillWidth(double barWidth, std::optional<double> fill)
{
    // Written as a negation so that a NaN width also returns 0.
    if (!(barWidth > 0))
        return 0;
    double f = fill.value_or(0.0);
    if (!std::isfinite(f))
        f = 0;
    // The bar's own width is applied last, so the stub can't overrun a tiny bar: width 200 at 0.01
    // gives 2, raised to 4, while width 3 gives 3.
    return std::min(barWidth, std::max(barWidth * std::clamp(f, 0.0, 1.0), 4.0));
}

MeterTone meterTone(const ContextHealth &context)
{
    // The hard cap outranks compaction when both flags are set; meterTag tests in the same order,
    // so tone and tag agree.
    if (context.hardCapped)
        return MeterTone::down;
    if (context.compacted)
        return MeterTone::warn;
    return MeterTone::accent;
}

QString meterTag(const ContextHealth &context)
{
    if (context.hardCapped)
        return u"HARD CAP"_s;
    if (context.compacted)
        return u"compacted"_s;
    return {};
}

QString retryText(const QList<ChatTurn> &transcript)
{
    for (auto it = transcript.crbegin(); it != transcript.crend(); ++it) {
        if (it->role == ChatTurn::Role::user)
            return it->text;
    }
    return {};
}

QStringList shownConcerns(const QStringList &history)
{
    // Five concerns start at index 2; with two, the -1 is raised to 0 and both are kept.
    return history.mid(std::max<qsizetype>(0, history.size() - 3));
}

QString typingName(const std::optional<QString> &concern)
{
    // A concern that is present but empty is returned as it is.
    return concern ? *concern : thinkingName();
}

} // namespace quorvanta::ChatRules
