#pragma once

#include "control/BridgeError.h"
#include "control/CancelToken.h"
#include "control/ControlError.h"
#include "control/ControlOperation.h"
#include "control/ControlRequest.h"
#include "control/ControlSession.h"
#include "control/ReplyDecoder.h"
#include "core/CorePort.h"
#include "ipo/IPOCandidate.h"
#include "ipo/IPODiscoveryResponse.h"
#include "ipo/IPOListResponse.h"
#include "ipo/IPOStateResponse.h"
#include "model/ActivityResponse.h"
#include "model/CalibrationResponse.h"
#include "model/FinancialProfile.h"
#include "model/GatewayStatePayload.h"
#include "model/JsonReader.h"
#include "model/NewsStatePayload.h"
#include "model/PortfolioOverview.h"
#include "model/ResearchAdvanceResponse.h"
#include "model/ResearchInputsResponse.h"
#include "model/ResearchListResponse.h"
#include "model/StatePayload.h"
#include "model/StatementsIngestResult.h"
#include "model/ValuationResponse.h"
#include "model/JsonWriter.h"
#include "voice/VoiceBridgeError.h"
#include "voice/VoiceMessages.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <variant>

namespace quorvanta {

// The one-key acknowledgement of a few operations: {"ok": true}. "ok" is required and must be a boolean.
struct Resp
{
    bool ok = false;
    static Resp fromJson(const JsonReader &r) { return {r.object().required<bool>(QLatin1StringView("ok"))}; }
};

// The acknowledgement of "runtime.config"; the method itself reads the refusal's reason from the body.
struct Ack
{
    bool ok = false;
    static Ack fromJson(const JsonReader &r) { return {r.object().required<bool>(QLatin1StringView("ok"))}; }
};

// The shared empty body, "{}".
struct Bodyless
{
    void toJson(JsonObjectWriter &) const {}
};

// The reply of "planning.compute": its status (200 or 400) and the reply object as it came.
struct PlanningResult
{
    int status = 0;
    QJsonObject object;
};

// A reply other than 200 to a voice session create or turn, handed back as a value: the status and the
// error body when it decodes.
struct VoiceBridgeFailure
{
    int status = 0;
    std::optional<VoiceErrorBody> body;
};

// The failure of a voice session create or turn: refused by the core, or any failure of a control call.
using VoiceError = std::variant<VoiceBridgeError, ControlError>;

inline bool isCancellation(const VoiceError &error)
{
    const ControlError *e = std::get_if<ControlError>(&error);
    return e && e->isCancellation();
}

// The application's handle on one running core: its bearer token and loopback port. A plain value that holds
// no connection; every call goes through the process-wide pools of ControlSession. The token never appears
// in a URL, a log line or an error text.
class BridgeClient
{
public:
    template<class T>
    using Result = QCoro::Task<std::expected<T, ControlError>>;
    using Query = QMap<QString, QString>;

    // One block of runtime settings for the core: {"scope": ..., "values": {...}}.
    struct RuntimeConfigBlock
    {
        QString scope;
        QMap<QString, QString> values;
        void toJson(JsonObjectWriter &w) const;
        bool operator==(const RuntimeConfigBlock &) const = default;
    };

    BridgeClient(QString token, CorePort port);

    const QString &token() const { return m_token; }
    CorePort port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    QString base() const;

    // A copy whose every request is called off when the token fires; the error then is a cancellation.
    BridgeClient withCancel(CancelToken cancel) const;

    // Builds the request of an operation: URL from the table's path, the query (keys checked against the
    // table, sorted, names and values percent-encoded by us), the bearer header, the body with its JSON
    // content type, and the timeout (the table's unless given). Nothing is sent.
    std::expected<ControlRequest, BridgeError> makeRequest(ControlOperation operation, const Query &query = {},
                                                           std::optional<QByteArray> body = std::nullopt,
                                                           std::optional<double> timeout = std::nullopt) const;

