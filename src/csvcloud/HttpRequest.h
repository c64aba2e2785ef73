// A request to the cloud service: URL, verb, headers in the order they were
// set (a header set twice is sent twice) and body, sent in one synchronous
// exchange through the configured proxy (none configured: a direct
// connection). A failed exchange is shown in a message box and gives no
// response; an HTTP error status is a response like any other.
#pragma once

#include "csvcloud/CloudAccess.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace limsbridge {

struct HttpRequestHeader {
    QString Key;
    QString Value;
};

//! What the service answered.
struct HttpResponse {
    qint16 Status = 0;
    QString StatusText;
    QString ResponseText;
};

//! The part of an answer a log line or a message box may show: the whole
//! text up to 2,000 characters; a longer one is cut there and followed by
//! "… (N bytes)", N being the answer's size.
QString AnswerExcerpt(const QString& text, qsizetype bytes);

class HttpRequest {
public:
    //! Takes the proxy from the CSV settings; a failure is shown through the services.
    explicit HttpRequest(const CloudAccess& access);

    QString Url;
    QString Verb;
    //! Text (sent in the ANSI code page) or bytes; empty for no body.
    QVariant body;

    //! Appends a header; nothing is sent yet.
    void SetRequestHeader(const QString& headerKey, const QString& headerValue);
    const std::vector<HttpRequestHeader>& headers() const { return m_headers; }

    //! Performs the exchange; null (after the message box) when it failed.
    std::shared_ptr<HttpResponse> GetResponse();

private:
    const Services& m_services;
    std::vector<HttpRequestHeader> m_headers;
    QString m_proxy;
};

} // namespace limsbridge
