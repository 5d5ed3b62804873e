#include "control/ControlExchange.h"

#include "platform/TransferError.h"
#include "control/ReplyDecoder.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpSocket>

namespace quorvanta {

namespace {

// The transfer errors a control call reports, in the numbering PlatformError carries.
QNetworkReply::NetworkError transferError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

PlatformError protocolFailure(QString text)
{
    return {PlatformError::Kind::network, QNetworkReply::ProtocolFailure, std::move(text)};
}

// A reply the reader refused.
ControlError unreadable(HttpReplyReader::Ending why)
{
    switch (why) {
    case HttpReplyReader::Ending::notHttp:
        return BridgeError::transport(QStringLiteral("non-HTTP response"));
    case HttpReplyReader::Ending::tooLarge:
        return protocolFailure(QStringLiteral("The core's reply is larger than %1 MB.")
                                   .arg(HttpReplyReader::maxBodyBytes / (1024 * 1024)));
    case HttpReplyReader::Ending::encoded:
        return protocolFailure(QStringLiteral("The core's reply came in a coding this build does not read."));
    default:
        return protocolFailure(QStringLiteral("The core's reply could not be read."));
    }
}

// The bytes of a head, of a body in chunks or to the close, are read this many at a time.
constexpr qsizetype kReadPiece = 32 * 1024;

} // namespace

QTcpSocket *ControlExchange::newSocket()
{
    auto *socket = new QTcpSocket;
    socket->setProxy(QNetworkProxy::NoProxy);
    return socket;
}

void ControlExchange::connect(QTcpSocket &socket, CorePort port)
{
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port.number(), QIODevice::ReadWrite | QIODevice::Unbuffered);
}

ControlExchange::ControlExchange(QTcpSocket &socket, const QByteArray &message, bool headRequest, bool kept)
    : m_socket(socket), m_message(message), m_reader(headRequest, &ReplyDecoder::receiveBuffer), m_kept(kept)
{}

PlatformError ControlExchange::cancelled()
{
    return {PlatformError::Kind::cancelled, QNetworkReply::OperationCanceledError, QStringLiteral("Request cancelled.")};
}

PlatformError ControlExchange::timedOut()
{
    return {PlatformError::Kind::timedOut, QNetworkReply::TimeoutError, QStringLiteral("Operation timed out")};
}

std::optional<ControlExchange::Outcome> ControlExchange::advance()
{
    // An unbuffered socket whose write or read fails (the core reset the connection) keeps calling itself
    // connected and says so by no signal: the call ends here, or it would wait out its whole timeout.
    bool failed = false;
    if (!m_sent && m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        failed = m_socket.write(m_message) < 0;
        m_sent = true;
    }
    // The socket is unbuffered: each read takes what the system holds, until it holds nothing (0) or the
    // connection ended (-1).
    while (!failed && m_socket.state() == QAbstractSocket::ConnectedState) {
        qint64 n = 0;
        HttpReplyReader::Progress progress = HttpReplyReader::Progress::more;
        if (m_reader.bodyRoom() > 0) {
            n = m_reader.readBody([this](char *into, qsizetype room) { return m_socket.read(into, room); });
            if (m_reader.finished())
                progress = HttpReplyReader::Progress::done;
        } else {
            char piece[kReadPiece];
            n = m_socket.read(piece, kReadPiece);
            if (n > 0)
                progress = m_reader.feed(QByteArrayView(piece, qsizetype(n)));
        }
        failed = n < 0;
        if (n <= 0)
            break;
        m_received += n;
        if (progress == HttpReplyReader::Progress::done)
            return RawReply{m_reader.status(), m_reader.takeBody()};
        if (progress != HttpReplyReader::Progress::more)
            return std::unexpected(unreadable(m_reader.closed())); // why the reader refused it
    }
    if (failed) {
        std::optional<Outcome> outcome = endedByPeer(); // while the socket still holds the error
        m_socket.abort();
        return outcome;
    }
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return endedByPeer();
    return std::nullopt;
}

std::optional<ControlExchange::Outcome> ControlExchange::endedByPeer()
{
    const HttpReplyReader::Ending ending = m_reader.closed();
    switch (ending) {
    case HttpReplyReader::Ending::complete:
        return RawReply{m_reader.status(), m_reader.takeBody()};
    case HttpReplyReader::Ending::nothing:
        m_closedUnanswered = m_kept;
        if (m_socket.error() == QAbstractSocket::RemoteHostClosedError)
            return std::unexpected(PlatformError{PlatformError::Kind::network, QNetworkReply::RemoteHostClosedError,
                                                 QStringLiteral("Connection closed")});
        return std::unexpected(
            PlatformError{PlatformError::Kind::network, transferError(m_socket.error()), m_socket.errorString()});
    case HttpReplyReader::Ending::cutShort:
        return std::unexpected(
            PlatformError{PlatformError::Kind::network, QNetworkReply::RemoteHostClosedError, cutShortText()});
    default:
        return std::unexpected(unreadable(ending));
    }
}

bool ControlExchange::keepable() const
{
    return m_reader.keepAlive() && m_socket.state() == QAbstractSocket::ConnectedState;
}

} // namespace quorvanta
