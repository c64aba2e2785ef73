/*
 * Carries out one HTTP or HTTPS request per call. Exchange runs an Exchanger inside
 * RunWaitingWork, and Exchanger::run checks the URL, connects directly, through an HTTP proxy
 * tunnel or through Qt for other proxies, sends the request, reads and decodes the answer, and
 * refuses redirects. Every wait is cut into slices that mayWait checks, so a stop request or the
 * silence time-out ends it, and moved resets the deadline whenever bytes move. Failures go into
 * the caller's Failure through fail, which returns false so each step can return it directly.
 * Process-wide test settings can replace host addresses, the trusted certificates and the
 * time-out.
 */
#include "platform/HttpClient.h"

#include "platform/HttpContentDecoding.h"
#include "platform/StopRequest.h"
#include "platform/WaitingWork.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace limsbridge {

namespace {

// Silence allowed before a step fails, in milliseconds. setTestTimeoutMs replaces it.
constexpr int kDefaultTimeoutMs = 60000;
// Waits are cut into slices this long, so that a stop request ends any of
// them at once.
constexpr int kWaitSliceMs = 100;
// An answer's head is a few hundred bytes; one that never ends is refused.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

// Process-wide state that the test setters fill and clearTestSettings resets. connect looks up
// hostAddresses by lower-cased host name and adds caCertificates to its TLS configuration.
struct TestSettings {
    QHash<QString, QString> hostAddresses;
    QList<QSslCertificate> caCertificates;
    int timeoutMs = kDefaultTimeoutMs;
};

// A function-local static built on first use, so every caller shares one instance.
TestSettings& testSettings() {
    static TestSettings settings;
    return settings;
}

// Every call to fail in this file passes one of these numbers.
enum ErrorNumber {
    kTimeout = 12002,
    kNameNotResolved = 12007,
    kCannotConnect = 12029,
    kConnectionReset = 12031,
    kInvalidResponse = 12152,
    kRedirectRefused = 12156,
    kSecurityFailure = 12175,
    kBadUrl = 12005,
    kCancelled = 12017,
};

QString sizeText(qint64 bytes) {
    return QString::number(bytes) + QStringLiteral(" bytes");
}

// Holds the state of one exchange. The request and the failure slot are borrowed from Exchange's
// caller, while the socket, deadline and buffer live as long as the Exchanger. m_buffer collects
// received bytes; parsing removes the head from it and reads the body out of what remains.
class Exchanger {
public:
    Exchanger(const HttpClient::Request& request, HttpClient::Failure& failure)
        : m_request(request), m_failure(failure), m_deadline(HttpClient::timeoutMs()) {}

    bool run(HttpClient::Response& response);

private:
    // Returns false so that callers can end a step with a single return of it.
    bool fail(int number, const QString& description) {
        m_failure = {number, description};
        return false;
    }
    // The time-out counts silence: every byte that moves starts it again.
    void moved() { m_deadline.setRemainingTime(HttpClient::timeoutMs()); }
    // Bytes the server has acknowledged count as moved too: a large body
    // sits in the system's send buffer long after it left the program.
    void notePeerProgress();
    //! False with the failure when the program is ending or the time-out ran
    //! out during the step; otherwise the length of the next wait slice.
    bool mayWait(const QString& step, int& sliceMs);
    bool tooLarge(qint64 limit);
    // Moves what arrived into the buffer, one byte past the limit at most, so
    // that an oversized answer is noticed without being held.
    void take(qint64 limit) { m_buffer += m_socket.read(qMax<qint64>(1, limit + 1 - m_buffer.size())); }
    bool socketFailure(const QString& step);
    bool connectTcp(const QString& host, quint16 port);
    bool tunnelThrough(const QNetworkProxy& proxy, const QString& host, quint16 port);
    bool connect(const QUrl& url);
    bool send(const QUrl& url);
    //! Reads until `enough` says enough arrived; false on a failure, a
    //! time-out or more than `limit` bytes buffered.
    template <class Enough> bool readUntil(Enough enough, qint64 limit);
    bool readResponse(HttpClient::Response& response);
    bool readChunked(QByteArray& body);
    bool decodeBody(HttpClient::Response& response);
    QNetworkProxy proxyFor(const QUrl& url) const;

