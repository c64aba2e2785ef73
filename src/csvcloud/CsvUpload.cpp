/*
 * Sends a finished CSV file to the cloud import service as one multipart POST and reports the
 * answer. RunCsvUpload signs in for a token and calls UploadCsvToCloud, which fills an
 * UploadFileRequest. Its pvPostFileHTTP reads the file, derives host and path from the service
 * address, posts the body, and keeps the response text and any transport error. A failure shows a
 * message box with an excerpt of the answer. A success logs the file and its row count, plus the
 * ImportedRecords and MatchedTags items picked out of the response.
 */
#include "csvcloud/CsvUpload.h"

#include "core/AnsiCodePage.h"
#include "core/Services.h"
#include "csvcloud/CloudSignIn.h"
#include "csvcloud/HttpRequest.h"
#include "platform/HttpClient.h"
#include "platform/RaisedError.h"

#include <QFile>
#include <QStringList>

namespace limsbridge {

const QByteArray UploadFileRequest::kBoundary = "6cab69a0-c4df-0423-76a8-bdf2dd05e961";

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr quint16 kUploadPort = 443;

void messageBox(const Services& services, const QString& text) {
    services.ask(text, 0);
}

} // namespace

UploadFile ReadFileForUpload(const QString& path) {
    UploadFile file;
    // The name is whatever follows the last slash of either kind; with neither, both searches give
    // -1 and the whole path is used.
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    file.name = path.mid(slash + 1);
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        throw RaisedError(53, QStringLiteral("File not found: '") + path + QStringLiteral("' (") +
                                  input.errorString() + QLatin1Char(')'));
    file.content = input.readAll();
    if (input.error() != QFileDevice::NoError)
        throw RaisedError(57, QStringLiteral("Error reading '") + path + QStringLiteral("': ") +
                                  input.errorString());
    // Every CRLF ends a line, and one line is subtracted for the header, so a header plus three
    // value lines gives 3.
    file.rowCount = qint32(file.content.count("\r\n")) - 1;
    return file;
}

QByteArray UploadFileRequest::MultipartBody(const UploadFile& file) {
    // The file's bytes go as they are: the code page of the rest is the file's own.
    return "--" + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" +
           Ansi::fromUnicode(file.name) + "\"\r\n" + "Content-Type: text/csv\r\n" + "\r\n" + file.content +
           "\r\n" + "--" + kBoundary + "--\r\n";
}

bool UploadFileRequest::pvPostFileHTTP(const Services& services, const QString& sFilename) {
    const UploadFile file = ReadFileForUpload(sFilename);
    RowCount = file.rowCount;
    QString address =
        Url + QStringLiteral("/operations/spreadsheet/v1/") + PlantID + QStringLiteral("/importfile");
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        address = address.mid(scheme + 3);
    const qsizetype slash = address.indexOf(QLatin1Char('/'));
    QString host = slash < 0 ? address : address.left(slash);
    const QString objectPath = slash < 0 ? QString() : address.mid(slash);
    if (const qsizetype colon = host.indexOf(QLatin1Char(':')); colon >= 0)
        host = host.left(colon);

    HttpClient::Request request;
    request.verb = "POST";
    request.url = QStringLiteral("https://") + host + objectPath;
    request.tlsPort = kUploadPort;
    request.proxy = HttpClient::Proxy::System;
    request.waitingWork = services.waitingWork();
    request.headers = {
        {"Content-Type", "multipart/form-data; boundary=" + kBoundary},
        {"Authorization", "Bearer " + Ansi::fromUnicode(AccessToken)},
        {"Accept", "*/*"},
        {"Accept-Encoding", "gzip, deflate, br"},
        {"Connection", "keep-alive"},
        {"User-Agent", "Uploader"},
    };
    request.body = MultipartBody(file);

    // What an earlier exchange was answered must not be taken for this one's answer.
    ResponseText.clear();
    TransportError.clear();
    HttpClient::Response response;
    HttpClient::Failure failure;
    // A transport failure is logged here and reported as false with TransportError set;
    // ResponseText stays empty.
    if (!HttpClient::Exchange(request, response, failure)) {
        TransportError = QStringLiteral("Error ") + QString::number(failure.number) + QStringLiteral(" - ") +
                         failure.description;
        services.logActivity(QStringLiteral("File upload to ") + host + QStringLiteral(": ") + TransportError,
                             0);
        return false;
    }
    ResponseText = Ansi::toUnicode(response.body);
    // Only a 201 status counts as success. Any other answer, 200 included, returns false, and its
    // text is kept for the caller's message.
    return QByteArray::number(response.status).left(3) == "201";
}

