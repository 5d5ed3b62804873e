#pragma once

#include <QStringList>

namespace quorvanta {

// The ids of the LLM provider catalogue, in catalogue order. Each names the vault account
// "llm.<id>.api_key".
namespace LlmProviderCatalog {
const QStringList &ids();
}

} // namespace quorvanta
