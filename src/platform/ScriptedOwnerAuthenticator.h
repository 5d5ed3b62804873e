#pragma once

#include "platform/OwnerAuthenticator.h"

#include <QList>
#include <QStringList>

namespace quorvanta {

// A test double that answers each check with the next scripted result (failed without a reason when the script
// has run out) and records the reasons it was asked with.
class ScriptedOwnerAuthenticator final : public OwnerAuthenticator
{
public:
    explicit ScriptedOwnerAuthenticator(QList<OwnerCheckResult> script = {});

    QCoro::Task<OwnerCheckResult> authenticate(QString reason) override;

    void enqueue(OwnerCheckResult result);
    const QStringList &reasons() const { return m_reasons; }

private:
    QList<OwnerCheckResult> m_script;
    QStringList m_reasons;
};

} // namespace quorvanta