    // Both references point at objects owned by Exchange's caller, so the Exchanger must not
    // outlive that call.
    const HttpClient::Request& m_request;
    HttpClient::Failure& m_failure;
    QDeadlineTimer m_deadline;
    QSslSocket m_socket;
    QByteArray m_buffer;
    // Set once the peer closed or the socket left the connected state. readUntil then fails
    // instead of waiting again, unless its condition already holds.
    bool m_closed = false;
    // Unacknowledged bytes in the kernel's send queue at the last check. It is -1 until the first
    // reading, so that reading never counts as progress.
    qint64 m_unacknowledged = -1;
};

// Reads the send queue with Linux SIOCOUTQ. A drop since the last call, such as 80000 to 50000
// bytes, resets the deadline. Without a descriptor, or when ioctl fails, it leaves everything as
// it was.
void Exchanger::notePeerProgress() {
    int pending = 0;
    const qintptr descriptor = m_socket.socketDescriptor();
    if (descriptor < 0 || ::ioctl(int(descriptor), SIOCOUTQ, &pending) != 0)
        return;
    if (m_unacknowledged >= 0 && pending < m_unacknowledged)
        moved();
    m_unacknowledged = pending;
}

QNetworkProxy Exchanger::proxyFor(const QUrl& url) const {
    switch (m_request.proxy) {
    case HttpClient::Proxy::Direct:
        return QNetworkProxy(QNetworkProxy::NoProxy);
    case HttpClient::Proxy::Named: {
        QString server = m_request.proxyServer.trimmed();
        if (!server.contains(QLatin1String("://")))
            server.prepend(QLatin1String("http://"));
        const QUrl proxyUrl(server);
        return QNetworkProxy(QNetworkProxy::HttpProxy, proxyUrl.host(), quint16(proxyUrl.port(80)));
    }
    case HttpClient::Proxy::System: {
        const QList<QNetworkProxy> proxies =
            QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        // The system's first proxy for this URL is used; an empty list means a direct connection.
        return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    }
    }
    // Reached only for a value outside the enum.
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

bool Exchanger::socketFailure(const QString& step) {
    // An expired deadline counts as a time-out whatever error the socket reports, so a slow
    // failure reads as a time-out.
    if (m_deadline.hasExpired() || m_socket.error() == QAbstractSocket::SocketTimeoutError)
        return fail(kTimeout, QStringLiteral("The operation timed out (") + step + QLatin1Char(')'));
    switch (m_socket.error()) {
    case QAbstractSocket::HostNotFoundError:
        return fail(kNameNotResolved, QStringLiteral("The server name or address could not be resolved"));
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyNotFoundError:
        return fail(kCannotConnect,
                    QStringLiteral("A connection with the server could not be established: ") +
                        m_socket.errorString());
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInvalidUserDataError:
    case QAbstractSocket::SslInternalError:
        return fail(kSecurityFailure, QStringLiteral("A security error occurred: ") + m_socket.errorString());
    // Any socket error not listed above is reported as a reset connection.
    default:
        return fail(kConnectionReset,
                    QStringLiteral("The connection with the server was reset: ") + m_socket.errorString());
    }
}

bool Exchanger::mayWait(const QString& step, int& sliceMs) {
    // The stop request is checked before the deadline, so a program that is ending reports
    // cancellation even when the time is also up.
    if (StopRequested())
        return fail(kCancelled, QStringLiteral("The operation was canceled because the program is ending (") +
                                    step + ')');
    if (m_deadline.hasExpired())
        return fail(kTimeout, QStringLiteral("The operation timed out (") + step + QLatin1Char(')'));
    // Example: with 40 ms left, the slice is 40 ms rather than 100.
    sliceMs = int(qMin<qint64>(kWaitSliceMs, m_deadline.remainingTime()));
    return true;
}

bool Exchanger::tooLarge(qint64 limit) {
    return fail(kInvalidResponse, QStringLiteral("The server's answer is larger than ") + sizeText(limit) +
                                      QStringLiteral("; it is not read"));
}

// The socket address of an address and port; its length, 0 for an address
// that is neither IPv4 nor IPv6.
socklen_t socketAddress(const QHostAddress& address, quint16 port, sockaddr_storage& storage) {
    // Zeroed first, so fields not set below, such as the IPv6 flow info, are zero.
    storage = {};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        // toIPv4Address gives host byte order; sockaddr_in wants network order.
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, &bytes, sizeof bytes);
        // A scope that is empty or not a number gives 0.
        in6->sin6_scope_id = address.scopeId().toUInt();
        return sizeof(sockaddr_in6);
    }
    return 0;
}

