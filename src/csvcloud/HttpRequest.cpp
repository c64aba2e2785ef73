/*
 * Turns an HttpRequest's fields into one HttpClient exchange and the answer into an HttpResponse.
 * Headers and text bodies go out in the ANSI code page.
 */
#include "csvcloud/HttpRequest.h"

#include "core/AnsiCodePage.h"
#include "core/Services.h"
#include "platform/HttpClient.h"

namespace limsbridge {

namespace {
constexpr int kCriticalIcon = 16;
constexpr qsizetype kExcerptCharacters = 2000;
} // namespace

QString AnswerExcerpt(const QString& text, qsizetype bytes) {
    if (text.size() <= kExcerptCharacters)
        return text;
    // With a 2,500-character text the first 2,000 are kept, and 1,999 when the 2,000th is a high
    // surrogate. The byte count in the suffix comes from the caller, not from the text.
    qsizetype cut = kExcerptCharacters;
    // A character outside the basic plane is not split in two.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("\u2026 (") + QString::number(bytes) + QStringLiteral(" bytes)");
}

HttpRequest::HttpRequest(const CloudAccess& access)
    : m_services(access.services), m_proxy(access.csv.CsvExpProxy) {}

void HttpRequest::SetRequestHeader(const QString& headerKey, const QString& headerValue) {
    m_headers.push_back({headerKey, headerValue});
}

std::shared_ptr<HttpResponse> HttpRequest::GetResponse() {
    HttpClient::Request request;
    request.verb = Verb.toLatin1();
    request.url = Url;
    for (const HttpRequestHeader& header : m_headers)
        request.headers.append({Ansi::fromUnicode(header.Key), Ansi::fromUnicode(header.Value)});
    // A byte array is sent unchanged and any other non-null value is converted to text first. A
    // null variant leaves the body empty.
    if (body.typeId() == QMetaType::QByteArray)
        request.body = body.toByteArray();
    else if (!body.isNull())
        request.body = Ansi::fromUnicode(body.toString());
    // An empty proxy setting means a direct connection.
    request.proxy = m_proxy.isEmpty() ? HttpClient::Proxy::Direct : HttpClient::Proxy::Named;
    request.proxyServer = m_proxy;
    request.waitingWork = m_services.waitingWork();

    HttpClient::Response answer;
    HttpClient::Failure failure;
    // Only transport failures show the message and give null; HTTP error statuses still arrive as
    // a response.
    if (!HttpClient::Exchange(request, answer, failure)) {
        m_services.ask(QStringLiteral("Error ") + QString::number(failure.number) +
                           QStringLiteral(" occured!\r\n") + failure.description,
                       kCriticalIcon, QStringLiteral("WinHTTP Request"));
        return nullptr;
    }
    auto response = std::make_shared<HttpResponse>();
    response->Status = qint16(answer.status);
    response->StatusText = QString::fromLatin1(answer.statusText);
    // The body is decoded as UTF-8 and the status text as Latin-1, whatever the answer's headers
    // say.
    response->ResponseText = QString::fromUtf8(answer.body);
    return response;
}

} // namespace limsbridge
