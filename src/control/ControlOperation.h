#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace quorvanta {

// The HTTP method of a control operation; its text goes on the wire as it stands.
class ControlMethod
{
public:
    enum Value { GET, POST, PUT, DELETE };

    constexpr ControlMethod(Value value) : m_value(value) {}

    constexpr Value value() const { return m_value; }
    QLatin1StringView text() const;
    // Exactly "GET", "POST", "PUT" or "DELETE", letter case included; anything else gives none.
    static std::optional<ControlMethod> fromText(QStringView text);

    friend constexpr bool operator==(ControlMethod, ControlMethod) = default;

private:
    Value m_value;
};

size_t qHash(ControlMethod method, size_t seed = 0);

// One named operation of the core's control API. Nothing else in the application spells a path, a method
// or a timeout of that API: every request names one of these and the table below gives the rest.
class ControlOperation
{
public:
    enum Value {
        chatHistory,
        gatewayState,
        healthGet,
        ipoCurrent,
        ipoList,
        ipoState,
        marketChart,
        marketLevels,
        marketSearch,
        newsState,
        planningCatalog,
        portfolioActivity,
        portfolioOverview,
        portfolioState,
        profileGet,
        providersCapability,
        researchCalibration,
        researchChecklist,
        researchInputs,
        researchState,
        researchValuation,
        stateGet,
        chatSend,
        flagsSet,
        fundamentalsGather,
        fundamentalsStatements,
        gatewayReload,
        ipoDiscover,
        ipoOpen,
        ipoRefresh,
        ipoRestart,
        llmCodexLogin,
        newsFeedSet,
        newsGather,
        planningCompute,
        portfolioCredentials,
        portfolioSyncCsv,
        portfolioSyncActivity,
        portfolioSyncBroker,
        researchAdvance,
        researchAudit,
        researchBriefSet,
        researchBriefSuggest,
        researchInputSubmit,
        researchMacroSheet,
        researchOpen,
        researchRedoStage,
        researchReport,
        researchRestart,
        researchTripwireCheck,
        runtimeConfig,
        shutdownRequest,
        voiceAbort,
        voiceActionReceipt,
        voiceContext,
        voiceSessionCreate,
        voiceSessionEnd,
        voiceTurn,
        profileSave,
        chatHistoryClear,
        profileDelete,
    };

    struct Spec
    {
        ControlMethod method;
        QLatin1StringView path;   // begins with "/", no query, no host
        double timeout = 12;      // seconds
        QStringList query;        // allowed query keys, alphabetical
        bool accepts400Body = false;
        bool isHostOnly = false;  // carried for the record; requests are built like any other
    };

    constexpr ControlOperation(Value value) : m_value(value) {}

    constexpr Value value() const { return m_value; }
    const Spec &spec() const;
    // The dotted name, "research.advance".
    QLatin1StringView name() const;
    // Sent on the connection pool kept for calls that may run for minutes (chat, research runs), so that
    // they never hold up the state poll.
    bool isLong() const;

    friend constexpr bool operator==(ControlOperation, ControlOperation) = default;

private:
    Value m_value;
};

} // namespace quorvanta
