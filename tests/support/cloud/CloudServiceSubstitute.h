// A substitute of the cloud operations service for the tests: an HTTPS server
// on 127.0.0.1, in a thread of its own, with a certificate for the API host
// that an authority made at test time signs. It answers sign-in, user,
// locations and upload with the member order the program's text searches
// rely on, records every request as it arrived, and can be told to stall
// (never answer), to drop the connection, to redirect, to answer the upload
// with any status and body (a huge one too), to pack its answers in a
// content coding, and to read requests slowly.
#pragma once

#include "support/cloud/TestCertificates.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>
#include <utility>

namespace limsbridge::testing {

class CloudServiceWorker;

class CloudServiceSubstitute {
public:
    //! The API host (the configured address is "https://portal" + kRegion).
    static constexpr const char* kApiHost = "api-eu.cloud.test";
    static constexpr const char* kConfiguredUrl = "https://portal-eu.cloud.test";
    static constexpr const char* kUser = "lab.user@example.com";
    static constexpr const char* kPassword = "p a&ss-1";
    static constexpr const char* kToken = "tok.4711";
    static constexpr const char* kTenant = "T-42";
    //! The import report an accepted upload is answered with.
    static constexpr const char* kUploadReport =
        R"({"id":"R-1","keyValues":{"items":[{"key":"Import:ImportedRecords","value":"3","unit":"rows"},)"
        R"({"key":"Import:SkippedRows","value":"0","unit":"rows"},)"
        R"({"key":"Import:MatchedTags","value":"2","unit":"tags"}]},"status":"done"})";

    struct Recorded {
        quint16 port = 0;
        QByteArray method;
        QByteArray path;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        //! The request exactly as it arrived.
        QByteArray raw;
    };

    enum class Behaviour {
        Answer,
        Stall,
        Drop,
        Redirect,
        UploadAnswers200,
        LocationsRefused,
        //! Answers in chunks of a few bytes, without a length.
        ChunkedAnswers,
        //! Answers without a length, ending with the connection.
        AnswersUntilClose,
    };

    //! Listens on 127.0.0.1 at each port (0: a free one) from a thread of its own.
    explicit CloudServiceSubstitute(const QList<quint16>& ports);
    ~CloudServiceSubstitute();

    //! Empty when every port is listened on; otherwise why not.
    QString failure() const { return m_failure; }
    //! The port listened on for the i-th requested one.
    quint16 port(int i) const { return m_ports.value(i); }

    const TestCertificates& certificates() const { return m_certificates; }
    void setBehaviour(Behaviour behaviour);
    //! The locations answer; empty: the default, one site with two operations.
    void setLocationsAnswer(const QByteArray& body);
    //! The upload's answer instead of the report (status 0: the report again).
    void setUploadAnswer(int status, const QByteArray& body);
    //! Packs every answer body in this content coding ("gzip", "deflate",
    //! "br"; any other name is only announced) and says so in
    //! Content-Encoding; empty: no coding.
    void setAnswerEncoding(const QByteArray& coding);
    //! Reads requests at no more than this many bytes a second, with small
    //! buffers, as over a slow link (0: as fast as they come).
    void setReadRate(qint64 bytesPerSecond);

    QList<Recorded> requests() const;
    void clearRequests();

private:
    friend class CloudServiceWorker;
    void record(const Recorded& request);

    TestCertificates m_certificates;
    std::unique_ptr<QThread> m_thread;
    CloudServiceWorker* m_worker = nullptr;
    QString m_failure;
    QList<quint16> m_ports;
    mutable QMutex m_mutex;
    QList<Recorded> m_requests;
};

} // namespace limsbridge::testing
