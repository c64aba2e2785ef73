/*
 * Stands in for a cloud service over TLS on loopback ports. A worker thread listens, collects each
 * request's bytes until its head and Content-Length body are complete, and records the request
 * with the substitute. It then answers by path: token, user, locations or spreadsheet upload. The
 * test's thread changes behaviour, locations, upload answer, encoding and read rate through
 * setters that reach the worker's fields. Those fields are atomics or sit behind locationsMutex.
 * The constructor returns only once every port listens or one has failed.
 */
#include "support/cloud/CloudServiceSubstitute.h"

#include "support/TestApplication.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMutexLocker>
#include <QPointer>
#include <QSemaphore>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>

#include <brotli/encode.h>
#include <zlib.h>

#include <atomic>
#include <vector>

#include <sys/socket.h>

namespace limsbridge::testing {

namespace {

// The locations answer served until setLocationsAnswer() gives another; an empty body passed there
// brings this one back.
const QByteArray kDefaultLocations =
    R"({"items":[{"categoryId":1,"twinReferenceId":"SITE-1","name":"North Site","parentTwinReferenceId":"","x":0},)"
    R"({"categoryId":2,"twinReferenceId":"OP-1","name":"Plant A","parentTwinReferenceId":"SITE-1","x":0},)"
    R"({"categoryId":2,"twinReferenceId":"OP-2","name":"Plant B","parentTwinReferenceId":"SITE-1","x":0},)"
    R"({"categoryId":2,"twinReferenceId":"OP-9","name":"Last Field","parentTwinReferenceId":"SITE-1"}],)"
    R"("searchOption":{"top":100}})";

// Every answer closes its connection and states its body length; extraHeaders must end each header
// with CRLF, because they are put straight before the Connection line.
QByteArray answer(int status, const QByteArray& reason, const QByteArray& body,
                  const QByteArray& extraHeaders = QByteArray()) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
}

// windowBits as deflateInit2 takes them: 16 + 15 for gzip, 15 for the zlib
// format that "deflate" names.
QByteArray deflated(const QByteArray& body, int windowBits) {
    // When deflateInit2 fails, the body goes back unpacked.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return body;
    // deflateBound gives the largest possible output, so a single deflate call with Z_FINISH fits;
    // total_out then trims the buffer to what was written.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(body.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Packs at quality 1 into a buffer of the encoder's largest possible output; the call rewrites
// size to the real length, and a failed call returns the body unpacked.
QByteArray brotli(const QByteArray& body) {
    size_t size = BrotliEncoderMaxCompressedSize(size_t(body.size()));
    QByteArray out(qsizetype(size), '\0');
    if (!BrotliEncoderCompress(1, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, size_t(body.size()),
                               reinterpret_cast<const uint8_t*>(body.constData()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return body;
    out.resize(qsizetype(size));
    return out;
}

// The answer with its body packed in the coding and its head saying so.
QByteArray encoded(const QByteArray& message, const QByteArray& coding) {
    // An empty coding leaves the message unchanged; an unknown coding is announced in the head but
    // its body stays unpacked.
    if (coding.isEmpty())
        return message;
    const qsizetype headEnd = message.indexOf("\r\n\r\n");
    const QByteArray body = message.mid(headEnd + 4);
    QByteArray packed = body;
    if (coding == "gzip")
        packed = deflated(body, 16 + MAX_WBITS);
    else if (coding == "deflate")
        packed = deflated(body, MAX_WBITS);
    else if (coding == "br")
        packed = brotli(body);
    // Rebuilds the head line by line so that Content-Length gives the packed size, then appends
    // Content-Encoding after the last line, before the blank line.
    QByteArray head;
    for (const QByteArray& line : message.left(headEnd).split('\n')) {
        if (line.startsWith("Content-Length"))
            head += "Content-Length: " + QByteArray::number(packed.size()) + "\r\n";
        else
            head += line.trimmed() + "\r\n";
    }
    return head + "Content-Encoding: " + coding + "\r\n\r\n" + packed;
}

// A slow reader takes a slice of what waits every tick, with buffers small
// enough that the sender feels it.
constexpr int kSlowTickMs = 20;
// Also caps Qt's read buffer on a slow connection, so unread data stays in the kernel buffer and
// the sender's window closes.
constexpr qint64 kSlowBufferBytes = 16 * 1024;

} // namespace

// Lives in and is used only from the substitute's thread, apart from its public fields, which the
// test's thread sets through the substitute's setters.
class CloudServiceWorker : public QObject {
public:
    explicit CloudServiceWorker(CloudServiceSubstitute& owner) : m_owner(owner) {}

    // Each server offers the test server certificate and key for loopback and asks the client for
    // no certificate; port 0 lets the system choose one, which lastPort() then reports.
    bool listen(quint16 port, QString& why) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_owner.m_certificates.server);
        configuration.setPrivateKey(m_owner.m_certificates.serverKey);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        if (!server->listen(QHostAddress::LocalHost, port)) {
            why = server->errorString();
            return false;
        }
        QSslServer* raw = server.get();
        // The connection has the worker as its context, so accept() runs in the worker's thread
        // whichever thread the server signals from.
        QObject::connect(raw, &QTcpServer::pendingConnectionAvailable, this, [this, raw] { accept(*raw); });
        m_ports.push_back(raw->serverPort());
        m_servers.push_back(std::move(server));
        return true;
    }
    quint16 lastPort() const { return m_ports.empty() ? 0 : m_ports.back(); }

    // A connection inherits the listening socket's receive buffer, set before
    // the connection's window is offered; a small one keeps the system from
    // taking the whole request in long before the slow reader reads it.
    void setReceiveBuffer(bool small) {
        // The system's default size is read once from the first listening socket and kept, so that
        // turning the slow reader off can put it back.
        for (const auto& server : m_servers) {
            const int descriptor = int(server->socketDescriptor());
            if (m_defaultReceiveBuffer < 0) {
                socklen_t length = sizeof(m_defaultReceiveBuffer);
                ::getsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &m_defaultReceiveBuffer, &length);
            }
            const int bytes = small ? int(kSlowBufferBytes) : m_defaultReceiveBuffer;
            ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
        }
    }

    // Atomic because the test's thread writes it while serve() and respond() read it.
    std::atomic<CloudServiceSubstitute::Behaviour> behaviour{CloudServiceSubstitute::Behaviour::Answer};
    QByteArray locations = kDefaultLocations;
    QMutex locationsMutex;
    // Guarded by locationsMutex as well.
    int uploadStatus = 0;
    QByteArray uploadBody;
    QByteArray encoding;
    // Bytes per second; 0 reads everything as it arrives. It is read when a connection is
    // accepted, so a change only affects connections made afterwards.
    std::atomic<qint64> readRate{0};

private:
    // Each connection gets its own buffer, shared with the lambdas that read into it, so bytes
    // gathered over several reads survive until serve() finds a whole request. The timer is a
    // child of the socket and stops with it.
    void accept(QSslServer& server) {
        while (server.hasPendingConnections()) {
            QTcpSocket* socket = server.nextPendingConnection();
            const quint16 port = server.serverPort();
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // In slow mode each tick takes rate × 20 / 1000 bytes, at least 1: at 1000 bytes per
            // second that is 20 bytes a tick; at 10 it would be 0, so 1.
            const qint64 rate = readRate.load();
            if (rate > 0) {
                socket->setReadBufferSize(kSlowBufferBytes);
                auto* timer = new QTimer(socket);
                QObject::connect(timer, &QTimer::timeout, this, [this, socket, port, buffer, rate] {
                    *buffer += socket->read(qMax<qint64>(1, rate * kSlowTickMs / 1000));
                    serve(*socket, port, *buffer);
                });
                timer->start(kSlowTickMs);
                continue;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, port, buffer] {
                *buffer += socket->readAll();
                serve(*socket, port, *buffer);
            });
        }
    }

