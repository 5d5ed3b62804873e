#include "state/AppState.h"

namespace quorvanta {

QCoro::Task<bool> AppState::activateModel(QString providerId, std::optional<QString> model)
{
    Q_UNUSED(providerId);
    Q_UNUSED(model);
    co_return false;
}

QCoro::Task<bool> AppState::saveLLMSettings(QString providerId, QString model, std::optional<QString> key)
{
    Q_UNUSED(providerId);
    Q_UNUSED(model);
    Q_UNUSED(key);
    co_return false;
}

QCoro::Task<> AppState::hydrateRuntime(QString providerId, QString model, std::optional<QString> key)
{
    Q_UNUSED(providerId);
    Q_UNUSED(model);
    Q_UNUSED(key);
    co_return;
}

bool AppState::forgetModelKey(const QString &providerId)
{
    Q_UNUSED(providerId);
    return false;
}

QString AppState::modelForProvider(const QString &providerId) const
{
    Q_UNUSED(providerId);
    return {};
}

void AppState::rememberModel(const QString &model, const QString &providerId)
{
    Q_UNUSED(model);
    Q_UNUSED(providerId);
}

void AppState::migrateVaultFromEnv()
{
}

QCoro::Task<> AppState::startCodexLogin()
{
    co_return;
}

QCoro::Task<bool> AppState::completeSetup(QString providerId, QString model, std::optional<QString> key)
{
    Q_UNUSED(providerId);
    Q_UNUSED(model);
    Q_UNUSED(key);
    co_return false;
}

} // namespace quorvanta
