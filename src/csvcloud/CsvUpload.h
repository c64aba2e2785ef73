// Sending the CSV file of a run to the cloud service: sign in, post the file
// as a multipart form to the spreadsheet import of the configured operation
// (always TLS on port 443, through the system's proxy settings), report the
// outcome and summarise the service's import report.
#pragma once

#include <QByteArray>
#include <QString>

namespace limsbridge {

//! The body of the last upload answer; emptied when the next upload sends.
extern QString UploadResponseText;
//! Data rows (CR LF count less the header) of the file read last.
extern qint32 UploadRowCount;

//! Signs in and uploads the file of the last run; true unless the upload failed.
bool RunCsvUpload();
//! One upload with its report: the empty text on success, "Error" on failure.
QString UploadCsvToCloud(const QString& token, const QString& operationId, const QString& path);

struct UploadFile {
    QString name;
    QByteArray content;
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

    //! Sends the file; true when the service answered 201. Stores the answer
    //! in UploadResponseText.
    bool pvPostFileHTTP(const QString& sFilename);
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
