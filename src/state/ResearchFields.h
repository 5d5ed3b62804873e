/*
 * A plain holder of values for research: the list and detail answers, the run being followed, the
 * symbol search and the inputs still pending. It has no methods, so nothing here keeps related
 * fields in step; code that changes one has to update its companions itself.
 */
#pragma once

// The state's research fields (AppState::research()).

#include "ipo/ResearchMode.h"
#include "model/ResearchAdvanceResponse.h"
#include "model/ResearchInputsResponse.h"
#include "model/ResearchListResponse.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta {

struct ResearchFields
{
    // An empty optional means no answer is held, which is different from holding an answer with an
    // empty list.
    std::optional<ResearchListResponse> researchResponse;
    std::optional<ResearchListResponse> researchDetail;
    std::optional<QString> researchListError;
    std::optional<QString> researchRunSubject;
    int researchRunTurns = 0;
    std::optional<QString> researchRunError;
    bool researchRunWaiting = false;
    std::optional<QString> researchOpenSubject;
    ResearchMode researchMode = ResearchMode::stocks;
    QList<SymbolMatch> symbolResults;
    bool symbolSearchBusy = false;
    std::optional<QString> symbolSearchError;
    QString symbolSearchedQuery;
    std::optional<QString> researchOpenWarning;
    std::optional<QString> briefPromptSubject;
    QList<ResearchInput> pendingInputs;
    qint64 runTicket = 0;
};

} // namespace quorvanta