// Qt's waitForConnected gives the attempt up when it times out, so its wait
// cannot be cut into slices; the connect is made here instead, without
// blocking, and waited for in slices like every other step, so that a stop
// request ends a wait on a host that never answers at once. The host's
// addresses are tried in turn; the socket that connects goes to m_socket.
bool Exchanger::connectTcp(const QString& host, quint16 port) {
    const QString connecting = QStringLiteral("connecting");
    // The name lookup blocks and is not cut into slices; only the connect waits below are.
    const QHostInfo lookup = QHostInfo::fromName(host);
    if (lookup.error() != QHostInfo::NoError || lookup.addresses().isEmpty())
        return fail(kNameNotResolved, QStringLiteral("The server name or address could not be resolved"));
    QString why = QStringLiteral("no address to connect to");
    for (const QHostAddress& address : lookup.addresses()) {
        sockaddr_storage storage;
        const socklen_t length = socketAddress(address, port, storage);
        if (length == 0)
            continue;
        // Non-blocking, so connect returns at once, usually with EINPROGRESS.
        const int descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (descriptor < 0) {
            why = qt_error_string(errno);
            continue;
        }
        int error =
            ::connect(descriptor, reinterpret_cast<const sockaddr*>(&storage), length) == 0 ? 0 : errno;
        // An interrupted connect goes on in the background, so EINTR is waited on like
        // EINPROGRESS.
        while (error == EINPROGRESS || error == EINTR) {
            int sliceMs = 0;
            if (!mayWait(connecting, sliceMs)) {
                ::close(descriptor);
                return false;
            }
            pollfd watched{descriptor, POLLOUT, 0};
            // When a slice passes with no answer, poll returns 0 and error is left as it was, so
            // the loop asks mayWait again. When the socket is writable, SO_ERROR holds the result
            // of the connect, 0 on success.
            const int ready = ::poll(&watched, 1, sliceMs);
            if (ready < 0 && errno != EINTR) {
                error = errno;
            } else if (ready > 0) {
                socklen_t size = sizeof error;
                if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
            }
        }
        if (error == 0) {
            // The descriptor is already connected to the target or the proxy, so the socket must
            // not send it through a proxy of its own.
            m_socket.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
            // On success the socket takes the descriptor, so it is not closed here.
            if (m_socket.setSocketDescriptor(descriptor))
                return true;
            why = m_socket.errorString();
        } else {
            // why keeps the reason of the last address that failed, for the final message.
            why = qt_error_string(error);
        }
        ::close(descriptor);
    }
    return fail(kCannotConnect,
                QStringLiteral("A connection with the server could not be established: ") + why);
}

// Asks an HTTP proxy for a tunnel to the server, as Qt's own proxy socket
// does: the exchange and its TLS run through the tunnel as on a direct
// connection.
bool Exchanger::tunnelThrough(const QNetworkProxy& proxy, const QString& host, quint16 port) {
    // IPv6 literals are put in brackets and names are turned into their ASCII form: host fe80::1
    // with port 443 gives "[fe80::1]:443".
    const QByteArray name = host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']' : QUrl::toAce(host);
    const QByteArray target = name + ':' + QByteArray::number(port);
    QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (!proxy.user().isEmpty())
        request += "Proxy-Authorization: Basic " +
                   (proxy.user() + ':' + proxy.password()).toUtf8().toBase64() + "\r\n";
    request += "\r\n";
    const QString tunnelling = QStringLiteral("opening the tunnel through the proxy");
    if (m_socket.write(request) != request.size())
        return socketFailure(tunnelling);
    qsizetype headEnd = -1;
    if (!readUntil([&] { return (headEnd = m_buffer.indexOf("\r\n\r\n")) >= 0; }, kMaxHeadBytes))
        return false;
    const QByteArray statusLine = m_buffer.left(m_buffer.indexOf("\r\n"));
    // The proxy's answer is dropped, so the server's answer starts with an empty buffer.
    m_buffer.clear();
    const QList<QByteArray> parts = statusLine.split(' ');
    // Any 2xx status opens the tunnel, such as "HTTP/1.1 200 Connection established". Any other
    // status, such as 407, fails.
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/") || !parts[1].startsWith('2'))
        return fail(
            kCannotConnect,
            QStringLiteral("A connection with the server could not be established: the proxy answered '") +
                QString::fromLatin1(statusLine) + QLatin1Char('\''));
    return true;
}