    // Called after every read; it returns without effect until the head's blank line and then
    // Content-Length body bytes have arrived. Only then is the request recorded and answered.
    void serve(QTcpSocket& socket, quint16 port, QByteArray& buffer) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        CloudServiceSubstitute::Recorded request;
        request.port = port;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray text = lines[i].trimmed();
            const qsizetype colon = text.indexOf(':');
            const QByteArray name = text.left(colon);
            const QByteArray value = text.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // With a 100-byte head (headEnd 96) and Content-Length 50, it waits until the buffer holds
        // 150 bytes.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        request.raw = buffer.left(headEnd + 4 + length);
        // The buffer is emptied once a request is complete, because every answer ends the
        // connection.
        buffer.clear();
        m_owner.record(request);

        // Stall records the request and never answers, leaving the connection open; Drop resets
        // it; Redirect sends a 302 to another host. Every other behaviour goes on to the normal
        // answer.
        switch (behaviour.load()) {
        case CloudServiceSubstitute::Behaviour::Stall:
            return;
        case CloudServiceSubstitute::Behaviour::Drop:
            socket.abort();
            return;
        case CloudServiceSubstitute::Behaviour::Redirect:
            socket.write(answer(302, "Found", "", "Location: https://elsewhere.cloud.test/\r\n"));
            socket.disconnectFromHost();
            return;
        default:
            break;
        }
        // The coding is copied under the lock so that the answer is built without holding it.
        QByteArray coding;
        {
            QMutexLocker lock(&locationsMutex);
            coding = encoding;
        }
        socket.write(reframed(encoded(respond(request), coding)));
        socket.disconnectFromHost();
    }

    // The answer in the framing the behaviour asks for.
    QByteArray reframed(const QByteArray& message) const {
        // Both framings strip Content-Length. AnswersUntilClose leaves the body's end to the
        // closing connection; ChunkedAnswers sends 7-byte chunks, each with a chunk extension.
        const auto mode = behaviour.load();
        if (mode != CloudServiceSubstitute::Behaviour::ChunkedAnswers &&
            mode != CloudServiceSubstitute::Behaviour::AnswersUntilClose)
            return message;
        const qsizetype headEnd = message.indexOf("\r\n\r\n");
        QByteArray head;
        for (const QByteArray& line : message.left(headEnd).split('\n'))
            if (!line.startsWith("Content-Length"))
                head += line.trimmed() + "\r\n";
        const QByteArray body = message.mid(headEnd + 4);
        if (mode == CloudServiceSubstitute::Behaviour::AnswersUntilClose)
            return head + "\r\n" + body;
        QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
        // A 16-byte body goes out as chunks of sizes 7, 7 and 2, written in hex, then the
        // zero-length chunk that ends it.
        for (qsizetype at = 0; at < body.size(); at += 7) {
            const QByteArray piece = body.mid(at, 7);
            chunked += QByteArray::number(piece.size(), 16) + ";x=1\r\n" + piece + "\r\n";
        }
        return chunked + "0\r\n\r\n";
    }

    // Returns the whole Authorization value, scheme included, or empty when no such header was
    // sent.
    static QByteArray bearer(const CloudServiceSubstitute::Recorded& request) {
        for (const auto& [name, value] : request.headers)
            if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
                return value;
        return QByteArray();
    }

    // The token call needs no token; the user and upload calls are refused without the right
    // bearer token. The locations call answers 500 under LocationsRefused before any token check.
    // Any other method or path gets 404.
    QByteArray respond(const CloudServiceSubstitute::Recorded& request) {
        const bool authorized = bearer(request) == QByteArray("Bearer ") + CloudServiceSubstitute::kToken;
        const QByteArray unauthorized =
            answer(401, "Unauthorized", R"([{"errorCode":"401","message":"no token"}])");
        if (request.method == "POST" && request.path == "/connect/token") {
            // QUrlQuery leaves '+' as it stands, so each one becomes %20 first, and a form-encoded
            // space in a user name or password decodes as a space.
            const QUrlQuery form(QString::fromLatin1(QByteArray(request.body).replace('+', "%20")));
            if (form.queryItemValue("username", QUrl::FullyDecoded) == CloudServiceSubstitute::kUser &&
                form.queryItemValue("password", QUrl::FullyDecoded) == CloudServiceSubstitute::kPassword)
                return answer(200, "OK",
                              QByteArray(R"({"access_token" : ")") + CloudServiceSubstitute::kToken +
                                  R"(","expires_in":3600,"token_type":"Bearer"})");
            return answer(400, "Bad Request",
                          R"([{"errorCode":"invalid_grant","message":"Invalid user name or password"}])");
        }
        if (request.method == "GET" && request.path == "/enterprise/core/v1/user?expand=tenant")
            return authorized ? answer(200, "OK",
                                       QByteArray(R"({"id":"U-1","userName":")") +
                                           CloudServiceSubstitute::kUser + R"(","tenants":[{"id":")" +
                                           CloudServiceSubstitute::kTenant + R"(","name":"Lab Tenant"}]})")
                              : unauthorized;
        if (request.method == "GET" && request.path == QByteArray("/enterprise/twin/v1/digitaltwin/ref/") +
                                                           CloudServiceSubstitute::kTenant + "/Descendants") {
            if (behaviour.load() == CloudServiceSubstitute::Behaviour::LocationsRefused)
                return answer(500, "Internal Server Error", R"([{"errorCode":"500","message":"busy"}])");
            QMutexLocker lock(&locationsMutex);
            return authorized ? answer(200, "OK", locations) : unauthorized;
        }
        if (request.method == "POST" && request.path.startsWith("/operations/spreadsheet/v1/") &&
            request.path.endsWith("/importfile")) {
            if (!authorized)
                return unauthorized;
            // The token is checked first; then a status set by setUploadAnswer() overrides the
            // rest. Otherwise the answer is 201, or 200 under UploadAnswers200, both with the same
            // report.
            const QByteArray report = CloudServiceSubstitute::kUploadReport;
            {
                QMutexLocker lock(&locationsMutex);
                if (uploadStatus != 0)
                    return answer(uploadStatus, "Status", uploadBody);
            }
            if (behaviour.load() == CloudServiceSubstitute::Behaviour::UploadAnswers200)
                return answer(200, "OK", report);
            return answer(201, "Created", report);
        }
        return answer(404, "Not Found", R"([{"errorCode":"404","message":"no such call"}])");
    }

    CloudServiceSubstitute& m_owner;
    std::vector<std::unique_ptr<QSslServer>> m_servers;
    std::vector<quint16> m_ports;
    int m_defaultReceiveBuffer = -1;
};

