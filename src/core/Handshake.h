#pragma once

#include "core/CorePort.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace quorvanta {

// The core's standard-output handshake: a token line, a port line, then the ready line. Fed one line at a time;
// other lines are ignored.
class Handshake
{
public:
    enum class Outcome {
        Pending,    // keep reading
        Ready,          // the ready line came with a token and a port in the range of ports
        Incomplete,     // the ready line came without one of them
        PortOutOfRange, // the ready line came with both, but the port is no TCP port (see CorePort)
    };

    static constexpr QStringView tokenPrefix = u"QUORVANTA_CONTROL_TOKEN=";
    static constexpr QStringView portPrefix = u"QUORVANTA_PORT=";
    static constexpr QStringView readyLine = u"QUORVANTA_READY";

    // Reads one line (without its line feed). Blanks and tabs around it are ignored; a carriage return is not.
    Outcome feed(QStringView line);

    std::optional<QString> token;
    std::optional<qint64> port; // as announced; checked against the range of ports at the ready line

    // The announced port when it lies in the range of ports.
    std::optional<CorePort> corePort() const { return port ? CorePort::from(*port) : std::nullopt; }

    // Decimal with an optional sign and digits only; nothing for anything else or an overflow.
    static std::optional<qint64> parsePort(QStringView text);
};

// Strips blanks and tabs (Unicode space separators and U+0009) from both ends; other characters stay.
QStringView trimBlanksAndTabs(QStringView text);

} // namespace quorvanta
