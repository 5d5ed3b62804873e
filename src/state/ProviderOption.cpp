#include "state/ProviderOption.h"

namespace quorvanta {

namespace {

const QString ellipsis = QString(QChar(0x2026));

ProviderOption codexEntry()
{
    return {QStringLiteral("codex"),
            QStringLiteral("ChatGPT (Codex subscription)"),
            QStringLiteral("https://chatgpt.com/backend-api/codex"),
            {QStringLiteral("gpt-5.6-luna"), QStringLiteral("gpt-5.6-terra"), QStringLiteral("gpt-5.6-sol"),
             QStringLiteral("gpt-5.5"), QStringLiteral("gpt-5.4"), QStringLiteral("gpt-5.4-mini"),
             QStringLiteral("gpt-5.3-codex")},
            QStringLiteral("gpt-5.6-luna"),
            QString(),
            QStringLiteral("https://chatgpt.com/codex")};
}

QList<ProviderOption> buildCatalog()
{
    const QStringList glm{QStringLiteral("glm-5.2"), QStringLiteral("glm-5.1"), QStringLiteral("glm-5"),
                          QStringLiteral("glm-5-turbo"), QStringLiteral("glm-4.7")};
    return {
        codexEntry(),
        {QStringLiteral("zai_coding"), QStringLiteral("Z.ai GLM Coding Plan"),
         QStringLiteral("https://api.z.ai/api/coding/paas/v4"), glm + QStringList{QStringLiteral("glm-4.5-air")},
         QStringLiteral("glm-5.2"), QStringLiteral("coding plan key"),
         QStringLiteral("https://z.ai/manage-apikey/apikey-list")},
        {QStringLiteral("kimi_coding"), QStringLiteral("Kimi Code Plan"), QStringLiteral("https://api.kimi.com/coding/v1"),
         {QStringLiteral("kimi-k3"), QStringLiteral("kimi-k2.7-code"), QStringLiteral("kimi-k2.7-code-highspeed"),
          QStringLiteral("kimi-k2.6")},
         QStringLiteral("kimi-k2.7-code"), QStringLiteral("code plan key"), QStringLiteral("https://www.kimi.com/code")},
        {QStringLiteral("openai"), QStringLiteral("OpenAI"), QStringLiteral("https://api.openai.com/v1"),
         {QStringLiteral("gpt-5.6-luna"), QStringLiteral("gpt-5.6-terra"), QStringLiteral("gpt-5.6-sol"),
          QStringLiteral("gpt-5.5"), QStringLiteral("gpt-5.4"), QStringLiteral("gpt-5.4-mini"),
          QStringLiteral("gpt-5.4-nano")},
         QStringLiteral("gpt-5.6-luna"), QStringLiteral("sk-") + ellipsis,
         QStringLiteral("https://platform.openai.com/api-keys")},
        {QStringLiteral("anthropic"), QStringLiteral("Anthropic (Claude)"), QStringLiteral("https://api.anthropic.com/v1"),
         {QStringLiteral("claude-haiku-4-5"), QStringLiteral("claude-sonnet-5"), QStringLiteral("claude-opus-5"),
          QStringLiteral("claude-fable-5"), QStringLiteral("claude-opus-4-8"), QStringLiteral("claude-sonnet-4-6")},
         QStringLiteral("claude-haiku-4-5"), QStringLiteral("sk-ant-") + ellipsis,
         QStringLiteral("https://console.anthropic.com/settings/keys")},
        {QStringLiteral("gemini"), QStringLiteral("Google Gemini"),
         QStringLiteral("https://generativelanguage.googleapis.com/v1beta/openai"),
         {QStringLiteral("gemini-3.6-flash"), QStringLiteral("gemini-3.5-flash"), QStringLiteral("gemini-3.5-flash-lite"),
          QStringLiteral("gemini-3.1-flash-lite"), QStringLiteral("gemini-3.1-pro-preview"),
          QStringLiteral("gemini-3-flash-preview"), QStringLiteral("gemini-2.5-pro")},
         QStringLiteral("gemini-3.6-flash"), QStringLiteral("AIza") + ellipsis,
         QStringLiteral("https://aistudio.google.com/apikey")},
        {QStringLiteral("xai"), QStringLiteral("xAI (Grok)"), QStringLiteral("https://api.x.ai/v1"),
         {QStringLiteral("grok-4.5"), QStringLiteral("grok-4.3"), QStringLiteral("grok-4.20-0309-reasoning"),
          QStringLiteral("grok-4.20-0309-non-reasoning"), QStringLiteral("grok-build-0.1")},
         QStringLiteral("grok-4.5"), QStringLiteral("xai-") + ellipsis, QStringLiteral("https://console.x.ai")},
        {QStringLiteral("deepseek"), QStringLiteral("DeepSeek"), QStringLiteral("https://api.deepseek.com"),
         {QStringLiteral("deepseek-v4-flash"), QStringLiteral("deepseek-v4-pro")}, QStringLiteral("deepseek-v4-flash"),
         QStringLiteral("sk-") + ellipsis, QStringLiteral("https://platform.deepseek.com/api_keys")},
        {QStringLiteral("zai"), QStringLiteral("Z.ai API"), QStringLiteral("https://api.z.ai/api/paas/v4"),
         glm + QStringList{QStringLiteral("glm-4.6"), QStringLiteral("glm-4.5-air")}, QStringLiteral("glm-5.2"),
         QStringLiteral("api key"), QStringLiteral("https://z.ai/manage-apikey/apikey-list")},
        {QStringLiteral("moonshot"), QStringLiteral("Moonshot (Kimi)"), QStringLiteral("https://api.moonshot.ai/v1"),
         {QStringLiteral("kimi-k3"), QStringLiteral("kimi-k2.7-code"), QStringLiteral("kimi-k2.6"),
          QStringLiteral("kimi-k2.5"), QStringLiteral("moonshot-v1-auto")},
         QStringLiteral("kimi-k2.6"), QStringLiteral("sk-") + ellipsis,
         QStringLiteral("https://platform.moonshot.ai/console/api-keys")},
        {QStringLiteral("minimax"), QStringLiteral("MiniMax"), QStringLiteral("https://api.minimax.io/v1"),
         {QStringLiteral("minimax-m2.1")}, QStringLiteral("minimax-m2.1"), QStringLiteral("api key"),
         QStringLiteral("https://platform.minimax.io/user-center/basic-information/interface-key")},
        {QStringLiteral("qwen"), QStringLiteral("Qwen (Alibaba Model Studio)"),
         QStringLiteral("https://dashscope-intl.aliyuncs.com/compatible-mode/v1"),
         {QStringLiteral("qwen3.8-max"), QStringLiteral("qwen3.7-max"), QStringLiteral("qwen3.6-flash"),
          QStringLiteral("qwen3.5-plus")},
         QStringLiteral("qwen3.6-flash"), QStringLiteral("sk-") + ellipsis,
         QStringLiteral("https://modelstudio.console.alibabacloud.com")},
        {QStringLiteral("mistral"), QStringLiteral("Mistral"), QStringLiteral("https://api.mistral.ai/v1"),
         {QStringLiteral("mistral-small-latest"), QStringLiteral("mistral-large-latest"),
          QStringLiteral("magistral-medium-latest"), QStringLiteral("devstral-medium-latest"),
          QStringLiteral("codestral-latest")},
         QStringLiteral("mistral-small-latest"), ellipsis, QStringLiteral("https://console.mistral.ai/api-keys")},
        {QStringLiteral("openrouter"), QStringLiteral("OpenRouter"), QStringLiteral("https://openrouter.ai/api/v1"),
         {QStringLiteral("openai/gpt-5.6-luna"), QStringLiteral("anthropic/claude-sonnet-5"),
          QStringLiteral("google/gemini-3.5-flash"), QStringLiteral("x-ai/grok-4.5"),
          QStringLiteral("deepseek/deepseek-v4-pro"), QStringLiteral("z-ai/glm-5.2"), QStringLiteral("moonshotai/kimi-k3"),
          QStringLiteral("minimax/minimax-m2.1"), QStringLiteral("qwen/qwen3.8-max")},
         QStringLiteral("openai/gpt-5.6-luna"), QStringLiteral("sk-or-") + ellipsis,
         QStringLiteral("https://openrouter.ai/keys")},
        {QStringLiteral("groq"), QStringLiteral("Groq"), QStringLiteral("https://api.groq.com/openai/v1"),
         {QStringLiteral("openai/gpt-oss-120b"), QStringLiteral("openai/gpt-oss-20b"),
          QStringLiteral("llama-3.3-70b-versatile"), QStringLiteral("llama-3.1-8b-instant"), QStringLiteral("qwen3-32b")},
         QStringLiteral("openai/gpt-oss-120b"), QStringLiteral("gsk_") + ellipsis,
         QStringLiteral("https://console.groq.com/keys")},
        {QStringLiteral("cerebras"), QStringLiteral("Cerebras"), QStringLiteral("https://api.cerebras.ai/v1"),
         {QStringLiteral("gpt-oss-120b"), QStringLiteral("zai-glm-4.7")}, QStringLiteral("gpt-oss-120b"),
         QStringLiteral("csk-") + ellipsis, QStringLiteral("https://cloud.cerebras.ai")},
        {QStringLiteral("together"), QStringLiteral("Together"), QStringLiteral("https://api.together.xyz/v1"),
         {QStringLiteral("meta-llama/Meta-Llama-3.1-70B-Instruct-Turbo"),
          QStringLiteral("meta-llama/Meta-Llama-3.1-8B-Instruct-Turbo"), QStringLiteral("Qwen/Qwen2.5-72B-Instruct-Turbo")},
         QStringLiteral("meta-llama/Meta-Llama-3.1-70B-Instruct-Turbo"), ellipsis,
         QStringLiteral("https://api.together.ai/settings/api-keys")},
    };
}

} // namespace

const QList<ProviderOption> &ProviderOption::catalog()
{
    static const QList<ProviderOption> entries = buildCatalog();
    return entries;
}

const ProviderOption &ProviderOption::fallback()
{
    static const ProviderOption entry = [] {
        for (const ProviderOption &option : catalog()) {
            if (option.id == QLatin1StringView("openai"))
                return option;
        }
        return codexEntry();
    }();
    return entry;
}

ProviderOption ProviderOption::lookup(const QString &id)
{
    for (const ProviderOption &option : catalog()) {
        if (option.id == id)
            return option;
    }
    return fallback();
}

} // namespace quorvanta
