// One synchronous HTTP/1.1 exchange over TCP or TLS, written and read by this
// adapter itself so that what goes on the wire is exactly what the caller
// gave: the request line, the headers in the order given (a header given twice
// is sent twice), the body bytes. Redirects are never followed, certificate
// errors are never ignored, an exchange ends when nothing has moved for the
// time-out or the program is asked to end, and an answer is read in full only
// up to a bound, its content codings (gzip, deflate, br) undone.
//
// Tests may point host names at a local address and trust an extra
// certificate authority; nothing else can set either.
#pragma once

#include "platform/WaitingWork.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <optional>
#include <utility>

namespace limsbridge {

class HttpClient {
public:
    enum class Proxy {
        //! Connect straight to the server.
        Direct,
        //! Through the proxy named in proxyServer ("host:port", "http://host:port").
        Named,
        //! As the system's settings (the environment's proxy variables) say.
        System,
    };

    struct Request {
        QByteArray verb = "GET";
        //! Absolute http:// or https:// URL.
        QString url;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        Proxy proxy = Proxy::Direct;
        QString proxyServer;
        //! Use this port and TLS whatever the URL says.
        std::optional<quint16> tlsPort;
        //! How the caller waits for the exchange (a window's keeps it painted);
        //! empty: on the calling thread.
        WaitingWorkRunner waitingWork;
    };

    struct Response {
        int status = 0;
        QByteArray statusText;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
    };

    //! Why an exchange failed: a number in the range of the Windows HTTP
    //! errors (12002 time-out, 12007 name not resolved, 12017 canceled because
    //! the program is ending, 12029 no connection, 12175 security, 12152 bad,
    //! oversized or undecodable answer, 12156 redirect) and a description.
    struct Failure {
        int number = 0;
        QString description;
    };

    //! True with the response when the server answered with a status that is
    //! not a redirect; false with the failure otherwise.
    static bool Exchange(const Request& request, Response& response, Failure& failure);

    //! The longest answer body read (after decoding); a longer one fails the
    //! exchange.
    static constexpr qint64 kMaxAnswerBytes = 1024 * 1024;

    //! How long an exchange may go without a byte moving either way, in
    //! milliseconds; however long it takes in all.
    static int timeoutMs();

    // For tests only.
    //! Connects to `address` whenever a URL names `host`; the certificate is
    //! still checked against the host name.
    static void setTestHostAddress(const QString& host, const QString& address);
    //! Trusts certificates signed by this authority as well.
    static void addTestCaCertificate(const QSslCertificate& certificate);
    static void setTestTimeoutMs(int milliseconds);
    //! Drops every test setting.
    static void clearTestSettings();
};

} // namespace limsbridge
