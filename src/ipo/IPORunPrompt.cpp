/*
 * Wraps the name and offering id in fixed wording that asks to resume the dossier, opening it only
 * when it does not exist.
 */
#include "ipo/IPORunPrompt.h"

namespace quorvanta {

QString ipoRunPrompt(const QString &name, const QString &offeringID)
{
    return QStringLiteral("Continue the IPO research dossier for ") + name + QStringLiteral(" (offering_id ")
           + offeringID + QStringLiteral(") from its current stage. Open it first if it does not exist yet. "
                                         "Do not start over.");
}

} // namespace quorvanta
