#include "platform/HttpClient.h"

#include "platform/WaitingWork.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

namespace limsbridge {

namespace {

constexpr int kDefaultTimeoutMs = 60000;

struct TestSettings {
    QHash<QString, QString> hostAddresses;
    QList<QSslCertificate> caCertificates;
    int timeoutMs = kDefaultTimeoutMs;
};

TestSettings& testSettings() {
    static TestSettings settings;
    return settings;
}

enum ErrorNumber {
    kTimeout = 12002,
    kNameNotResolved = 12007,
    kCannotConnect = 12029,
    kConnectionReset = 12031,
    kInvalidResponse = 12152,
    kRedirectRefused = 12156,
    kSecurityFailure = 12175,
    kBadUrl = 12005,
};

class Exchanger {
public:
    Exchanger(const HttpClient::Request& request, HttpClient::Failure& failure)
        : m_request(request), m_failure(failure), m_deadline(HttpClient::timeoutMs()) {}

    bool run(HttpClient::Response& response);

private:
    bool fail(int number, const QString& description) {
        m_failure = {number, description};
        return false;
    }
    bool socketFailure(const QString& step);
    bool connect(const QUrl& url);
    bool send(const QUrl& url);
    //! Reads until `have` says enough arrived; false on a failure or time-out.
    template <class Enough> bool readUntil(Enough enough);
    bool readResponse(HttpClient::Response& response);
    bool readChunked(QByteArray& body);
    QNetworkProxy proxyFor(const QUrl& url) const;

    const HttpClient::Request& m_request;
    HttpClient::Failure& m_failure;
    QDeadlineTimer m_deadline;
    QSslSocket m_socket;
    QByteArray m_buffer;
    bool m_closed = false;
};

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
        return proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

bool Exchanger::socketFailure(const QString& step) {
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
    default:
        return fail(kConnectionReset,
                    QStringLiteral("The connection with the server was reset: ") + m_socket.errorString());
    }
}

bool Exchanger::connect(const QUrl& url) {
    const bool tls = m_request.tlsPort || url.scheme() == QLatin1String("https");
    const quint16 port = m_request.tlsPort ? *m_request.tlsPort : quint16(url.port(tls ? 443 : 80));
    const QString host = url.host();
    const QString address = testSettings().hostAddresses.value(host.toLower(), host);

    m_socket.setProxy(proxyFor(url));
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (!testSettings().caCertificates.isEmpty())
        configuration.addCaCertificates(testSettings().caCertificates);
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket.setSslConfiguration(configuration);
    if (tls)
        m_socket.connectToHostEncrypted(address, port, host);
    else
        m_socket.connectToHost(address, port);
    if (!m_socket.waitForConnected(int(m_deadline.remainingTime())))
        return socketFailure(QStringLiteral("connecting"));
    if (tls && !m_socket.waitForEncrypted(int(m_deadline.remainingTime()))) {
        if (!m_socket.sslHandshakeErrors().isEmpty())
            return fail(kSecurityFailure, QStringLiteral("The server's certificate is not acceptable: ") +
                                              m_socket.sslHandshakeErrors().first().errorString());
        return socketFailure(QStringLiteral("securing the connection"));
    }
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
        lengthGiven = lengthGiven || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!lengthGiven && (!m_request.body.isEmpty() || m_request.verb == "POST" || m_request.verb == "PUT"))
        head += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
    head += "\r\n";

    const QByteArray message = head + m_request.body;
    if (m_socket.write(message) != message.size())
        return socketFailure(QStringLiteral("sending"));
    while (m_socket.bytesToWrite() > 0) {
        if (!m_socket.waitForBytesWritten(int(m_deadline.remainingTime())))
            return socketFailure(QStringLiteral("sending"));
    }
    return true;
}