bool Exchanger::connect(const QUrl& url) {
    // A tlsPort in the request forces TLS on that port, even for an http URL.
    const bool tls = m_request.tlsPort || url.scheme() == QLatin1String("https");
    const quint16 port = m_request.tlsPort ? *m_request.tlsPort : quint16(url.port(tls ? 443 : 80));
    const QString host = url.host();
    // A test entry replaces only the address that is connected to. The URL's host is still used
    // for the certificate name and the Host header.
    const QString address = testSettings().hostAddresses.value(host.toLower(), host);

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!testSettings().caCertificates.isEmpty())
        configuration.addCaCertificates(testSettings().caCertificates);
    // The server's certificate is always checked. Without an acceptable one, the handshake loop
    // below fails.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket.setSslConfiguration(configuration);
    const QNetworkProxy proxy = proxyFor(url);
    if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::HttpProxy) {
        const bool direct = proxy.type() == QNetworkProxy::NoProxy;
        if (!connectTcp(direct ? address : proxy.hostName(), direct ? port : proxy.port()))
            return false;
        moved();
        // The TCP connection went to the proxy. The tunnel is then asked for the real target and
        // port.
        if (!direct && !tunnelThrough(proxy, address, port))
            return false;
        if (tls) {
            // The certificate is checked against the URL's host, not against a replaced address.
            m_socket.setPeerVerifyName(host);
            m_socket.startClientEncryption();
        }
    } else {
        // Other proxies (SOCKS) are left to Qt, whose connect waits in one
        // piece; a server that takes the connection answers it at once.
        m_socket.setProxy(proxy);
        if (tls)
            m_socket.connectToHostEncrypted(address, port, host);
        else
            m_socket.connectToHost(address, port);
        // Qt waits for the whole connect in one piece, bounded only by the remaining time.
        if (!m_socket.waitForConnected(int(m_deadline.remainingTime())))
            return socketFailure(QStringLiteral("connecting"));
    }
    moved();
    const QString securing = QStringLiteral("securing the connection");
    // The handshake is waited for in slices. A slice that ends with a timeout error on a socket
    // that is still connected only means the handshake has not finished.
    while (tls && !m_socket.isEncrypted()) {
        int sliceMs = 0;
        if (!mayWait(securing, sliceMs))
            return false;
        if (m_socket.waitForEncrypted(sliceMs))
            break;
        // Certificate problems are reported before the socket error, which would only say that the
        // handshake failed.
        if (!m_socket.sslHandshakeErrors().isEmpty())
            return fail(kSecurityFailure, QStringLiteral("The server's certificate is not acceptable: ") +
                                              m_socket.sslHandshakeErrors().first().errorString());
        if (m_socket.state() != QAbstractSocket::ConnectedState ||
            m_socket.error() != QAbstractSocket::SocketTimeoutError)
            return socketFailure(securing);
    }
    moved();
    return true;
}