    // Sends a built request and decodes a 200 reply as T. Any other status is BridgeError::fromStatus with
    // the error body's detail; a timeout is BridgeError::timeout naming the request's timeout; a transfer
    // failure or a cancellation passes through as PlatformError.
    template<class T>
    static Result<T> send(ControlRequest request)
    {
        return receive<T>(std::move(request), false);
    }

    template<class T>
    static std::expected<T, BridgeError> decode(const QByteArray &body)
    {
        auto value = decodeJson<T>(body);
        if (!value)
            return std::unexpected(BridgeError::decoding(BridgeError::describe(value.error())));
        return std::move(*value);
    }

    // decode<T> of a body already on this thread: on the decoder thread when it is large.
    template<class T>
    static QCoro::Task<std::expected<T, BridgeError>> decodeReply(QByteArray body)
    {
        return ReplyDecoder::run(std::move(body), [](const QByteArray &bytes) { return decode<T>(bytes); });
    }

    // The detail of an error body: "detail", else "error" as text, else "error"."detail", else
    // "error"."message"; a member of another JSON type counts as absent.
    static std::optional<QString> errorDetail(const QByteArray &body);

    // Encodes the body, sends it with the operation's own method and decodes a 200 reply.
    template<class Reply, JsonWritable Body>
    Result<Reply> post(ControlOperation operation, const Body &body,
                       std::optional<double> timeout = std::nullopt) const
    {
        return receive<Reply>(prepare(operation, {}, encodeJson(body), timeout), false);
    }

    // As post(), but a 400 reply carries a result too. Only for the operations whose table entry says so.
    template<class Reply, JsonWritable Body>
    Result<Reply> postAccepting400(ControlOperation operation, const Body &body) const
    {
        if (!operation.spec().accepts400Body) {
            Q_ASSERT_X(false, "BridgeClient::postAccepting400", "operation does not accept a 400 body");
            return receive<Reply>(std::unexpected(ControlError(BridgeError::badQuery(
                                      QString(operation.name()) + QStringLiteral(" does not accept a 400 reply body")))),
                                  true);
        }
        return receive<Reply>(prepare(operation, {}, encodeJson(body)), true);
    }

    // The decision brief filed with "research.briefSet"; every key is always written.
    struct Brief
    {
        QString researchQuestion;
        QString edgeSentence;
        QStringList falsifiers;
        void toJson(JsonObjectWriter &w) const;
    };

    // Reads.
    Result<StatePayload> state() const;
    Result<ChatHistoryResponse> chatHistory(qint64 limit) const;
    Result<GatewayStatePayload> gatewayState() const;
    Result<IPODiscoveryResponse> currentIPOs() const;
    Result<IPOListResponse> ipoList() const;
    Result<IPOStateResponse> ipoState(const QString &offeringId) const;
    Result<ChartPayload> marketChart(const ChartSubject &subject, qint64 rangeDays) const;
    Result<PriceLevels> priceLevels(const QString &symbol, const QString &exchange, const QString &venue,
                                    const QString &currency, qint64 recentDays) const;
    Result<SymbolSearchResponse> searchSymbols(const QString &query) const;
    Result<NewsStatePayload> newsState() const;
    Result<PlanningCatalog> planningCatalog() const;
    Result<ActivityResponse> portfolioActivity(qint64 limit, qint64 offset) const;
    Result<PortfolioOverview> portfolioOverview() const;
    Result<PortfolioSnapshot> portfolioState() const;
    Result<ProfileResponse> profile() const;
    Result<CapabilityResponse> providerCapability(bool force) const;
    Result<CalibrationResponse> researchCalibration() const;
    Result<ChecklistResponse> researchChecklist(const QString &subject) const;
    // "subject" and "status" are each sent only when given and not empty.
    Result<ResearchInputsResponse> researchInputs(const std::optional<QString> &subject,
                                                  const std::optional<QString> &status) const;
    // "subject" is sent whenever a subject is given, also when it is empty.
    Result<ResearchListResponse> researchState(const std::optional<QString> &subject) const;
    Result<ValuationResponse> researchValuation(const QString &subject) const;