// application() makes sure an application object exists before any thread or event loop starts.
// The servers, and the worker that owns them, are made inside the new thread, so their sockets
// belong to it.
CloudServiceSubstitute::CloudServiceSubstitute(const QList<quint16>& ports)
    : m_certificates(MakeTestCertificates({QString::fromLatin1(kApiHost)})) {
    if (m_certificates.server.isNull()) {
        m_failure = QStringLiteral("the test certificates could not be made");
        return;
    }
    application();
    // The servers live in the thread that serves them; the test's thread
    // waits until they listen.
    QSemaphore ready;
    // The worker is a local of the thread's function, so m_worker points at it only while that
    // function runs and is cleared before the worker is destroyed.
    m_thread.reset(QThread::create([this, ports, &ready] {
        CloudServiceWorker worker(*this);
        m_worker = &worker;
        for (const quint16 port : ports) {
            QString why;
            if (!worker.listen(port, why)) {
                m_failure = QStringLiteral("port ") + QString::number(port) + QStringLiteral(": ") + why;
                break;
            }
            m_ports << worker.lastPort();
        }
        // Released after every port listens or the first one fails; m_ports and m_failure are
        // written before this, so the constructor reads them only after acquire().
        ready.release();
        if (m_failure.isEmpty())
            QEventLoop().exec();
        m_worker = nullptr;
    }));
    m_thread->start();
    ready.acquire();
    // After a failure the thread runs no event loop and returns at once; the constructor waits for
    // it to end.
    if (!m_failure.isEmpty())
        m_thread->wait();
}

