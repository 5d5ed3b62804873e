#pragma once

#include <QString>

namespace quorvanta {

// Facts about this computer for the launch line and the diagnostic report.
namespace MachineInfo {

// The machine's model line from the firmware tables; empty when it cannot be read.
QString productName(const QString &path = QStringLiteral("/sys/class/dmi/id/product_name"));
// The system's own name and version, e.g. "Debian GNU/Linux 12 (bookworm)".
QString osName();

} // namespace MachineInfo

} // namespace quorvanta
