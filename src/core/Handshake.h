#pragma once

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
        Ready,      // the ready line came with a token and a port
        Incomplete, // the ready line came without one of them
    };

    static constexpr QStringView tokenPrefix = u"QUORVANTA_CONTROL_TOKEN=";
    static constexpr QStringView portPrefix = u"QUORVANTA_PORT=";
    static constexpr QStringView readyLine = u"QUORVANTA_READY";

    // Reads one line (without its line feed). Blanks and tabs around it are ignored; a carriage return is not.
    Outcome feed(QStringView line);

    std::optional<QString> token;
    std::optional<qint64> port;

    // Decimal with an optional sign and digits only; nothing for anything else or an overflow.
    static std::optional<qint64> parsePort(QStringView text);
};

// Strips blanks and tabs (Unicode space separators and U+0009) from both ends; other characters stay.
QStringView trimBlanksAndTabs(QStringView text);

} // namespace quorvanta
