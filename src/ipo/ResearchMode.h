#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvanta {

// The research surface the research hub shows.
enum class ResearchMode { stocks, ipos, system };

const QList<ResearchMode> &allResearchModes();
QString rawValue(ResearchMode mode);
// Exact raw values only ("ipos", not "IPOs").
std::optional<ResearchMode> researchModeFromRaw(const QString &raw);

} // namespace quorvanta
