#include "state/ProviderOption.h"

namespace quorvanta {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

ProviderOption entry(const char *id, const char *name, const char *baseUrl, QStringList models, const char *defaultModel,
                     QString keyHint, const char *keyURL)
{
    return ProviderOption{QString::fromUtf8(id),           QString::fromUtf8(name), QString::fromUtf8(baseUrl),
                          std::move(models),               QString::fromUtf8(defaultModel), std::move(keyHint),
                          QString::fromUtf8(keyURL)};
}

const ProviderOption &codexEntry()
{
    static const ProviderOption codex = entry(
        "codex", "ChatGPT (Codex subscription)", "https://chatgpt.com/backend-api/codex",
        {"gpt-5.6-luna", "gpt-5.6-terra", "gpt-5.6-sol", "gpt-5.5", "gpt-5.4", "gpt-5.4-mini", "gpt-5.3-codex"},
        "gpt-5.6-luna", QString(), "https://chatgpt.com/codex");
    return codex;
}

} // namespace

const QList<ProviderOption> &ProviderOption::catalog()
{
    static const QList<ProviderOption> list = [] {
        const QString e = kEllipsis;
        return QList<ProviderOption>{
            codexEntry(),
            entry("zai_coding", "Z.ai GLM Coding Plan", "https://api.z.ai/api/coding/paas/v4",
                  {"glm-5.2", "glm-5.1", "glm-5", "glm-5-turbo", "glm-4.7", "glm-4.5-air"}, "glm-5.2",
                  QStringLiteral("coding plan key"), "https://z.ai/manage-apikey/apikey-list"),
            entry("kimi_coding", "Kimi Code Plan", "https://api.kimi.com/coding/v1",
                  {"kimi-k3", "kimi-k2.7-code", "kimi-k2.7-code-highspeed", "kimi-k2.6"}, "kimi-k2.7-code",
                  QStringLiteral("code plan key"), "https://www.kimi.com/code"),
            entry("openai", "OpenAI", "https://api.openai.com/v1",
                  {"gpt-5.6-luna", "gpt-5.6-terra", "gpt-5.6-sol", "gpt-5.5", "gpt-5.4", "gpt-5.4-mini", "gpt-5.4-nano"},
                  "gpt-5.6-luna", "sk-" + e, "https://platform.openai.com/api-keys"),
            entry("anthropic", "Anthropic (Claude)", "https://api.anthropic.com/v1",
                  {"claude-haiku-4-5", "claude-sonnet-5", "claude-opus-5", "claude-fable-5", "claude-opus-4-8",
                   "claude-sonnet-4-6"},
                  "claude-haiku-4-5", "sk-ant-" + e, "https://console.anthropic.com/settings/keys"),
            entry("gemini", "Google Gemini", "https://generativelanguage.googleapis.com/v1beta/openai",
                  {"gemini-3.6-flash", "gemini-3.5-flash", "gemini-3.5-flash-lite", "gemini-3.1-flash-lite",
                   "gemini-3.1-pro-preview", "gemini-3-flash-preview", "gemini-2.5-pro"},
                  "gemini-3.6-flash", "AIza" + e, "https://aistudio.google.com/app/apikey"),
            entry("xai", "xAI (Grok)", "https://api.x.ai/v1",
                  {"grok-4.5", "grok-4.3", "grok-4.20-0309-reasoning", "grok-4.20-0309-non-reasoning", "grok-build-0.1"},
                  "grok-4.5", "xai-" + e, "https://console.x.ai"),
            entry("deepseek", "DeepSeek", "https://api.deepseek.com", {"deepseek-v4-flash", "deepseek-v4-pro"},
                  "deepseek-v4-flash", "sk-" + e, "https://platform.deepseek.com/api_keys"),
            entry("zai", "Z.ai API", "https://api.z.ai/api/paas/v4",
                  {"glm-5.2", "glm-5.1", "glm-5", "glm-5-turbo", "glm-4.7", "glm-4.6", "glm-4.5-air"}, "glm-5.2",
                  QStringLiteral("api key"), "https://z.ai/manage-apikey/apikey-list"),
            entry("moonshot", "Moonshot (Kimi)", "https://api.moonshot.ai/v1",
                  {"kimi-k3", "kimi-k2.7-code", "kimi-k2.6", "kimi-k2.5", "moonshot-v1-auto"}, "kimi-k2.6", "sk-" + e,
                  "https://platform.moonshot.ai/console/api-keys"),
            entry("minimax", "MiniMax", "https://api.minimax.io/v1", {"minimax-m2.1"}, "minimax-m2.1",
                  QStringLiteral("api key"), "https://www.minimax.io/platform/user-center/basic-information/interface-key"),
            entry("qwen", "Qwen (Alibaba Model Studio)", "https://dashscope-intl.aliyuncs.com/compatible-mode/v1",
                  {"qwen3.8-max", "qwen3.7-max", "qwen3.6-flash", "qwen3.5-plus"}, "qwen3.6-flash", "sk-" + e,
                  "https://modelstudio.console.alibabacloud.com/?tab=playground#/api-key"),
            entry("mistral", "Mistral", "https://api.mistral.ai/v1",
                  {"mistral-small-latest", "mistral-large-latest", "magistral-medium-latest", "devstral-medium-latest",
                   "codestral-latest"},
                  "mistral-small-latest", e, "https://console.mistral.ai/api-keys"),
            entry("openrouter", "OpenRouter", "https://openrouter.ai/api/v1",
                  {"openai/gpt-5.6-luna", "anthropic/claude-sonnet-5", "google/gemini-3.5-flash", "x-ai/grok-4.5",
                   "deepseek/deepseek-v4-pro", "z-ai/glm-5.2", "moonshotai/kimi-k3", "minimax/minimax-m2.1",
                   "qwen/qwen3.8-max"},
                  "openai/gpt-5.6-luna", "sk-or-" + e, "https://openrouter.ai/keys"),
            entry("groq", "Groq", "https://api.groq.com/openai/v1",
                  {"openai/gpt-oss-120b", "openai/gpt-oss-20b", "llama-3.3-70b-versatile", "llama-3.1-8b-instant",
                   "qwen3-32b"},
                  "openai/gpt-oss-120b", "gsk_" + e, "https://console.groq.com/keys"),
            entry("cerebras", "Cerebras", "https://api.cerebras.ai/v1", {"gpt-oss-120b", "zai-glm-4.7"},
                  "gpt-oss-120b", "csk-" + e, "https://cloud.cerebras.ai/platform"),
            entry("together", "Together", "https://api.together.xyz/v1",
                  {"meta-llama/Meta-Llama-3.1-70B-Instruct-Turbo", "meta-llama/Meta-Llama-3.1-8B-Instruct-Turbo",
                   "Qwen/Qwen2.5-72B-Instruct-Turbo"},
                  "meta-llama/Meta-Llama-3.1-70B-Instruct-Turbo", e, "https://api.together.ai/settings/api-keys"),
        };
    }();
    return list;
}

const ProviderOption &ProviderOption::fallback()
{
    static const ProviderOption chosen = [] {
        for (const ProviderOption &option : catalog())
            if (option.id == QLatin1String("openai"))
                return option;
        return codexEntry();
    }();
    return chosen;
}

ProviderOption ProviderOption::lookup(const QString &id)
{
    for (const ProviderOption &option : catalog())
        if (option.id == id)
            return option;
    return fallback();
}

} // namespace quorvanta
