/*
 * Turns each imported value into one quoted CSV line in a single output file. The constructor
 * opens the file through OpenOutputFile, which either empties it and writes the header or appends
 * to it, and keeps the failure text that the run reads back. WriteToZuriVARU then encodes, writes
 * and flushes one line per call, and sets the public flags that the caller passes on to the run
 * statistics.
 */
#include "csvcloud/CsvFacilityWriter.h"

#include "core/AnsiCodePage.h"
#include "core/Services.h"
#include "core/TextConversions.h"
#include "csvcloud/CsvDateTokens.h"
#include "import/WriteRules.h"

namespace limsbridge {

const char* const CsvFacilityWriter::kHeaderLine =
    "\"StartTime\",\"StopTime\",\"SampleLocation\",\"Analyte\",\"Value\"";

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// The four variable type codes whose values are written as text; any other code, an empty one
// included, is treated as numeric.
bool isTextType(const QString& vartype) {
    return vartype == QLatin1String("T") || vartype == QLatin1String("E") || vartype == QLatin1String("B") ||
           vartype == QLatin1String("X");
}

} // namespace

CsvOutputTarget ConfiguredCsvOutputTarget(const CsvSettings& csv, const QDateTime& moment) {
    // The folder is joined to the expanded name with no separator added, so it must end with one
    // for the file to land inside it.
    return {csv.CsvOutPath + ReplaceDateTokens(csv.CsvOutFileName, moment), csv.CsvOutOverwrite};
}

CsvFacilityWriter::CsvFacilityWriter(const Services& services, const CsvOutputTarget& target)
    : m_services(services) {
    OpenOutputFile(target);
}

CsvFacilityWriter::~CsvFacilityWriter() = default;

bool CsvFacilityWriter::OpenOutputFile(const CsvOutputTarget& target) {
    m_fullPath = target.fullPath;
    m_file.setFileName(target.fullPath);
    // A file is fresh, and gets the header, when overwrite is on or nothing exists at the path
    // yet; an existing file without overwrite is appended to, so its single header stays at the
    // top.
    const bool fresh = target.overwrite || !QFile::exists(target.fullPath);
    const QIODevice::OpenMode mode =
        fresh ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append;
    // An empty path is refused before open is tried; the device's error text is added only when it
    // reported one.
    if (target.fullPath.isEmpty() || !m_file.open(mode)) {
        m_openFailure =
            QStringLiteral("Unable to open the CSV output file '") + target.fullPath + QStringLiteral("'") +
            (m_file.errorString().isEmpty() ? QString() : QStringLiteral(": ") + m_file.errorString());
        m_services.logActivity(m_openFailure, 0);
        return false;
    }
    // A header that cannot be written closes the file, so FileCreated reports false and the run
    // fails just as it does for a file that cannot be opened.
    if (fresh && m_file.write(QByteArray(kHeaderLine) + "\r\n") < 0) {
        m_openFailure = QStringLiteral("Unable to write to the CSV output file '") + target.fullPath +
                        QStringLiteral("': ") + m_file.errorString();
        m_services.logActivity(m_openFailure, 0);
        m_file.close();
        return false;
    }
    return true;
}

QString CsvFacilityWriter::CsvLine(const QString& start, const QString& stop, const QString& location,
                                   const QString& analyte, const QString& value) {
    const QChar quote(u'"');
    const QString separator = QStringLiteral("\",\"");
    return quote + start + separator + stop + separator + location + separator + analyte + separator + value +
           quote;
}

bool CsvFacilityWriter::WriteToZuriVARU(const QString& Vartype, qint32 varId, const QDateTime& DateStamp,
                                        double CurValue, const QString& textValue, qint32 ApprovalLevel,
                                        const HashTable<QString>* AdditionalInfoHash,
                                        const QString& strLimsLocation, const QString& strLimsTest) {
    Q_UNUSED(varId);
    Q_UNUSED(ApprovalLevel);
    Q_UNUSED(AdditionalInfoHash);
    // The flags are cleared first, so any early return leaves them saying that nothing was
    // written.
    PerfromedPhysicalWrite = false;
    PerfromedLogicalWrite = false;
    ApprovalLevelDisabledWrite = false;
    PerformedAINFOfieldsLogicalWrite = 0;
    PerformedAINFOfieldsPhysicalWrite = 0;
    PerfromedWriteDateStamp = QDateTime();
    if (m_facilID.isEmpty())
        return false;

    QString valueText = textValue;
    // Example: type "N" with text "abc" keeps "abc"; type "N" with "12" or with an empty text
    // writes CurValue in number form; type "T" always keeps its text.
    if (!isTextType(Vartype) && (textValue.isEmpty() || TextConversions::IsNumeric(textValue)))
        valueText = WriteRules::NumberText(CurValue);
    // Month, day and hour are not zero-padded but minutes are; the same stamp fills both the start
    // and the stop field.
    const QString stamp = DateStamp.toString(QStringLiteral("yyyy/M/d H:mm"));
    const QByteArray line =
        Ansi::fromUnicode(CsvLine(stamp, stamp, strLimsLocation, strLimsTest, valueText) + kLineEnd);
    // A short write or a failed flush counts as failure, so a value is reported as written only
    // once its whole line has reached the device.
    if (!m_file.isOpen() || m_file.write(line) != line.size() || !m_file.flush()) {
        const QString description =
            m_file.isOpen() ? m_file.errorString() : QStringLiteral("Bad file name or number");
        m_services.logActivity(QStringLiteral("Error in WriteToZuriVARU (Writing to Text File): ") +
                                   QString::number(m_file.isOpen() ? 57 : 52) + QStringLiteral(" - ") +
                                   description,
                               0);
        return false;
    }
    PerfromedPhysicalWrite = true;
    PerfromedLogicalWrite = true;
    PerfromedWriteDateStamp = DateStamp;
    return true;
}

} // namespace limsbridge