    // Writes.
    Result<ChatResponse> sendChat(const ChatRequest &request) const;
    Result<StatementsIngestResult> ingestStatements(const StatementsIngestRequest &request) const;
    Result<GatewayReloadResponse> reloadGateway() const;
    Result<IPODiscoveryResponse> discoverIPO(const QString &query) const;
    // "candidate" is left out when none is given.
    Result<IPOStateResponse> openIPO(const QString &query, const std::optional<IPOCandidate> &candidate) const;
    Result<IPOStateResponse> refreshIPO(const QString &offeringId) const;
    Result<IPOStateResponse> restartIPO(const QString &offeringId) const;
    Result<CodexLoginResponse> startCodexLogin() const;
    Result<NewsGatherResult> gatherNews(const NewsGatherRequest &request) const;
    Result<PortfolioSyncResult> pushCredentials(const QMap<QString, QString> &credentials, bool replace,
                                                const QString &scope, const QStringList &remove) const;
    Result<PortfolioSyncResult> importCSV(const QString &csv, const QString &label) const;
    Result<PortfolioSyncResult> syncActivity(const QString &venue) const;
    Result<PortfolioSyncResult> syncBroker(const QString &venue) const;
    Result<ResearchAdvanceResponse> advanceResearch(const QString &subject, std::optional<qint64> dossierId) const;
    Result<ResearchAuditResponse> auditResearch(const QString &subject, bool force) const;
    Result<BriefSetResponse> setBrief(const QString &subject, const Brief &brief, bool overrideBrief) const;
    Result<FalsifierSuggestResponse> suggestFalsifiers(const QString &subject) const;
    Result<ResearchInputResolution> submitResearchInput(const ResearchInputSubmit &submission) const;
    Result<MacroSheetResult> submitMacroSheet(const MacroSheetRequest &request) const;
    Result<ResearchOpenResponse> openResearch(const QString &subject, const QString &exchange) const;
    Result<ResearchRedoStageResponse> redoStage(const QString &subject, const QString &stage) const;
    Result<ResearchReportResponse> researchReport(const QString &subject, bool deliver) const;
    Result<ResearchRestartResponse> restartResearch(const QString &subject) const;
    Result<ProfileSaveResponse> saveProfile(const FinancialProfile &profile) const;

    // "shutdown.request" with the caller's timeout; gives the reply's "ok".
    Result<bool> requestShutdown(double timeoutSeconds) const;

    // "planning.compute": the caller's bytes as they are; a 200 or 400 reply holding a JSON object gives its
    // status and the object.
    Result<PlanningResult> computePlanning(QByteArray body) const;

    // "runtime.config": "set" and "drop" are left out when empty. A reply whose "ok" is false is a failure
    // with the reply's error text when it has one.
    Result<void> updateRuntimeConfig(QList<RuntimeConfigBlock> set,
                                     QMap<QString, QStringList> drop) const;

    Result<bool> clearChatHistory() const;
    Result<bool> deleteProfile() const;
    Result<bool> setNewsFeed(QString url, bool enabled) const;

    // Voice session calls. Session create and turn report a refusal as VoiceBridgeError by its status alone;
    // receipts, abort and end fail like every other call.
    QCoro::Task<std::expected<VoiceSessionCreateResponse, VoiceError>> createVoiceSession() const;
    QCoro::Task<std::expected<VoiceTurnResponse, VoiceError>> voiceTurn(VoiceTurnRequest request) const;
    Result<VoiceReceiptResponse> sendActionReceipt(const QString &sessionId, const ActionReceipt &receipt) const;
    Result<VoiceAbortResponse> abortVoiceTurn(const QString &sessionId, const QString &turnId) const;
    Result<VoiceSessionEndResponse> endVoiceSession(const QString &sessionId) const;

