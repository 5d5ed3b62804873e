// The user's own inputs for research, handed to the core and answered straight back to the sheet that asked:
// a research-input answer, a statements CSV, a macro sheet and a position-calculator computation. None of
// them changes the state; each gives the core's reply (an accepted or a refused one) or the failure.

#include "state/AppState.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace quorvanta {

namespace {

ControlError coreStarting()
{
    return BridgeError::transport(QStringLiteral("The local core is still starting."));
}

// The first value JSON cannot carry (NaN or an infinity), as a dotted path; none when all are finite.
std::optional<QString> nonFinitePath(const QJsonValue &value, const QString &path)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble()) ? std::nullopt : std::optional(path);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (auto bad = nonFinitePath(it.value(), path.isEmpty() ? it.key() : path + QLatin1Char('.') + it.key()))
                return bad;
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            if (auto bad = nonFinitePath(array.at(i), path + QLatin1Char('.') + QString::number(i)))
                return bad;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<std::expected<ResearchInputResolution, ControlError>> AppState::submitResearchInput(ResearchInputSubmit input)
{
    if (!m_client)
        co_return std::unexpected(coreStarting());
    const BridgeClient client = *m_client;
    auto call = client.submitResearchInput(input);
    co_return co_await std::move(call);
}

QCoro::Task<std::expected<StatementsIngestResult, ControlError>> AppState::ingestStatements(StatementsIngestRequest request)
{
    if (!m_client)
        co_return std::unexpected(coreStarting());
    const BridgeClient client = *m_client;
    auto call = client.ingestStatements(request);
    co_return co_await std::move(call);
}

QCoro::Task<std::expected<MacroSheetResult, ControlError>> AppState::submitMacroSheet(MacroSheetRequest request)
{
    if (!m_client)
        co_return std::unexpected(coreStarting());
    const BridgeClient client = *m_client;
    auto call = client.submitMacroSheet(request);
    co_return co_await std::move(call);
}

QCoro::Task<std::expected<PlanningResult, ControlError>> AppState::computePlanning(QString op, QJsonObject fields)
{
    if (!m_client)
        co_return std::unexpected(coreStarting());
    fields.insert(QStringLiteral("op"), op);
    // Qt would write a non-finite number as null; refuse it instead of sending a different figure.
    if (auto bad = nonFinitePath(fields, QString()))
        co_return std::unexpected(ControlError(EncodeError{*bad}));
    const BridgeClient client = *m_client;
    auto call = client.computePlanning(QJsonDocument(fields).toJson(QJsonDocument::Compact));
    co_return co_await std::move(call);
}

} // namespace quorvanta