void ParseUploadItem(const QString& item, QString& name, QString& value) {
    name.clear();
    value.clear();
    QString text = item;
    // Quotes are removed before splitting, so commas or colons inside a quoted value also split.
    // Example: the item a:b:ImportedRecords,value:12 gives the pieces "a:b:ImportedRecords" and
    // "value:12", so the name is ImportedRecords and the value is 12. Too few pieces leave both
    // empty.
    const QStringList pieces = text.remove(QLatin1Char('"')).split(QLatin1Char(','));
    if (pieces.size() < 2)
        return;
    const QStringList first = pieces[0].split(QLatin1Char(':'));
    const QStringList second = pieces[1].split(QLatin1Char(':'));
    if (first.size() < 3 || second.size() < 2)
        return;
    name = first[2];
    value = second[1];
}

QString SummarizeUploadResponse(const QString& response) {
    static const QString kItems = QStringLiteral("keyValues\":{\"items\":[{");
    const qsizetype found = response.indexOf(kItems);
    // The text after the items marker is kept and cut just after the last item's closing brace.
    // With no "}]}" nothing is left, and the summary is empty.
    QString text = found >= 0 ? response.mid(found + kItems.size()) : response.mid(21);
    const qsizetype end = text.indexOf(QLatin1String("}]}"));
    text = end < 0 ? QString() : text.left(end + 1);
    QString summary;
    // Items are split on "},{", so only the last piece keeps a closing brace. An item whose name
    // cannot be parsed gives an empty name and is not summarized.
    for (const QString& item : text.split(QLatin1String("},{"))) {
        QString name;
        QString value;
        ParseUploadItem(item, name, value);
        // Only these two names go into the summary, one CRLF-ended name=value line each, in the
        // order they appear in the response.
        if (name == QLatin1String("ImportedRecords") || name == QLatin1String("MatchedTags"))
            summary += name + QLatin1Char('=') + value + kCrLf;
    }
    return summary;
}

UploadResult UploadCsvToCloud(const CloudAccess& access, const QString& token, const QString& operationId,
                              const QString& path) {
    const Services& services = access.services;
    UploadFileRequest request;
    request.Url = BuildServiceUrl(access.csv.CsvExpUrl, QStringLiteral("api"));
    request.PlantID = operationId;
    request.filepath = path;
    request.AccessToken = token;
    UploadResult result;
    result.succeeded = request.pvPostFileHTTP(services, path);
    result.responseText = request.ResponseText;
    result.rowCount = request.RowCount;
    if (!result.succeeded) {
        // The excerpt length passed is the response's size in ANSI bytes, not its character count.
        const QString answer =
            AnswerExcerpt(result.responseText, Ansi::fromUnicode(result.responseText).size());
        messageBox(services,
                   QStringLiteral("File upload failed!  Response = '") + answer + QLatin1Char('\'') +
                       (request.TransportError.isEmpty() ? QString() : kCrLf + request.TransportError));
        return result;
    }
    const QString summary = SummarizeUploadResponse(result.responseText);
    services.logActivity(QStringLiteral("File Uploaded ") + path, 0);
    services.logActivity(QStringLiteral("Rows in file ") + QString::number(result.rowCount), 0);
    services.logActivity(summary, 0);
    messageBox(services,
               QStringLiteral("File successfully uploaded") + kCrLf + path + kCrLf + kCrLf + summary);
    return result;
}

UploadResult RunCsvUpload(const CloudAccess& access, const QString& path) {
    const Services& services = access.services;
    services.log(QStringLiteral("Start of file upload"), 9);
    try {
        QString token;
        // SignInToCloud may raise an error, and so may ReadFileForUpload inside the upload; both
        // are caught below.
        SignInToCloud(access, token, false);
        return UploadCsvToCloud(access, token, access.csv.CsvExpPlantId, path);
    } catch (const RaisedError& error) {
        services.logActivity(QStringLiteral("File upload: Error ") + QString::number(error.number()) +
                                 QStringLiteral(" - ") + error.description(),
                             0);
        // A raised error shows no message box here; it is only logged.
        return UploadResult();
    }
}

} // namespace limsbridge