bool Exchanger::send(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const bool tls = m_request.tlsPort || url.scheme() == QLatin1String("https");
    const int defaultPort = tls ? 443 : 80;
    const int port = m_request.tlsPort ? *m_request.tlsPort : url.port(defaultPort);
    QByteArray hostHeader = url.host(QUrl::FullyEncoded).toLatin1();
    if (port != defaultPort)
        hostHeader += ':' + QByteArray::number(port);

    QByteArray head = m_request.verb + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader + "\r\n";
    bool lengthGiven = false;
    for (const auto& [name, value] : m_request.headers) {
        head += name + ": " + value + "\r\n";
        // A Content-Length given by the caller stops the computed one from being added.
        lengthGiven = lengthGiven || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    // POST and PUT always carry a length, 0 for an empty body. Other verbs carry one only when
    // they have a body.
    if (!lengthGiven && (!m_request.body.isEmpty() || m_request.verb == "POST" || m_request.verb == "PUT"))
        head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    head += "\r\n";

    const QByteArray message = head + m_request.body;
    const QString sending = QStringLiteral("sending");
    // write only queues the message in the socket. The loop below pushes it out.
    if (m_socket.write(message) != message.size())
        return socketFailure(sending);
    // A slow link may take minutes for a large body; only a pause as long as
    // the time-out ends the exchange.
    while (m_socket.bytesToWrite() > 0) {
        int sliceMs = 0;
        // Checked before each wait, so acknowledgements from the peer keep a slow upload alive
        // even while the socket's own buffer is not draining.
        notePeerProgress();
        if (!mayWait(sending, sliceMs))
            return false;
        // true means some bytes left the socket during the slice, which counts as movement.
        if (m_socket.waitForBytesWritten(sliceMs))
            moved();
        else if (m_socket.state() != QAbstractSocket::ConnectedState ||
                 m_socket.error() != QAbstractSocket::SocketTimeoutError)
            return socketFailure(sending);
    }
    return true;
}

template <class Enough> bool Exchanger::readUntil(Enough enough, qint64 limit) {
    const QString waiting = QStringLiteral("waiting for the answer");
    // The condition is checked before any wait, so bytes already in the buffer can satisfy it
    // without another read.
    while (!enough()) {
        if (m_closed)
            return fail(kInvalidResponse,
                        QStringLiteral("The server closed the connection before its answer was complete"));
        if (m_buffer.size() > limit)
            return tooLarge(limit);
        int sliceMs = 0;
        notePeerProgress();
        if (!mayWait(waiting, sliceMs))
            return false;
        // Data that arrived restarts the silence deadline.
        if (m_socket.waitForReadyRead(sliceMs)) {
            take(limit);
            moved();
        } else if (m_socket.state() != QAbstractSocket::ConnectedState ||
                   m_socket.error() == QAbstractSocket::RemoteHostClosedError) {
            take(limit);
            m_closed = true;
        } else if (m_socket.error() != QAbstractSocket::SocketTimeoutError) {
            return socketFailure(waiting);
        }
    }
    return true;
}

bool Exchanger::readChunked(QByteArray& body) {
    // The chunks' sizes and line ends come on top of the body.
    const qint64 chunkedLimit = 2 * HttpClient::kMaxAnswerBytes;
    qsizetype at = 0;
    for (;;) {
        qsizetype lineEnd = -1;
        // at is an offset into m_buffer. Chunks are read in place and never removed from it.
        if (!readUntil([&] { return (lineEnd = m_buffer.indexOf("\r\n", at)) >= 0; }, chunkedLimit))
            return false;
        bool ok = false;
        // Chunk extensions after ';' are dropped and the rest is read as hexadecimal: "1a;x=y"
        // gives 26.
        const qsizetype size =
            m_buffer.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return fail(kInvalidResponse, QStringLiteral("The server's answer has a bad chunk size"));
        at = lineEnd + 2;
        // A zero-size chunk ends the body. Trailers after it are not read.
        if (size == 0)
            return true;
        if (size < 0 || body.size() + size > HttpClient::kMaxAnswerBytes)
            return tooLarge(HttpClient::kMaxAnswerBytes);
        // Waits for the chunk data plus its trailing CRLF. The CRLF is skipped without being
        // checked.
        if (!readUntil([&] { return m_buffer.size() >= at + size + 2; }, chunkedLimit))
            return false;
        body += m_buffer.mid(at, size);
        at += size + 2;
    }
}

bool Exchanger::readResponse(HttpClient::Response& response) {
    qsizetype headEnd = -1;
    if (!readUntil([&] { return (headEnd = m_buffer.indexOf("\r\n\r\n")) >= 0; }, kMaxHeadBytes))
        return false;
    // Splitting on '\n' leaves a '\r' at each line's end, which trimmed removes below.
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QByteArray statusLine = lines.first().trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    if (parts.size() >= 2 && parts[0].startsWith("HTTP/"))
        response.status = parts[1].toInt(&ok);
    if (!ok)
        return fail(kInvalidResponse, QStringLiteral("The server's answer is not HTTP"));
    // The status text is what follows the version and the code: "HTTP/1.1 404 Not Found" gives 8 +
    // 3 + 2 = 13, so mid(13) is "Not Found".
    response.statusText = statusLine.mid(parts[0].size() + parts[1].size() + 2);
    qint64 length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        response.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
        else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0 &&
                 value.toLower().contains("chunked"))
            chunked = true;
    }
    // Drops the head and its blank line, so the buffer starts with the body.
    m_buffer.remove(0, headEnd + 4);
    // These answers have no body, whatever length their headers give.
    if (m_request.verb == "HEAD" || response.status == 204 || response.status == 304)
        return true;
    // Chunked encoding is checked first, so it wins over a Content-Length header.
    if (chunked) {
        QByteArray body;
        if (!readChunked(body))
            return false;
        response.body = body;
    } else if (length >= 0) {
        if (length > HttpClient::kMaxAnswerBytes)
            return tooLarge(HttpClient::kMaxAnswerBytes);
        if (!readUntil([&] { return m_buffer.size() >= length; }, HttpClient::kMaxAnswerBytes))
            return false;
        // Bytes after the given length are dropped.
        response.body = m_buffer.left(length);
    } else {
        // No length: the body ends with the connection.
        if (!readUntil([&] { return m_closed; }, HttpClient::kMaxAnswerBytes) && !m_closed)
            return false;
        // take reads at most one byte past the limit, so an oversized body shows up as a buffer
        // one byte too long.
        if (m_buffer.size() > HttpClient::kMaxAnswerBytes)
            return tooLarge(HttpClient::kMaxAnswerBytes);
        response.body = m_buffer;
    }
    return decodeBody(response);
}

