/*
 * Maps research modes to their text and back, with rawValue as the one place that spells the
 * texts.
 */
#include "ipo/ResearchMode.h"

namespace quorvanta {

const QList<ResearchMode> &allResearchModes()
{
    static const QList<ResearchMode> modes = {ResearchMode::stocks, ResearchMode::ipos, ResearchMode::system};
    return modes;
}

QString rawValue(ResearchMode mode)
{
    switch (mode) {
    case ResearchMode::stocks:
        return QStringLiteral("stocks");
    case ResearchMode::ipos:
        return QStringLiteral("ipos");
    case ResearchMode::system:
        return QStringLiteral("system");
    }
    // A null string, reached only by a value outside the three enumerators.
    return {};
}

std::optional<ResearchMode> researchModeFromRaw(const QString &raw)
{
    // A mode left out of allResearchModes() could be written as text but not read back.
    for (ResearchMode mode : allResearchModes()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace quorvanta