template <class Enough> bool Exchanger::readUntil(Enough enough) {
    while (!enough()) {
        if (m_closed)
            return fail(kInvalidResponse,
                        QStringLiteral("The server closed the connection before its answer was complete"));
        if (m_deadline.hasExpired())
            return fail(kTimeout, QStringLiteral("The operation timed out (waiting for the answer)"));
        if (m_socket.waitForReadyRead(int(m_deadline.remainingTime()))) {
            m_buffer += m_socket.readAll();
        } else if (m_socket.state() != QAbstractSocket::ConnectedState ||
                   m_socket.error() == QAbstractSocket::RemoteHostClosedError) {
            m_buffer += m_socket.readAll();
            m_closed = true;
        } else {
            return socketFailure(QStringLiteral("waiting for the answer"));
        }
    }
    return true;
}

bool Exchanger::readChunked(QByteArray& body) {
    qsizetype at = 0;
    for (;;) {
        qsizetype lineEnd = -1;
        if (!readUntil([&] { return (lineEnd = m_buffer.indexOf("\r\n", at)) >= 0; }))
            return false;
        bool ok = false;
        const qsizetype size =
            m_buffer.mid(at, lineEnd - at).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok)
            return fail(kInvalidResponse, QStringLiteral("The server's answer has a bad chunk size"));
        at = lineEnd + 2;
        if (size == 0)
            return true;
        if (!readUntil([&] { return m_buffer.size() >= at + size + 2; }))
            return false;
        body += m_buffer.mid(at, size);
        at += size + 2;
    }
}

bool Exchanger::readResponse(HttpClient::Response& response) {
    qsizetype headEnd = -1;
    if (!readUntil([&] { return (headEnd = m_buffer.indexOf("\r\n\r\n")) >= 0; }))
        return false;
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QByteArray statusLine = lines.first().trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    if (parts.size() >= 2 && parts[0].startsWith("HTTP/"))
        response.status = parts[1].toInt(&ok);
    if (!ok)
        return fail(kInvalidResponse, QStringLiteral("The server's answer is not HTTP"));
    response.statusText = statusLine.mid(parts[0].size() + parts[1].size() + 2);
    qint64 length = -1;
    bool chunked = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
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
    m_buffer.remove(0, headEnd + 4);
    if (m_request.verb == "HEAD" || response.status == 204 || response.status == 304)
        return true;
    if (chunked) {
        QByteArray body;
        if (!readChunked(body))
            return false;
        response.body = body;
        return true;
    }
    if (length >= 0) {
        if (!readUntil([&] { return m_buffer.size() >= length; }))
            return false;
        response.body = m_buffer.left(length);
        return true;
    }
    // No length: the body ends with the connection.
    if (!readUntil([&] { return m_closed; }) && !m_closed)
        return false;
    response.body = m_buffer;
    return true;
}

bool Exchanger::run(HttpClient::Response& response) {
    const QUrl url(m_request.url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return fail(kBadUrl, QStringLiteral("The URL is invalid: '") + m_request.url + QLatin1Char('\''));
    if (!connect(url) || !send(url) || !readResponse(response))
        return false;
    m_socket.abort();
    // The token and the file stay with the host they were sent to.
    if (response.status >= 300 && response.status < 400) {
        QByteArray location;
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

bool HttpClient::Exchange(const Request& request, Response& response, Failure& failure) {
    response = Response();
    failure = Failure();
    bool answered = false;
    RunWaitingWork([&] {
        Exchanger exchanger(request, failure);
        answered = exchanger.run(response);
    });
    return answered;
}

int HttpClient::timeoutMs() {
    return testSettings().timeoutMs;
}

void HttpClient::setTestHostAddress(const QString& host, const QString& address) {
    testSettings().hostAddresses.insert(host.toLower(), address);
}

void HttpClient::addTestCaCertificate(const QSslCertificate& certificate) {
    testSettings().caCertificates.append(certificate);
}

void HttpClient::setTestTimeoutMs(int milliseconds) {
    testSettings().timeoutMs = milliseconds;
}

void HttpClient::clearTestSettings() {
    testSettings() = TestSettings();
}

} // namespace limsbridge
