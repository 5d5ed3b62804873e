#pragma once

// The state's enums on their own, for the code that names a field or the connection without needing the whole
// state: AppState::Field, AppState::Conn and AppState::LLMHandOver are these.

#include <QtCore/qobjectdefs.h> // Q_NAMESPACE and Q_ENUM_NS without the whole of QObject

namespace quorvanta {

namespace StateEnums {
Q_NAMESPACE

enum class Conn { disconnected, connecting, connected, exhausted };
Q_ENUM_NS(Conn)

// Every tracked field, by concern.
enum class Field {
    // connection to the core
    connection, client, lastStateOK, bridgeStale, coreStderrTail, state, researchConcern, concernHistory,
    lastError, portfolioResearchPollTicks, pollTask, newsAutoTask,
    // set-up, navigation, panels
    needsSetup, selection, settingsPane, settingsNote, uiZoom, showPalette, showProfileOnboarding, voiceOpen, voiceController,
    settingsWriteFailure,
    // ChatGPT sign-in of the core
    codexUserCode, codexVerificationURL, codexSignInError, codexSignedIn,
    // chat
    transcript, lastReply, isThinking, chatTask, chatGeneration, historyLimit, hasMoreHistory, hydratingHistory,
    historyRead, chatBusy,
    // news
    newsState, newsByMarket, activeNewsMarket, newsBusy, newsRefreshing, newsLastRefresh, newsRefreshFailed,
    newsNextRefreshAt,
    // portfolio and markets
    portfolioSnapshot, portfolioBusy, portfolioSyncMessage, activityWarning, portfolioOverview, overviewBusy,
    overviewError, overviewInFlight, overviewAsOf, kiteLoginBusy, kiteLoginError,
    // research
    researchResponse, researchDetail, researchListError, researchRunSubject, researchRunTurns,
    researchRunError, researchRunWaiting, researchOpenSubject, researchMode, symbolResults, symbolSearchBusy,
    symbolSearchError, symbolSearchedQuery, researchOpenWarning, briefPromptSubject, pendingInputs, runTicket,
    // IPOs
    ipoList, ipoDiscovery, ipoCurrent, ipoCurrentBusy, ipoDetail, ipoOpenOfferingID, ipoListBusy,
    ipoSearchBusy, ipoDetailBusy, ipoMutationBusy, ipoError, ipoRunOfferingID, ipoRunTurns, ipoRunError,
    ipoRunWaiting, ipoRunTicket,
    // providers, profile, gateway
    capability, capabilityBusy, capabilityError, financialProfile, profileBusy, gateway, gatewayBusy,
};
Q_ENUM_NS(Field)

} // namespace StateEnums

using StateConn = StateEnums::Conn;
using StateField = StateEnums::Field;

// What became of the last LLM settings handed to the core: taken over by the running core, kept for its next
// start because none runs, or refused (the reason is in lastError).
enum class LLMHandOver { applied, noCore, failed };

} // namespace quorvanta
