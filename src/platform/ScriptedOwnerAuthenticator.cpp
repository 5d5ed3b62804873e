/*
 * Plays back queued results in order, one for each check, without asking the system anything.
 */
#include "platform/ScriptedOwnerAuthenticator.h"

namespace quorvanta {

ScriptedOwnerAuthenticator::ScriptedOwnerAuthenticator(QList<OwnerCheckResult> script)
    : m_script(std::move(script))
{
}

QCoro::Task<OwnerCheckResult> ScriptedOwnerAuthenticator::authenticate(QString reason)
{
    // Recorded before the script is consulted, so checks made after it runs out are listed too.
    m_reasons.append(reason);
    if (m_script.isEmpty())
        co_return OwnerCheckResult{OwnerCheckResult::Kind::failed, std::nullopt};
    co_return m_script.takeFirst();
}

void ScriptedOwnerAuthenticator::enqueue(OwnerCheckResult result)
{
    m_script.append(std::move(result));
}

} // namespace quorvanta
