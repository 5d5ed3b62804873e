#pragma once

#include <QtGlobal>

#include <optional>

namespace quorvanta {

// The loopback TCP port of the core's control API: a number from 1 to 65535, and nothing else. The handshake
// checks the announced number once (from()); the connection, the control client and the shutdown request carry
// this type, so no other number is ever narrowed into a port that something else may be listening on.
class CorePort
{
public:
    static constexpr qint64 lowest = 1;
    static constexpr qint64 highest = 65535;

    // A port written in the source; a number outside the range does not compile.
    consteval CorePort(int number) : m_number(checked(number)) {}

    // The port, or nothing for a number outside the range.
    static constexpr std::optional<CorePort> from(qint64 number)
    {
        if (number < lowest || number > highest)
            return std::nullopt;
        return CorePort(static_cast<quint16>(number), Checked{});
    }

    constexpr quint16 number() const { return m_number; }
    constexpr bool operator==(const CorePort &) const = default;

private:
    struct Checked
    {};
    constexpr CorePort(quint16 number, Checked) : m_number(number) {}

    static consteval quint16 checked(int number)
    {
        if (number < lowest || number > highest)
            throw "a core port lies between 1 and 65535";
        return static_cast<quint16>(number);
    }

    quint16 m_number;
};

} // namespace quorvanta
