#pragma once

// How the tests' and the benchmarks' loopback peers read what the client sends.

#include <QByteArray>

#include <unistd.h>

namespace quorvanta::test {

// Reads one request without a body from the connection: its head, up to and with the blank line after it, a byte
// at a time so that nothing of the next request is taken. Empty when the connection ends first.
inline QByteArray readRequestHead(int fd)
{
    QByteArray head;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        head += c;
        if (head.endsWith("\r\n\r\n"))
            return head;
    }
    return {};
}

} // namespace quorvanta::test