// Whoever reads the answer reads it as the server meant it, not as it was
// packed for the way.
bool Exchanger::decodeBody(HttpClient::Response& response) {
    QByteArray encoding;
    // Several Content-Encoding headers are joined into one list: "gzip" and "br" give "gzip,br".
    for (const auto& [name, value] : response.headers)
        if (name.compare("Content-Encoding", Qt::CaseInsensitive) == 0)
            encoding += (encoding.isEmpty() ? "" : ",") + value;
    QString why;
    // Decoding is given the same answer limit as reading.
    if (!HttpContentDecoding::Decode(encoding, response.body, HttpClient::kMaxAnswerBytes, why))
        return fail(kInvalidResponse, why);
    return true;
}

bool Exchanger::run(HttpClient::Response& response) {
    // StrictMode makes QUrl reject malformed text instead of repairing it.
    const QUrl url(m_request.url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return fail(kBadUrl, QStringLiteral("The URL is invalid: '") + m_request.url + QLatin1Char('\''));
    if (!connect(url) || !send(url) || !readResponse(response))
        return false;
    // The connection is closed after each exchange and never reused.
    m_socket.abort();
    // The token and the file stay with the host they were sent to.
    if (response.status >= 300 && response.status < 400) {
        QByteArray location;
        // When several Location headers come, the last one is named.
        for (const auto& [name, value] : response.headers)
            if (name.compare("Location", Qt::CaseInsensitive) == 0)
                location = value;
        return fail(kRedirectRefused, QStringLiteral("The server redirected the request to '") +
                                          QString::fromLatin1(location) +
                                          QStringLiteral("'; redirects are not followed"));
    }
    return true;
}

} // namespace

// Both outputs are reset first, so a failed call leaves an empty response and a filled failure.
// The Exchanger, its socket included, is created and destroyed inside the callable given to
// RunWaitingWork.
bool HttpClient::Exchange(const Request& request, Response& response, Failure& failure) {
    response = Response();
    failure = Failure();
    bool answered = false;
    RunWaitingWork(request.waitingWork, [&] {
        Exchanger exchanger(request, failure);
        answered = exchanger.run(response);
    });
    return answered;
}

int HttpClient::timeoutMs() {
    return testSettings().timeoutMs;
}

void HttpClient::setTestHostAddress(const QString& host, const QString& address) {
    // Keys are lower-cased here and in connect, so the lookup ignores case.
    testSettings().hostAddresses.insert(host.toLower(), address);
}

void HttpClient::addTestCaCertificate(const QSslCertificate& certificate) {
    testSettings().caCertificates.append(certificate);
}

void HttpClient::setTestTimeoutMs(int milliseconds) {
    testSettings().timeoutMs = milliseconds;
}

void HttpClient::clearTestSettings() {
    // Puts back the default time-out and empties both test tables.
    testSettings() = TestSettings();
}

} // namespace limsbridge
