/*
 * Keeps one fixed, ordered list of provider ids and hands out a reference to it.
 */
#include "core/LlmProviderCatalog.h"

namespace quorvanta::LlmProviderCatalog {

const QStringList &ids()
{
    // Built on the first call, safely even when threads race for it. Changing an id here changes
    // the vault account name derived from it, so a key stored under the old name is no longer
    // found.
    static const QStringList list{
        QStringLiteral("codex"),   QStringLiteral("zai_coding"), QStringLiteral("kimi_coding"),
        QStringLiteral("openai"),  QStringLiteral("anthropic"),  QStringLiteral("gemini"),
        QStringLiteral("xai"),     QStringLiteral("deepseek"),   QStringLiteral("zai"),
        QStringLiteral("moonshot"), QStringLiteral("minimax"),   QStringLiteral("qwen"),
        QStringLiteral("mistral"), QStringLiteral("openrouter"), QStringLiteral("groq"),
        QStringLiteral("cerebras"), QStringLiteral("together"),
    };
    return list;
}

} // namespace quorvanta::LlmProviderCatalog
