// Sending the CSV file of a run to the cloud service: sign in, post the file
// as a multipart form to the spreadsheet import of the configured operation
// (always TLS on port 443, through the system's proxy settings), report the
// outcome and summarise the service's import report.
#pragma once

#include "csvcloud/CloudAccess.h"

#include <QByteArray>
#include <QString>

namespace limsbridge {

//! What one upload came to.
struct UploadResult {
    //! True when the service took the file (it answered 201).
    bool succeeded = false;
    //! The body of the service's answer; empty when none came.
    QString responseText;
    //! Data rows (CR LF count less the header) of the file sent; 0 when it was not read.
    qint32 rowCount = 0;
};

//! Signs in and uploads the file a run wrote.
UploadResult RunCsvUpload(const CloudAccess& access, const QString& path);
//! One upload with its report.
UploadResult UploadCsvToCloud(const CloudAccess& access, const QString& token, const QString& operationId,
                              const QString& path);

struct UploadFile {
    QString name;
    QByteArray content;
    //! Data rows: CR LF count less the header.
    qint32 rowCount = 0;
};
//! The file's name (after the last separator) and bytes; counts its rows.
//! Raises error 53 when the file cannot be read.
UploadFile ReadFileForUpload(const QString& path);

class UploadFileRequest {
public:
    static const QByteArray kBoundary;

    QString Url;
    QString PlantID;
    QString filepath;
    QString AccessToken;
    //! Why the last exchange got no answer ("Error n - description"); empty
    //! when it was answered.
    QString TransportError;
    //! The body of the last exchange's answer; empty when none came.
    QString ResponseText;
    //! Data rows of the file sent last.
    qint32 RowCount = 0;

    //! Sends the file; true when the service answered 201. Keeps the answer
    //! in ResponseText.
    bool pvPostFileHTTP(const Services& services, const QString& sFilename);
    //! The multipart body for a file, byte for byte.
    static QByteArray MultipartBody(const UploadFile& file);
};

//! "ImportedRecords=n" and "MatchedTags=n" lines (CR LF ended) of an import
//! report, in the report's order; empty when it has none.
QString SummarizeUploadResponse(const QString& response);
//! Name (third ":" field of the first "," piece) and value (second ":" field
//! of the second piece) of one report item, quotes removed.
void ParseUploadItem(const QString& item, QString& name, QString& value);

} // namespace limsbridge