    // A voice POST: the reply of a 200, or the failure value of any other status.
    template<class Reply, JsonWritable Body>
    Result<std::variant<Reply, VoiceBridgeFailure>> voicePost(ControlOperation operation, const Body &body) const
    {
        auto bytes = encodeJson(body);
        if (!bytes)
            return fail<std::variant<Reply, VoiceBridgeFailure>>(bytes.error());
        auto request = makeRequest(operation, {}, std::move(*bytes));
        if (!request)
            return fail<std::variant<Reply, VoiceBridgeFailure>>(request.error());
        return sendVoice<Reply>(std::move(*request));
    }

    // The coroutines here take their arguments by value and never build a temporary inside a co_await
    // expression (g++ 12 destroys such temporaries twice).

    // Fails at once with the given error, sending nothing.
    template<class T>
    static Result<T> fail(ControlError error)
    {
        co_return std::unexpected(std::move(error));
    }

    // A timeout of ours becomes BridgeError::timeout naming the request's timeout; everything else as it is.
    static ControlError sortFailure(ControlError error, double timeoutSeconds);

private:
    // The request of a call, or why there is none.
    using Prepared = std::expected<ControlRequest, ControlError>;
    // makeRequest with the encoded body, an encoding failure or a refused request as the call's error.
    Prepared prepare(ControlOperation operation, const Query &query,
                     std::optional<std::expected<QByteArray, EncodeError>> body = std::nullopt,
                     std::optional<double> timeout = std::nullopt) const;

    // A decoded reply of any type, and the decoder of one type. The transfer, the status check and the decode
    // away from the main thread are one coroutine for every reply type (receiveAny); only decodeAny<T> and the
    // small receive<T> are compiled per type.
    // (A struct, not the bare pointer: libstdc++ 12's std::expected of a shared_ptr fails to compile inside a
    // coroutine, whose handle it then tries to compare with.)
    struct AnyValue
    {
        std::shared_ptr<void> value;
    };
    using AnyReply = std::expected<AnyValue, BridgeError>;
    using AnyDecode = AnyReply (*)(const QByteArray &);

    template<class T>
    static AnyReply decodeAny(const QByteArray &body)
    {
        auto value = decode<T>(body);
        if (!value)
            return std::unexpected(std::move(value.error()));
        return AnyValue{std::make_shared<T>(std::move(*value))};
    }

    // Sends the request and decodes a 200 reply (and a 400 one when `accepts400`) with `decode`, on the network
    // thread, or on the decoder thread when it is large. Failures as send() describes.
    static QCoro::Task<std::expected<AnyValue, ControlError>> receiveAny(Prepared request,
                                                                                    bool accepts400,
                                                                                    AnyDecode decode);

    template<class T>
    static Result<T> receive(Prepared request, bool accepts400)
    {
        auto receiving = receiveAny(std::move(request), accepts400, &decodeAny<T>);
        auto value = co_await std::move(receiving);
        if (!value)
            co_return std::unexpected(std::move(value.error()));
        co_return std::move(*static_cast<T *>(value->value.get()));
    }

    template<class Reply>
    static Result<std::variant<Reply, VoiceBridgeFailure>> sendVoice(ControlRequest request)
    {
        using Out = std::variant<Reply, VoiceBridgeFailure>;
        const double timeout = request.timeout;
        auto settle = [timeout](ControlSession::Outcome raw) -> std::expected<Out, ControlError> {
            if (!raw)
                return std::unexpected(sortFailure(std::move(raw.error()), timeout));
            if (raw->status != 200) {
                auto body = decodeJson<VoiceErrorBody>(raw->body);
                return Out(VoiceBridgeFailure{raw->status, body ? std::optional(*body) : std::nullopt});
            }
            auto value = decode<Reply>(raw->body);
            if (!value)
                return std::unexpected(ControlError(std::move(value.error())));
            return Out(std::move(*value));
        };
        auto call = ControlSession::performAway<Out>(std::move(request), std::move(settle));
        co_return co_await std::move(call);
    }

    template<class T>
    Result<T> call(ControlOperation operation, const Query &query = {}) const
    {
        return receive<T>(prepare(operation, query), false);
    }

    QString m_token;
    CorePort m_port;
    CancelToken m_cancel;
};

} // namespace quorvanta