// quit() ends the event loop the thread runs, which lets the worker and its servers be destroyed
// in that thread.
CloudServiceSubstitute::~CloudServiceSubstitute() {
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

// Like the setters below, it does nothing when the servers failed to start and no worker exists.
void CloudServiceSubstitute::setBehaviour(Behaviour behaviour) {
    if (m_worker)
        m_worker->behaviour = behaviour;
}

void CloudServiceSubstitute::setLocationsAnswer(const QByteArray& body) {
    if (!m_worker)
        return;
    QMutexLocker lock(&m_worker->locationsMutex);
    m_worker->locations = body.isEmpty() ? kDefaultLocations : body;
}

void CloudServiceSubstitute::setUploadAnswer(int status, const QByteArray& body) {
    if (!m_worker)
        return;
    QMutexLocker lock(&m_worker->locationsMutex);
    m_worker->uploadStatus = status;
    m_worker->uploadBody = body;
}

void CloudServiceSubstitute::setAnswerEncoding(const QByteArray& coding) {
    if (!m_worker)
        return;
    QMutexLocker lock(&m_worker->locationsMutex);
    m_worker->encoding = coding;
}

// The listening sockets' receive buffer is set before the rate is stored, so a connection that
// sees the new rate also got the matching buffer.
void CloudServiceSubstitute::setReadRate(qint64 bytesPerSecond) {
    if (!m_worker)
        return;
    m_worker->setReceiveBuffer(bytesPerSecond > 0);
    m_worker->readRate = bytesPerSecond;
}

// Returns a copy, taken under the same mutex that record() holds while the worker thread appends.
QList<CloudServiceSubstitute::Recorded> CloudServiceSubstitute::requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void CloudServiceSubstitute::clearRequests() {
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

void CloudServiceSubstitute::record(const Recorded& request) {
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
}

} // namespace limsbridge::testing
